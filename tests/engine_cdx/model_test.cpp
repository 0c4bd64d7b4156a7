// Random inserts and removes on a fresh index file, checked after every batch against an
// in-memory model of each tag: a full walk in tag order, the structural check, seeks, and a
// reopen from disk at the end.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "cdx_test_util.h"

namespace zv::engine::testing {
namespace {

using Model = std::set<std::pair<std::string, uint32_t>>;

struct TagCase {
    NewTag def;
    // The key of record `recno` in its `version`-th life (records change keys when updated).
    std::function<std::string(uint32_t recno, uint32_t version, std::mt19937& rng)> key;
};

std::vector<TagCase> tagCases() {
    return {
        {{"NUM", "NILAI", "", 8, 'N', false, false},
         [](uint32_t, uint32_t, std::mt19937& rng) {
             // Cents between -5000 and 5000, so equal values recur.
             return coding::numericKey(static_cast<double>(int(rng() % 1000001) - 500000) / 100);
         }},
        {{"NAME", "UPPER(NAMA)", "", 40, 'C', false, false},
         [](uint32_t, uint32_t, std::mt19937& rng) {
             // Few distinct names: runs of hundreds of equal keys spanning many leaves.
             static const char* names[] = {"AGUS", "BUDI SANTOSO", "CITRA", "", "DEWI LESTARI 1"};
             return coding::charKey(names[rng() % 5], 40);
         }},
        {{"DAY", "TANGGAL", "", 8, 'D', false, false},
         [](uint32_t, uint32_t, std::mt19937& rng) {
             if (rng() % 20 == 0) return coding::dateKey(rt::Date());
             return coding::dateKey(rt::Date::fromYmd(2020, 1, 1).addDays(rng() % 2000));
         }},
        {{"CODED", "KODE", "! Deleted()", 12, 'C', false, true},
         [](uint32_t recno, uint32_t version, std::mt19937& rng) {
             std::string k = "K" + std::to_string(rng() % 3000) + "-" + std::to_string(recno % 7) +
                             "." + std::to_string(version);
             return coding::charKey(k, 12);
         }},
    };
}

// Entries of the model in tag order.
std::vector<std::pair<std::string, uint32_t>> tagOrder(const Model& m, bool descending) {
    std::vector<std::pair<std::string, uint32_t>> v(m.begin(), m.end());
    if (descending) std::reverse(v.begin(), v.end());
    return v;
}

void expectMatches(CdxIndex& index, int tag, const Model& model, const std::string& when) {
    SCOPED_TRACE(index.tags()[tag].name + " " + when);
    const bool desc = index.tags()[tag].descending;
    auto want = tagOrder(model, desc);
    size_t i = 0;
    bool same = true;
    for (CdxCursor c = index.first(tag); c.valid; index.next(c), ++i) {
        if (i >= want.size() || c.key != want[i].first || c.recno != want[i].second) {
            same = false;
            break;
        }
    }
    EXPECT_TRUE(same) << "walk differs from the model at entry " << i;
    EXPECT_EQ(i, want.size());
    EXPECT_EQ(index.keyCount(tag), model.size());
    CdxCheckResult r = index.check(tag);
    EXPECT_TRUE(r.ok()) << r.problems.front();
    EXPECT_EQ(r.keyCount, model.size());
    EXPECT_TRUE(index.keysInByteOrder(tag));
}

void expectSeeks(CdxIndex& index, int tag, const Model& model, std::mt19937& rng) {
    const bool desc = index.tags()[tag].descending;
    for (int n = 0; n < 20 && !model.empty(); ++n) {
        auto it = model.begin();
        std::advance(it, rng() % model.size());
        const std::string& key = it->first;
        // First in tag order with this key: lowest recno ascending, highest descending.
        auto lo = model.lower_bound({key, 0});
        auto hi = model.upper_bound({key, UINT32_MAX});
        uint32_t want = desc ? std::prev(hi)->second : lo->second;
        EXPECT_EQ(index.seek(tag, key), want) << index.tags()[tag].name;
    }
    // Keys next to present ones (last byte moved by one) are found exactly when present.
    for (int n = 0; n < 20 && !model.empty(); ++n) {
        auto it = model.begin();
        std::advance(it, rng() % model.size());
        std::string probe = it->first;
        probe.back() = static_cast<char>(probe.back() + (n % 2 ? 1 : -1));
        auto lo = model.lower_bound({probe, 0});
        const bool present = lo != model.end() && lo->first == probe;
        EXPECT_EQ(index.seek(tag, probe).has_value(), present);
    }
}

TEST(CdxModel, RandomInsertsAndRemovesAgreeWithModel) {
    TempDir dir;
    const auto path = dir.path() / "MODEL.CDX";
    std::mt19937 rng(20261212);
    auto cases = tagCases();
    std::vector<Model> models(cases.size());
    // Current key of each live record per tag, and its version.
    std::map<uint32_t, std::vector<std::string>> live;
    std::map<uint32_t, uint32_t> version;

    {
        auto file = platform::File::create(path.string(), platform::Share::None);
        ASSERT_TRUE(file);
        auto index = CdxIndex::create(*file, "MODEL.CDX");
        // A few records exist before the tags are built from them.
        std::vector<std::vector<std::pair<std::string, uint32_t>>> initial(cases.size());
        for (uint32_t r = 1; r <= 300; ++r) {
            for (size_t t = 0; t < cases.size(); ++t) {
                std::string k = cases[t].key(r, 0, rng);
                initial[t].push_back({k, r});
                models[t].insert({k, r});
                live[r].push_back(k);
            }
        }
        for (size_t t = 0; t < cases.size(); ++t)
            ASSERT_EQ(index->addTag(cases[t].def, initial[t]), static_cast<int>(t));
        for (size_t t = 0; t < cases.size(); ++t)
            expectMatches(*index, static_cast<int>(t), models[t], "after build");

        uint32_t nextRecno = 301;
        for (int batch = 0; batch < 14; ++batch) {
            // Grow for the first batches, then shrink, so trees gain and lose levels.
            const int growPercent = batch < 9 ? 75 : 15;
            for (int op = 0; op < 700; ++op) {
                const int roll = static_cast<int>(rng() % 100);
                if (roll < growPercent || live.empty()) {
                    uint32_t r = nextRecno++;
                    for (size_t t = 0; t < cases.size(); ++t) {
                        std::string k = cases[t].key(r, 0, rng);
                        ASSERT_TRUE(index->insert(static_cast<int>(t), k, r));
                        models[t].insert({k, r});
                        live[r].push_back(k);
                    }
                } else {
                    auto it = live.begin();
                    std::advance(it, rng() % live.size());
                    const uint32_t r = it->first;
                    const bool update = roll % 2 == 0;
                    for (size_t t = 0; t < cases.size(); ++t) {
                        const std::string old = it->second[t];
                        ASSERT_TRUE(index->remove(static_cast<int>(t), old, r));
                        EXPECT_FALSE(index->remove(static_cast<int>(t), old, r));
                        models[t].erase({old, r});
                        if (update) {
                            std::string k = cases[t].key(r, ++version[r], rng);
                            ASSERT_TRUE(index->insert(static_cast<int>(t), k, r));
                            models[t].insert({k, r});
                            it->second[t] = k;
                        }
                    }
                    if (!update) live.erase(it);
                }
            }
            index->bumpChangeCounter();
            for (size_t t = 0; t < cases.size(); ++t) {
                expectMatches(*index, static_cast<int>(t), models[t],
                              "after batch " + std::to_string(batch));
                expectSeeks(*index, static_cast<int>(t), models[t], rng);
            }
            if (::testing::Test::HasFailure()) return;
            if (getenv("ZV_CDX_TRACE"))
                for (size_t t = 0; t < cases.size(); ++t)
                    printf("batch %d tag %zu keys %zu depth %d pages %u\n", batch, t,
                           models[t].size(), index->check(int(t)).depth,
                           index->check(int(t)).pages);
            if (batch == 8) {  // the peak: every tag has grown a third level
                for (size_t t = 0; t < cases.size(); ++t)
                    EXPECT_GE(index->check(static_cast<int>(t)).depth, 3) << cases[t].def.name;
            }
        }
        // Re-inserting a present pair changes nothing.
        const auto& [k0, r0] = *models[0].begin();
        EXPECT_FALSE(index->insert(0, k0, r0));
        EXPECT_EQ(index->changeCounter(), 14u);
    }

    // Reopen from disk: a new file handle and index see the same entries.
    auto file = openFile(path, true);
    ASSERT_TRUE(file);
    auto index = CdxIndex::open(*file, "MODEL.CDX");
    ASSERT_EQ(index->tags().size(), cases.size());
    for (size_t t = 0; t < cases.size(); ++t) {
        const TagInfo& info = index->tags()[t];
        EXPECT_EQ(info.name, cases[t].def.name);
        EXPECT_EQ(info.keyExpr, cases[t].def.keyExpr);
        EXPECT_EQ(info.forExpr, cases[t].def.forExpr);
        EXPECT_EQ(info.descending, cases[t].def.descending);
        index->setKeyType(static_cast<int>(t), cases[t].def.keyType);
        expectMatches(*index, static_cast<int>(t), models[t], "after reopen");
        // Backward walk too.
        auto want = tagOrder(models[t], info.descending);
        size_t i = want.size();
        for (CdxCursor c = index->last(static_cast<int>(t)); c.valid; index->prev(c)) {
            ASSERT_GT(i, 0u);
            --i;
            ASSERT_EQ(c.key, want[i].first);
            ASSERT_EQ(c.recno, want[i].second);
        }
        EXPECT_EQ(i, 0u);
    }

    // Removing a long run from the middle empties whole leaves and interior pages, which are
    // unlinked from their levels.
    {
        auto all = tagOrder(models[0], false);
        for (size_t i = all.size() / 5; i < all.size() * 4 / 5; ++i) {
            ASSERT_TRUE(index->remove(0, all[i].first, all[i].second));
            models[0].erase(all[i]);
        }
        expectMatches(*index, 0, models[0], "after removing a run");
    }

    // Emptying a tag completely leaves an empty root leaf that takes keys again.
    for (const auto& [k, r] : Model(models[1])) ASSERT_TRUE(index->remove(1, k, r));
    EXPECT_FALSE(index->first(1).valid);
    EXPECT_EQ(index->check(1).depth, 1);
    EXPECT_TRUE(index->check(1).ok());
    EXPECT_TRUE(index->insert(1, coding::charKey("AGAIN", 40), 7));
    EXPECT_EQ(index->seek(1, coding::charKey("AGAIN", 40)), 7u);
}

}  // namespace
}  // namespace zv::engine::testing

namespace zv::engine::testing {
namespace {

// The longest keys: two entries per interior page and few per leaf, so a split can need more
// than two pieces and trees grow many levels.
TEST(CdxModel, LongestKeysAgreeWithModel) {
    TempDir dir;
    auto file = platform::File::create((dir.path() / "LONG.CDX").string(), platform::Share::None);
    ASSERT_TRUE(file);
    auto index = CdxIndex::create(*file, "LONG.CDX");
    const int tag = index->addTag({"LONG", "NAMA", "", 240, 'C', false, false}, {});
    std::mt19937 rng(5);
    Model model;
    auto randomKey = [&] {
        std::string k(rng() % 240, ' ');
        for (char& c : k) c = static_cast<char>('A' + rng() % 3);
        return coding::charKey(k, 240);
    };
    for (uint32_t r = 1; r <= 600; ++r) {
        std::string k = r % 4 == 0 && !model.empty() ? model.begin()->first : randomKey();
        ASSERT_TRUE(index->insert(tag, k, r));
        model.insert({k, r});
        if (r % 3 == 0) {
            auto it = model.begin();
            std::advance(it, rng() % model.size());
            ASSERT_TRUE(index->remove(tag, it->first, it->second));
            model.erase(it);
        }
        if (r % 150 == 0) expectMatches(*index, tag, model, "at record " + std::to_string(r));
    }
    EXPECT_GE(index->check(tag).depth, 5);
}

}  // namespace
}  // namespace zv::engine::testing
