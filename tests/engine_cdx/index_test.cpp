// Creating index files and tags, what the index refuses to write, and two index objects
// sharing one file the way two processes do.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "cdx_test_util.h"
#include "runtime/runtime_error.h"

namespace zv::engine::testing {
namespace {

rt::GenCode codeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const rt::RuntimeError& e) {
        return e.record().genCode;
    }
    return rt::GenCode::None;
}

std::vector<uint8_t> readAll(platform::File& f) {
    std::vector<uint8_t> b(*f.size());
    f.readAt(0, b.data(), b.size());
    return b;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return coding::getLe32(b.data() + at);
}

class NewIndex : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = dir_.path() / "NEW.CDX";
        file_ = platform::File::create(path_.string(), platform::Share::None);
        ASSERT_TRUE(file_);
        index_ = CdxIndex::create(*file_, "NEW.CDX");
    }
    std::unique_ptr<CdxIndex> reopen() {
        index_.reset();
        file_ = openFile(path_, true);
        return CdxIndex::open(*file_, "NEW.CDX");
    }
    // A numeric tag ID holding 1..n under records 1..n, written through index_; and a second
    // index over its own handle of the file, as another process has it.
    std::unique_ptr<CdxIndex> otherIndexOverIds(uint32_t n) {
        std::vector<std::pair<std::string, uint32_t>> keys;
        for (uint32_t r = 1; r <= n; ++r) keys.push_back({coding::numericKey(r), r});
        index_->addTag({"ID", "ID", "", 8, 'N', false, false}, keys);
        otherFile_ = openFile(path_, true);
        auto other = CdxIndex::open(*otherFile_, "NEW.CDX");
        other->setKeyType(0, 'N');
        return other;
    }
    TempDir dir_;
    std::filesystem::path path_;
    std::unique_ptr<platform::File> file_;
    std::unique_ptr<CdxIndex> index_;
    std::unique_ptr<platform::File> otherFile_;
};

TEST_F(NewIndex, FileHeaderAndTagHeadersAsOtherEnginesWriteThem) {
    index_->addTag({"kode", "KODE", "Empty( TGL_HAPUS )", 20, 'C', true, false},
                   {{coding::charKey("B", 20), 2}, {coding::charKey("A", 20), 1}});
    index_->addTag({"HARGA", "HARGA", "", 8, 'N', false, true}, {});
    auto b = readAll(*file_);
    EXPECT_EQ(le32(b, 0), 0x400u);  // directory root right after the header
    EXPECT_EQ(le32(b, 4), 0u);      // no free list
    EXPECT_EQ(coding::getLe16(b.data() + 12), 10);
    EXPECT_EQ(b[14], 0xE0);
    EXPECT_EQ(b[15], 1);
    EXPECT_NE(std::memcmp(b.data() + 20, "RCHB", 4), 0);
    const uint32_t kode = index_->tags()[0].headerOffset;
    EXPECT_EQ(b[kode + 14], 0x69);  // compact + compound + unique + FOR
    EXPECT_EQ(coding::getLe16(b.data() + kode + 12), 20);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + kode + 512), "KODE");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + kode + 517),
              "Empty( TGL_HAPUS )");
    const uint32_t harga = index_->tags()[1].headerOffset;
    EXPECT_EQ(b[harga + 14], 0x60);
    EXPECT_EQ(coding::getLe16(b.data() + harga + 0x1F6), 1);  // descending

    auto index = reopen();
    ASSERT_EQ(index->tags().size(), 2u);
    const TagInfo& t = index->tags()[0];
    EXPECT_EQ(t.name, "KODE");
    EXPECT_EQ(t.forExpr, "Empty( TGL_HAPUS )");
    EXPECT_TRUE(t.unique);
    EXPECT_EQ(t.keyType, 'C');
    EXPECT_TRUE(index->tags()[1].descending);
    EXPECT_EQ(index->findTag("harga"), 1);
    EXPECT_EQ(index->seek(0, coding::charKey("A", 20)), 1u);
    EXPECT_FALSE(index->first(1).valid);
}

TEST_F(NewIndex, UniqueTagKeepsTheFirstRecordOfAKey) {
    const std::string a = coding::numericKey(5), b = coding::numericKey(6);
    int tag =
        index_->addTag({"U", "ID", "", 8, 'N', true, false}, {{a, 9}, {a, 3}, {b, 4}, {a, 7}});
    EXPECT_EQ(index_->keyCount(tag), 2u);
    EXPECT_EQ(index_->seek(tag, a), 3u);
    EXPECT_FALSE(index_->insert(tag, a, 1));
    EXPECT_TRUE(index_->insert(tag, coding::numericKey(7), 1));
    EXPECT_TRUE(index_->remove(tag, a, 3));
    EXPECT_TRUE(index_->insert(tag, a, 11));  // the key is free again
    EXPECT_TRUE(index_->check(tag).ok());
}

TEST_F(NewIndex, ManyTagsGrowTheDirectoryBeyondOnePage) {
    auto nameOf = [](int i) { return "X" + std::to_string((i * 7919) % 100000); };
    for (int i = 0; i < 120; ++i)
        index_->addTag({nameOf(i), "F" + std::to_string(i), "", 4, 'C', false, false},
                       {{"K" + std::to_string(i % 10) + "  ", static_cast<uint32_t>(i + 1)}});
    auto index = reopen();
    auto b = readAll(*file_);
    EXPECT_EQ(coding::getLe16(b.data() + 0x400), 1);  // the directory root is now interior
    ASSERT_EQ(index->tags().size(), 120u);
    CdxCheckResult dirCheck = index->checkDirectory();
    EXPECT_TRUE(dirCheck.ok());
    EXPECT_EQ(dirCheck.keyCount, 120u);
    EXPECT_EQ(dirCheck.depth, 2);
    for (int i = 0; i < 120; ++i) {  // bag order is creation order
        EXPECT_EQ(index->tags()[i].name, nameOf(i));
        EXPECT_EQ(index->tags()[i].keyExpr, "F" + std::to_string(i));
        EXPECT_EQ(index->seek(i, "K" + std::to_string(i % 10)), static_cast<uint32_t>(i + 1));
    }
    EXPECT_EQ(index->findTag("x7919"), 1);
}

TEST_F(NewIndex, AddTagRefusesBadDefinitions) {
    index_->addTag({"A", "X", "", 3, 'C', false, false}, {});
    const struct {
        NewTag tag;
        std::vector<std::pair<std::string, uint32_t>> keys;
    } cases[] = {
        {{"a", "X", "", 3, 'C', false, false}, {}},            // name taken (any case)
        {{"ELEVENCHARS", "X", "", 3, 'C', false, false}, {}},  // name too long
        {{"B-1", "X", "", 3, 'C', false, false}, {}},          // not a name
        {{"B", "X", "", 4, 'N', false, false}, {}},            // N needs 8 bytes
        {{"B", "X", "", 241, 'C', false, false}, {}},          // key too long
        {{"B", "", "", 3, 'C', false, false}, {}},             // no key expression
        {{"B", std::string(400, 'X'), std::string(120, 'Y'), 3, 'C', false, false}, {}},
        {{"B", "X", "", 3, 'C', false, false}, {{"TOOLONG", 1}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codeOf([&] { index_->addTag(c.tag, c.keys); }), rt::GenCode::Arg) << c.tag.name;
    EXPECT_EQ(index_->tags().size(), 1u);
}

TEST_F(NewIndex, ChangeCounterMovesAndNothingElseInTheHeader) {
    index_->addTag({"A", "X", "", 3, 'C', false, false}, {});
    auto before = readAll(*file_);
    index_->bumpChangeCounter();
    index_->bumpChangeCounter();
    auto after = readAll(*file_);
    EXPECT_EQ(index_->changeCounter(), 2u);
    for (size_t i = 0; i < before.size(); ++i)
        if (i < 8 || i >= 12) {
            EXPECT_EQ(before[i], after[i]) << i;
        }
}

// Two index objects over two handles of one file stand for two processes.
TEST_F(NewIndex, ReaderSeesWriterChangesAfterDroppingItsCache) {
    std::vector<std::pair<std::string, uint32_t>> keys;
    for (uint32_t r = 1; r <= 2000; ++r) keys.push_back({coding::numericKey(r * 10), r});
    index_->addTag({"ID", "ID", "", 8, 'N', false, false}, keys);
    auto otherFile = openFile(path_, true);
    auto reader = CdxIndex::open(*otherFile, "NEW.CDX");
    reader->setKeyType(0, 'N');
    CdxCursor c = reader->lowerBound(0, coding::numericKey(10000), 0);
    ASSERT_TRUE(c.valid);
    EXPECT_EQ(c.recno, 1000u);

    // The writer puts keys around the reader's position (splitting its leaf) and removes its
    // successor.
    for (uint32_t r = 3000; r < 3300; ++r)
        ASSERT_TRUE(index_->insert(0, coding::numericKey(10000 + (r - 3000) * 0.01), r));
    ASSERT_TRUE(index_->remove(0, coding::numericKey(10010), 1001));
    index_->bumpChangeCounter();

    reader->dropCache();
    EXPECT_EQ(reader->seek(0, coding::numericKey(10000.5)), 3050u);
    ASSERT_TRUE(reader->next(c));  // found again by its key after the pages changed
    EXPECT_EQ(c.recno, 3000u);     // 10000 under record 3000 follows 10000 under record 1000
    for (int i = 0; i < 299; ++i) ASSERT_TRUE(reader->next(c));
    ASSERT_TRUE(reader->next(c));
    EXPECT_EQ(c.recno, 1002u);
    EXPECT_TRUE(reader->check(0).ok());
    EXPECT_EQ(reader->changeCounter(), 1u);
}

// A writer that died inside a change leaves pages written and the counter where it was. The
// next writer must not build on its cached pages then: a file that grew tells it.
TEST_F(NewIndex, AWriterDropsItsPagesWhenTheFileGrewWithoutTheCounter) {
    auto survivor = otherIndexOverIds(200);
    survivor->lockTaken(true);
    ASSERT_EQ(survivor->seek(0, coding::numericKey(100)), 100u);  // pages cached

    for (uint32_t r = 201; r <= 600; ++r)  // splits; no counter bump: the writer "died"
        ASSERT_TRUE(index_->insert(0, coding::numericKey(100.5), r));

    survivor->lockTaken(true);
    ASSERT_TRUE(survivor->insert(0, coding::numericKey(100.25), 601));
    survivor->bumpChangeCounter();
    EXPECT_TRUE(survivor->check(0).ok());
    EXPECT_EQ(survivor->keyCount(0), 601u);
    EXPECT_EQ(survivor->seek(0, coding::numericKey(100.5)), 201u);
}

// Whether every program sharing the file advances the change counter is not known. One that
// changes a leaf in place and leaves the counter alone must still be seen at our next lock: by
// a seek, by a step from a position taken before, and by a write into the same leaf, which must
// keep its key.
TEST_F(NewIndex, AChangeThatLeavesTheCounterAloneIsSeenAtTheNextLock) {
    auto ours = otherIndexOverIds(20);
    ours->lockTaken(false);
    CdxCursor at = ours->find(0, coding::numericKey(10));
    ASSERT_TRUE(at.valid);
    ASSERT_FALSE(ours->seek(0, coding::numericKey(10.5)).has_value());

    const uint32_t counter = index_->changeCounter();
    ASSERT_TRUE(index_->insert(0, coding::numericKey(10.5), 21));  // one leaf, in place
    ASSERT_EQ(index_->changeCounter(), counter);

    ours->lockTaken(false);
    EXPECT_EQ(ours->seek(0, coding::numericKey(10.5)), 21u);
    ASSERT_TRUE(ours->next(at));
    EXPECT_EQ(at.recno, 21u);

    ours->lockTaken(true);
    ASSERT_TRUE(ours->insert(0, coding::numericKey(10.25), 22));
    ours->bumpChangeCounter();
    EXPECT_TRUE(ours->check(0).ok());
    EXPECT_EQ(ours->keyCount(0), 22u);
    EXPECT_EQ(ours->seek(0, coding::numericKey(10.5)), 21u);
}

// ---- what the index refuses ----

class PatchedFixture : public ::testing::Test {
  protected:
    std::unique_ptr<CdxIndex> openPatched(
        const std::function<void(platform::File&, uint32_t)>& patch) {
        std::filesystem::copy_file(fixturesDir() / "ST_DB" / "S_KONTNO.CDX", dir_.path() / "K.CDX",
                                   std::filesystem::copy_options::overwrite_existing);
        file_ = openFile(dir_.path() / "K.CDX", true);
        uint32_t header;
        {
            auto probe = CdxIndex::open(*file_, "K.CDX");
            header = probe->tags()[0].headerOffset;
        }
        patch(*file_, header);
        auto index = CdxIndex::open(*file_, "K.CDX");
        index->setKeyType(0, 'C');
        return index;
    }
    TempDir dir_;
    std::unique_ptr<platform::File> file_;
};

TEST_F(PatchedFixture, WritesRefusedForForeignOptionsAndCollations) {
    const struct {
        const char* what;
        uint32_t at;
        std::string bytes;
        bool refused;
        const char* collation;
    } cases[] = {
        {"plain", 14, "\x60", false, ""},
        {"custom bit", 14, "\x64", true, ""},
        {"partial bit", 14, "\x62", true, ""},
        {"bit vector", 14, "\x70", true, ""},
        {"not compact", 14, "\x40", true, ""},
        {"GENERAL", 0x1EE, std::string("GENERAL\0", 8), true, "GENERAL"},
        {"machine", 0x1EE, std::string("MACHINE\0", 8), false, "MACHINE"},
        {"stray byte", 0x1EE, std::string("8\0", 2), false, "8"},
    };
    for (const auto& c : cases) {
        auto index = openPatched([&](platform::File& f, uint32_t header) {
            f.writeAt(header + c.at, c.bytes.data(), c.bytes.size());
        });
        EXPECT_EQ(index->writeRefusal(0).has_value(), c.refused) << c.what;
        EXPECT_EQ(index->tags()[0].collation, c.collation) << c.what;
        const std::string key = coding::charKey("999", 10);
        EXPECT_EQ(codeOf([&] { index->insert(0, key, 9999); }),
                  c.refused ? rt::GenCode::Unsupported : rt::GenCode::None)
            << c.what;
        index.reset();
    }
}

TEST_F(PatchedFixture, UnconfirmedKeyTypeAndWrongTypeAreRefused) {
    auto index = openPatched([](platform::File&, uint32_t) {});
    auto fresh = CdxIndex::open(*file_, "K.CDX");
    EXPECT_TRUE(fresh->writeRefusal(0).has_value());
    EXPECT_EQ(codeOf([&] { fresh->remove(0, std::string(10, ' '), 1); }), rt::GenCode::Unsupported);
    EXPECT_EQ(codeOf([&] { fresh->setKeyType(0, 'N'); }), rt::GenCode::DataType);
    EXPECT_EQ(codeOf([&] { fresh->setKeyType(0, 'X'); }), rt::GenCode::DataType);
    EXPECT_EQ(codeOf([&] { fresh->insert(0, "short", 1); }), rt::GenCode::Unsupported);
    EXPECT_EQ(codeOf([&] { index->insert(0, "short", 1); }), rt::GenCode::Arg);
    EXPECT_EQ(codeOf([&] { index->seek(5, "x"); }), rt::GenCode::NoOrder);
}

// Keys out of byte order (as another collation would store them) are found by the walk.
TEST_F(NewIndex, KeysOutOfByteOrderAreReported) {
    int tag = index_->addTag({"C", "X", "", 5, 'C', false, false},
                             {{"AAAAA", 1}, {"BBBBB", 2}, {"CCCCC", 3}});
    EXPECT_TRUE(index_->keysInByteOrder(tag));
    std::array<uint8_t, 4> root;
    file_->readAt(index_->tags()[tag].headerOffset, root.data(), 4);
    const char z = 'Z';
    file_->writeAt(coding::getLe32(root.data()) + 507, &z, 1);  // entry 0 becomes "ZAAAA"
    index_->dropCache();
    EXPECT_FALSE(index_->keysInByteOrder(tag));
    EXPECT_FALSE(index_->check(tag).ok());
}

}  // namespace
}  // namespace zv::engine::testing
