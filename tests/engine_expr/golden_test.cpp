// Golden keys: every tag of the fixture tables, evaluated on every record, must give the key
// texts and the FOR counts the independent engine that wrote the indexes reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "import/engine/expr_str.h"
#include "import/engine/expression.h"
#include "map_record.h"

namespace zv::engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// ZV_FIXTURES_DIR is a path fixed at build time.
fs::path fixturesDir() {
    return ZV_FIXTURES_DIR;
}

// A field's type is the first character of the manifest's type string.
std::vector<FieldInfo> fieldsOf(const json& manifest) {
    std::vector<FieldInfo> out;
    for (const json& f : manifest["fields"]) {
        FieldInfo fi;
        fi.name = f["name"].get<std::string>();
        fi.type = f["type"].get<std::string>().at(0);
        fi.length = f["length"].get<uint16_t>();
        fi.decimals = f["decimals"].get<uint8_t>();
        fi.offset = f["offset"].get<uint32_t>();
        out.push_back(fi);
    }
    return out;
}

// One record as the table engine hands it over: C full width, N float with the field's
// decimals, D dates, L logicals.
testing::MapRecord recordOf(const json& line, const std::vector<FieldInfo>& fields) {
    // values.at runs for every field before the switch, memo fields included. So each record line
    // must name every field, even those the tags never read. F fields are read like N fields.
    testing::MapRecord r;
    r.number = line["recno"].get<uint32_t>();
    r.isDeleted = line["deleted"].get<bool>();
    const json& values = line["fields"];
    for (const FieldInfo& f : fields) {
        const json& v = values.at(f.name);
        switch (f.type) {
            case 'C':
                r.values[f.name] = rt::Value::text(v.get<std::string>());
                break;
            case 'N':
            case 'F':
                r.values[f.name] = rt::Value::floating(v.get<double>(), f.decimals);
                break;
            case 'D':
                r.values[f.name] = rt::Value::date(rt::Date::fromDtos(v.get<std::string>()));
                break;
            case 'L':
                r.values[f.name] = rt::Value::logic(v.get<bool>());
                break;
            default:
                break;  // memo and other fields take no part in these tags
        }
    }
    return r;
}

// Holds the evaluated key for sorting, the record number for tie-breaking, and the key's text as
// the manifest writes it.
struct Entry {
    rt::Value key;
    uint32_t recno;
    std::string text;
};

// Tag order: keys ascending by value (text by unsigned bytes), ties by record number.
bool before(const Entry& a, const Entry& b) {
    const rt::Value &x = a.key, &y = b.key;
    int c = 0;
    switch (x.type()) {
        case rt::Type::Text:
            c = x.asText().compare(y.asText());
            break;
        case rt::Type::Float:
        case rt::Type::Integer:
            c = x.asDouble() < y.asDouble() ? -1 : (y.asDouble() < x.asDouble() ? 1 : 0);
            break;
        case rt::Type::Date:
            c = x.asDate() < y.asDate() ? -1 : (y.asDate() < x.asDate() ? 1 : 0);
            break;
        default:
            c = int(x.asLogic()) - int(y.asLogic());
            break;
    }
    return c != 0 ? c < 0 : a.recno < b.recno;
}

// The key text the manifest writes: C as is, N as STR() in the field's width and decimals,
// D as DTOS, L as T/F.
std::string keyText(const rt::Value& v, const Expression& e, const std::vector<FieldInfo>& fields) {
    switch (e.resultType()) {
        case 'C':
            return v.asText();
        case 'D':
            return v.asDate().dtos();
        case 'L':
            return v.asLogic() ? "T" : "F";
        default: {
            auto f = std::find_if(fields.begin(), fields.end(), [&](const FieldInfo& fi) {
                return fi.name == e.fieldsUsed().at(0);
            });
            return expr::strWidth(v.asDouble(), f->length, f->decimals);
        }
    }
}

// The alias is the table name up to its first dot. The records file sits two directories above the
// manifest, under records/<alias>.jsonl. Blank lines are skipped, and the record count must match
// before any tag is checked.
void checkTable(const fs::path& manifestPath, int& tagsChecked) {
    json manifest = json::parse(std::ifstream(manifestPath));
    if (manifest["tags"].empty()) return;
    std::string table = manifest["table"].get<std::string>();
    std::string alias = table.substr(0, table.find('.'));
    std::vector<FieldInfo> fields = fieldsOf(manifest);

    std::vector<testing::MapRecord> records;
    std::ifstream lines(manifestPath.parent_path().parent_path() / "records" / (alias + ".jsonl"));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) records.push_back(recordOf(json::parse(line), fields));
    ASSERT_EQ(records.size(), manifest["record_count"].get<size_t>()) << table;

    // Key and FOR are compiled with the alias, so "alias->field" references resolve. FOR must be
    // logical. The key's type letter and length must equal what the writing engine recorded.
    for (const json& tag : manifest["tags"]) {
        std::string name = tag["name"].get<std::string>();
        SCOPED_TRACE(table + " tag " + name);
        std::string error;
        auto key = Expression::compile(tag["key"].get<std::string>(), fields, &error, alias);
        ASSERT_TRUE(key) << error;
        std::unique_ptr<Expression> cond;
        if (!tag["for"].get<std::string>().empty()) {
            cond = Expression::compile(tag["for"].get<std::string>(), fields, &error, alias);
            ASSERT_TRUE(cond) << error;
            ASSERT_EQ(cond->resultType(), 'L');
        }
        EXPECT_EQ(std::string(1, key->resultType()), tag["key_type"].get<std::string>());
        EXPECT_EQ(key->resultLength(), tag["key_length"].get<int>());

        // Records that fail FOR get no entry, so the number of entries must equal both the FOR
        // match count and the tag's key count.
        std::vector<Entry> entries;
        for (const testing::MapRecord& r : records) {
            if (cond && !cond->evaluate(r).asLogic()) continue;
            rt::Value v = key->evaluate(r);
            std::string text = keyText(v, *key, fields);
            if (key->resultType() == 'C') {
                EXPECT_EQ(int(text.size()), key->resultLength());
            }
            entries.push_back({std::move(v), r.recno(), std::move(text)});
        }
        EXPECT_EQ(entries.size(), tag["records_matching_for"].get<size_t>());
        EXPECT_EQ(entries.size(), tag["key_count"].get<size_t>());

        // stable_sort with before yields ascending order. For a descending tag, the whole sequence
        // is reversed, so equal keys end up in descending record order too.
        std::stable_sort(entries.begin(), entries.end(), before);
        if (tag["descending"].get<bool>()) std::reverse(entries.begin(), entries.end());
        // Compares a run of golden pairs (record number, key text) starting at first. The last run
        // is placed at the end: with 100 entries and 5 golden rows, it starts at 95.
        auto check = [&](const json& golden, size_t first) {
            for (size_t i = 0; i < golden.size(); ++i) {
                ASSERT_LT(first + i, entries.size());
                const Entry& e = entries[first + i];
                EXPECT_EQ(e.recno, golden[i][0].get<uint32_t>()) << "entry " << first + i;
                EXPECT_EQ(e.text, golden[i][1].get<std::string>()) << "entry " << first + i;
            }
        };
        check(tag["first"], 0);
        check(tag["last"], entries.size() - tag["last"].size());
        ++tagsChecked;
    }
}

// Manifests are sorted so the tables are checked in a stable order. tagsChecked ensures the test
// cannot pass merely because no fixture holds a tag.
TEST(GoldenKeys, EveryFixtureTagMatchesTheWritingEngine) {
    fs::path manifests = fixturesDir() / "manifest";
    ASSERT_TRUE(fs::is_directory(manifests)) << "no fixtures at " << fixturesDir();
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(manifests))
        if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    int tagsChecked = 0;
    for (const fs::path& f : files) checkTable(f, tagsChecked);
    EXPECT_GT(tagsChecked, 0) << "the fixtures hold no tags";
}

}  // namespace
}  // namespace zv::engine
