// Reference-model check of one shared table with five tags: random appends, key changes,
// deletes and recalls, compared after every batch with an in-memory model (walk order of every
// tag and random exact seeks), and the index checker clean at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "import/engine/coding.h"
#include "import/engine/workspace.h"
#include "runtime/convert.h"
#include "runtime/settings.h"
#include "table_check.h"
#include "test_support.h"

namespace zv::engine {
namespace {

using rt::Value;

// One record as the model keeps it. deleted is the record's delete flag, not a table field.
struct Row {
    int64_t id = 0;
    std::string nama;  // C20
    std::string kode;  // C6
    rt::Date tgl;
    double nilai = 0;  // N12.2
    bool aktif = false;
    bool deleted = false;
};

// Sort key of a row in each tag, as bytes that order like the tag's keys; nullopt: not in tag.
using TagKeyFn = std::optional<std::string> (*)(const Row&);

// Character-key bytes of width n as coding::charKey makes them, used for the C keys and for both
// parts of NAMKOD.
std::string pad(const std::string& s, size_t n) {
    return coding::charKey(s, n);
}

// Pairs the engine's TagDef (name, key expression, condition, two flags) with the model's key
// function. TGLD sets both the first flag and descending, and expectedOrder relies on descending
// matching the tag.
const struct TagSpec {
    TagDef def;
    bool descending;
    TagKeyFn key;
} kTags[] = {
    {{"ID", "ID", "", false, false},
     false,
     [](const Row& r) -> std::optional<std::string> { return coding::numericKey(double(r.id)); }},
    {{"NAMKOD", "Upper( NAMA ) + KODE", "", false, false},
     false,
     [](const Row& r) -> std::optional<std::string> {
         // Mirrors Upper( NAMA ) + KODE over the C20 and C6 fields: the name is padded to 20 and
         // upper-cased, the code padded to 6, and the whole padded to 26.
         return pad(rt::upper(pad(r.nama, 20)) + pad(r.kode, 6), 26);
     }},
    {{"TGLD", "TGL", "", true, false},
     true,
     [](const Row& r) -> std::optional<std::string> { return coding::dateKey(r.tgl); }},
    {{"AKTIF", "KODE", "AKTIF", false, false},
     false,
     [](const Row& r) -> std::optional<std::string> {
         // Rows with aktif false fall outside the tag's AKTIF condition.
         if (!r.aktif) return std::nullopt;
         return pad(r.kode, 6);
     }},
    {{"NODEL", "NILAI", "! Deleted()", false, false},
     false,
     [](const Row& r) -> std::optional<std::string> {
         // Deleted rows leave NODEL under its "! Deleted()" condition, so delete and recall must
         // remove and re-add index entries.
         if (r.deleted) return std::nullopt;
         return coding::numericKey(r.nilai);
     }},
};

class ModelCheck : public ::testing::Test {
  protected:
    // The table and all five tags are created in an exclusive open here, before the test opens the
    // table shared.
    void SetUp() override {
        saved_ = rt::settings();
        rt::settings().ansi = false;
        path_ = dir_.file("MODEL.KVX");
        Workspace setup;
        setup.create(path_, {{"ID", 'N', 10, 0},
                             {"NAMA", 'C', 20, 0},
                             {"KODE", 'C', 6, 0},
                             {"TGL", 'D', 8, 0},
                             {"NILAI", 'N', 12, 2},
                             {"AKTIF", 'L', 1, 0}});
        WorkArea& a = setup.use(path_, "", false, false);
        for (const TagSpec& t : kTags) a.addTag(t.def);
    }
    void TearDown() override { rt::settings() = saved_; }

    Row randomRow() {
        static const char* names[] = {"budi", "Agus Salim", "siti", "Dewi",
                                      "eko",  "Zaki",       "hadi", "Rina"};
        Row r;
        // The range -50..1500 is narrow, so IDs repeat and include negatives, which exercises
        // duplicate and negative numeric keys.
        r.id = std::uniform_int_distribution<int64_t>(-50, 1500)(rng_);
        // One name in three gets a number suffix. The mixed case of the names checks the Upper in
        // NAMKOD.
        r.nama = std::string(names[rng_() % 8]) + (rng_() % 3 ? "" : std::to_string(rng_() % 40));
        r.kode = "K" + std::to_string(rng_() % 60);
        // One date in ten is empty.
        r.tgl = rng_() % 10 == 0 ? rt::Date() : rt::Date::fromYmd(2024, 1, 1).addDays(rng_() % 90);
        // Rounded to cents so the value is exactly what an N12.2 field holds.
        r.nilai = std::round(std::uniform_real_distribution<double>(-5000, 5000)(rng_) * 100) / 100;
        r.aktif = rng_() % 3 != 0;
        return r;
    }

    void write(WorkArea& a, const Row& r) {
        a.fieldPut(a.fieldPos("ID"), Value::integer(r.id));
        a.fieldPut(a.fieldPos("NAMA"), Value::text(r.nama));
        a.fieldPut(a.fieldPos("KODE"), Value::text(r.kode));
        a.fieldPut(a.fieldPos("TGL"), Value::date(r.tgl));
        a.fieldPut(a.fieldPos("NILAI"), Value::floating(r.nilai, 2));
        a.fieldPut(a.fieldPos("AKTIF"), Value::logic(r.aktif));
    }

    // Expected record numbers of a tag in tag order.
    std::vector<uint32_t> expectedOrder(const TagSpec& t) const {
        // Pairs of key bytes and record number; sorting the pairs orders by key and then by record
        // number. Example: records 3 and 7 with the same key give 3, 7, and TGLD's reverse gives
        // 7, 3.
        std::vector<std::pair<std::string, uint32_t>> entries;
        for (size_t i = 0; i < model_.size(); ++i)
            if (auto k = t.key(model_[i])) entries.emplace_back(*k, uint32_t(i + 1));
        std::sort(entries.begin(), entries.end());
        if (t.descending) std::reverse(entries.begin(), entries.end());
        std::vector<uint32_t> out;
        for (auto& e : entries) out.push_back(e.second);
        return out;
    }

    void compare(WorkArea& a, const char* when) {
        // The count includes deleted records, since the model never drops a row.
        ASSERT_EQ(a.recCount(), model_.size()) << when;
        for (const TagSpec& t : kTags) {
            ASSERT_TRUE(a.setOrder(t.def.name));
            std::vector<uint32_t> walked;
            // Capped at one more than the model's size, so a looping tag fails instead of hanging.
            for (a.goTop(); !a.eof() && walked.size() <= model_.size(); a.skip(1))
                walked.push_back(a.recno());
            ASSERT_EQ(walked, expectedOrder(t)) << when << " tag " << t.def.name;
        }
        // Exact seeks: a key of a random record finds the first record of that key in tag order.
        ASSERT_TRUE(a.setOrder("ID"));
        auto order = expectedOrder(kTags[0]);
        for (int i = 0; i < 50 && !model_.empty(); ++i) {
            // Every fifth probe asks for 100000 + i, far above the generated IDs, so it must miss;
            // the other probes use the ID of an existing row.
            int64_t id = i % 5 == 0 ? 100000 + i : model_[rng_() % model_.size()].id;
            // Because ties sort by record number, the expected hit is the lowest record number
            // with that ID.
            auto first = std::find_if(order.begin(), order.end(),
                                      [&](uint32_t r) { return model_[r - 1].id == id; });
            bool found = a.seek(Value::integer(id));
            ASSERT_EQ(found, first != order.end()) << when << " id " << id;
            if (found) {
                ASSERT_EQ(a.recno(), *first) << when << " id " << id;
            }
        }
        ASSERT_TRUE(a.setOrder("NAMKOD"));
        for (int i = 0; i < 20 && !model_.empty(); ++i) {
            const Row& r = model_[rng_() % model_.size()];
            // A partial key of only the 20 name bytes must still be found. Names repeat, so only
            // the name of the record found is checked, not its number.
            std::string prefix = rt::upper(pad(r.nama, 20));  // a partial key: NAMA only
            ASSERT_TRUE(a.seek(Value::text(prefix))) << when;
            EXPECT_EQ(rt::upper(a.fieldGet(a.fieldPos("NAMA")).asText()), prefix);
        }
    }

    test::TempDir dir_;
    std::string path_;
    // The fixed seed makes every run draw the same operations.
    std::mt19937 rng_{20261212};
    std::vector<Row> model_;
    rt::Settings saved_;
};

TEST_F(ModelCheck, RandomChangesKeepEveryTagEqualToTheModel) {
    Workspace ws;
    WorkArea& a = ws.use(path_, "MODEL", /*shared=*/true, /*readOnly=*/false);
    const int kBatches = 12, kOpsPerBatch = 500;
    for (int batch = 0; batch < kBatches; ++batch) {
        for (int op = 0; op < kOpsPerBatch; ++op) {
            // Until the model has 200 rows, only appends happen. After that, each operation is an
            // append with odds 5/10, a key change with 3/10, a delete with 1/10 and a recall with
            // 1/10.
            unsigned kind = model_.size() < 200 ? 0 : rng_() % 10;
            if (kind < 5) {  // append
                Row r = randomRow();
                ASSERT_TRUE(a.append(/*releaseLocks=*/true));
                // An append must take the next record number, matching the model's new row.
                ASSERT_EQ(a.recno(), model_.size() + 1);
                write(a, r);
                model_.push_back(r);
            } else {
                uint32_t recno = uint32_t(rng_() % model_.size()) + 1;
                Row& m = model_[recno - 1];
                a.goTo(recno);
                // The record lock is required before any field is changed.
                ASSERT_TRUE(a.rlock(recno));
                if (kind < 8) {  // change one or more key fields
                    Row r = randomRow();
                    // Each field is replaced with probability one half, independently, so
                    // sometimes nothing changes at all.
                    if (rng_() % 2) m.id = r.id, a.fieldPut(a.fieldPos("ID"), Value::integer(r.id));
                    if (rng_() % 2)
                        m.kode = r.kode, a.fieldPut(a.fieldPos("KODE"), Value::text(r.kode));
                    if (rng_() % 2)
                        m.tgl = r.tgl, a.fieldPut(a.fieldPos("TGL"), Value::date(r.tgl));
                    if (rng_() % 2)
                        m.aktif = r.aktif, a.fieldPut(a.fieldPos("AKTIF"), Value::logic(r.aktif));
                    if (rng_() % 2)
                        m.nama = r.nama, a.fieldPut(a.fieldPos("NAMA"), Value::text(r.nama));
                    if (rng_() % 2)
                        m.nilai = r.nilai,
                        a.fieldPut(a.fieldPos("NILAI"), Value::floating(r.nilai, 2));
                } else if (kind == 8) {
                    a.deleteRecord();
                    m.deleted = true;
                } else {
                    a.recall();
                    m.deleted = false;
                }
                // The delete flag is checked against the model at once, before the unlock.
                ASSERT_EQ(a.deleted(), m.deleted);
                a.unlock(recno);  // commits
            }
        }
        // Commits the batch's outstanding change so the walks see it.
        a.commit();
        ASSERT_NO_FATAL_FAILURE(compare(a, ("batch " + std::to_string(batch)).c_str()));
    }
    // All handles are closed first, so the checker reads the files as last written.
    ws.closeAll();
    int deepest = 0;
    for (const auto& r : zv::tools::checkTable(path_)) {
        EXPECT_TRUE(r.ok) << r.line();
        // Keeps the greatest depth any report gives.
        deepest = std::max(deepest, r.depth);
    }
    EXPECT_GE(deepest, 3) << "the model should drive a tree to three levels";
    Workspace again;
    // A fresh read-only workspace repeats the comparison from the files alone. compare draws from
    // rng_ again, so its probes differ from the last batch's.
    WorkArea& b = again.use(path_, "", true, true);
    ASSERT_NO_FATAL_FAILURE(compare(b, "reopened"));
}

}  // namespace
}  // namespace zv::engine
