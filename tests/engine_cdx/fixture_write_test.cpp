// Writing into copies of index files made by another engine: the structure stays sound, the
// golden seeks still hold, and a fresh open from disk sees the same entries.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>

#include "cdx_test_util.h"

namespace zv::engine::testing {
namespace {

using nlohmann::json;
using Model = std::set<std::pair<std::string, uint32_t>>;

struct Golden {
    json manifest;
    std::vector<std::vector<std::string>> seeks;  // tag, key, found, recno, kind
};

Golden loadGolden(const std::string& table) {
    Golden g;
    std::ifstream m(fixturesDir() / "manifest" / (table + ".json"));
    g.manifest = json::parse(m);
    std::ifstream in(fixturesDir() / "seeks" / (table + ".tsv"));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        for (std::string col; std::getline(ss, col, '\t');) cols.push_back(col);
        if (cols.size() == 5) g.seeks.push_back(cols);
    }
    return g;
}

// Opens a copy of the fixture's index read-write with every key type confirmed.
class FixtureCopy {
  public:
    explicit FixtureCopy(const std::string& table) : golden_(loadGolden(table)) {
        name_ = golden_.manifest["index_file"].get<std::string>();
        std::filesystem::copy_file(fixturesDir() / "ST_DB" / name_, dir_.path() / name_);
        reopen();
    }
    void reopen() {
        index_.reset();
        file_ = openFile(dir_.path() / name_, true);
        index_ = CdxIndex::open(*file_, name_);
        for (size_t i = 0; i < index_->tags().size(); ++i)
            index_->setKeyType(static_cast<int>(i), type(static_cast<int>(i)));
    }
    char type(int tag) const {
        return golden_.manifest["tags"][tag]["key_type"].get<std::string>()[0];
    }
    CdxIndex& index() { return *index_; }
    const Golden& golden() const { return golden_; }

    Model walk(int tag) {
        Model m;
        for (CdxCursor c = index_->first(tag); c.valid; index_->next(c)) m.insert({c.key, c.recno});
        return m;
    }

  private:
    TempDir dir_;
    Golden golden_;
    std::string name_;
    std::unique_ptr<platform::File> file_;
    std::unique_ptr<CdxIndex> index_;
};

void expectSound(CdxIndex& index, int tag, const Model& model) {
    CdxCheckResult r = index.check(tag);
    EXPECT_TRUE(r.ok()) << index.tags()[tag].name << ": " << r.problems.front();
    EXPECT_EQ(r.keyCount, model.size());
    std::vector<std::pair<std::string, uint32_t>> want(model.begin(), model.end());
    if (index.tags()[tag].descending) std::reverse(want.begin(), want.end());
    size_t i = 0;
    for (CdxCursor c = index.first(tag); c.valid; index.next(c), ++i) {
        ASSERT_LT(i, want.size());
        ASSERT_EQ(c.key, want[i].first) << index.tags()[tag].name << " #" << i;
        ASSERT_EQ(c.recno, want[i].second) << index.tags()[tag].name << " #" << i;
    }
    EXPECT_EQ(i, want.size());
}

// Golden seeks whose key we did not touch still land where the golden file says.
void expectGoldenSeeks(FixtureCopy& fx, const std::set<std::string>& touchedKeys) {
    for (const auto& row : fx.golden().seeks) {
        const int tag = fx.index().findTag(row[0]);
        ASSERT_GE(tag, 0);
        const std::string key = keyFromText(fx.type(tag), row[1], fx.index().tags()[tag].keyLength);
        if (touchedKeys.count(key)) continue;
        auto got = fx.index().seek(tag, key);
        EXPECT_EQ(got.has_value(), row[2] == "T") << row[0] << " '" << row[1] << "'";
        if (got && row[2] == "T") {
            EXPECT_EQ(*got, std::stoul(row[3])) << row[0] << " '" << row[1] << "'";
        }
    }
}

// Depth-3 numeric tag: many inserts (new records, and existing keys under higher record
// numbers) and removes of existing entries.
TEST(CdxFixtureWrite, NumericTagOfThreeLevels) {
    FixtureCopy fx("S_SALOEX");
    CdxIndex& index = fx.index();
    Model model = fx.walk(0);
    ASSERT_EQ(model.size(), 4160u);
    std::mt19937 rng(7);
    std::vector<std::pair<std::string, uint32_t>> existing(model.begin(), model.end());
    std::set<std::string> touched;
    for (uint32_t r = 5001; r <= 7000; ++r) {
        std::string k = r % 3 == 0 ? existing[rng() % existing.size()].first
                                   : coding::numericKey(static_cast<double>(rng() % 60000));
        ASSERT_TRUE(index.insert(0, k, r));
        model.insert({k, r});
    }
    for (int n = 0; n < 800; ++n) {
        auto [k, r] = existing[rng() % existing.size()];
        if (!model.count({k, r})) continue;
        ASSERT_TRUE(index.remove(0, k, r));
        model.erase({k, r});
        touched.insert(k);
    }
    index.bumpChangeCounter();
    expectSound(index, 0, model);
    EXPECT_TRUE(index.keysInByteOrder(0));
    expectGoldenSeeks(fx, touched);
    fx.reopen();
    expectSound(fx.index(), 0, model);
    expectGoldenSeeks(fx, touched);
}

// Character tags, one of them descending: new names spread over the whole key range, among
// them duplicates of existing names, which a descending seek then finds first.
TEST(CdxFixtureWrite, CharacterTagsAscendingAndDescending) {
    FixtureCopy fx("S_PELANG");
    CdxIndex& index = fx.index();
    const int nama = index.findTag("NAMA"), namad = index.findTag("NAMAD");
    Model mNama = fx.walk(nama), mNamad = fx.walk(namad);
    std::set<std::string> touched;
    const std::string agus = coding::charKey("AGUS SALIM", 60);
    for (uint32_t r = 600; r < 1400; ++r) {
        std::string k = r % 5 == 0 ? agus
                                   : coding::charKey(std::string(1, char('A' + r % 26)) + " NEW " +
                                                         std::to_string(r * 7919 % 1000),
                                                     60);
        for (auto [tag, model] : {std::pair{nama, &mNama}, std::pair{namad, &mNamad}}) {
            ASSERT_TRUE(index.insert(tag, k, r));
            model->insert({k, r});
        }
        touched.insert(k);
    }
    expectSound(index, nama, mNama);
    expectSound(index, namad, mNamad);
    EXPECT_EQ(index.seek(nama, agus), 50u);     // the lowest record keeps first place
    EXPECT_EQ(index.seek(namad, agus), 1395u);  // the highest record comes first descending
    expectGoldenSeeks(fx, touched);
    fx.reopen();
    expectSound(fx.index(), nama, mNama);
    expectSound(fx.index(), namad, mNamad);
}

}  // namespace
}  // namespace zv::engine::testing
