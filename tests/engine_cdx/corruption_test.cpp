// Damaged index files: every read path raises a corruption error naming the file and the
// operation (never a crash, an assert or an endless walk), and the checker reports instead of
// raising.
#include <gtest/gtest.h>

#include "cdx_test_util.h"
#include "runtime/runtime_error.h"

namespace zv::engine::testing {
namespace {

// One kind of damage: the page it hits (the first leaf, the root or the tag header), the byte
// offset within that page, and the bytes written there; for Truncate, at is the new file length
// and bytes stays empty.
struct Patch {
    const char* what;
    enum Where { Leaf, Root, TagHeader, Truncate } where;
    uint32_t at;
    std::vector<uint8_t> bytes;
};

class CdxCorruption : public ::testing::TestWithParam<Patch> {};

// Opens a damaged copy and runs every read operation; returns the first error raised.
std::optional<rt::RuntimeError> exercise(const std::filesystem::path& path, bool& checked) {
    // Runs the checker first, because it reports and does not raise, then both walks, the key
    // count, a seek and an insert; the first error raised ends the run and is returned. A walk
    // that never ended would hang the test.
    try {
        auto file = openFile(path, true);
        auto index = CdxIndex::open(*file, "K.CDX");
        index->setKeyType(0, 'C');
        CdxCheckResult r = index->check(0);  // reports, never raises for page damage
        checked = !r.ok();
        for (CdxCursor c = index->first(0); c.valid; index->next(c)) {
        }
        for (CdxCursor c = index->last(0); c.valid; index->prev(c)) {
        }
        index->keyCount(0);
        index->seek(0, coding::charKey("999", 10));
        index->insert(0, coding::charKey("0005", 10), 99999);
    } catch (const rt::RuntimeError& e) {
        return e;
    }
    return std::nullopt;
}

// The offsets are read from the undamaged copy. The root comes little-endian from the tag header's
// first four bytes, and the leaf comes big-endian from the root. Both must lie on the 512-byte
// page grid for the patch offsets to mean what their names say.
TEST_P(CdxCorruption, RaisesCorruptionNamingFileAndOperation) {
    const Patch& p = GetParam();
    TempDir dir;
    const auto path = dir.path() / "K.CDX";
    std::filesystem::copy_file(fixturesDir() / "ST_DB" / "S_KONTNO.CDX", path);
    {
        auto file = openFile(path, true);
        auto index = CdxIndex::open(*file, "K.CDX");
        const uint32_t header = index->tags()[0].headerOffset;
        uint8_t b[4];
        file->readAt(header, b, 4);
        const uint32_t root = coding::getLe32(b);
        file->readAt(root + 12 + 10 + 4, b, 4);  // child of the root's first entry (K = 10)
        const uint32_t leaf = coding::getBe32(b);
        ASSERT_EQ(root % 512, 0u);
        ASSERT_EQ(leaf % 512, 0u);
        // Truncate ignores base; the other kinds add at to the page they name.
        uint32_t base = p.where == Patch::Leaf ? leaf : p.where == Patch::Root ? root : header;
        if (p.where == Patch::Truncate) {
            ASSERT_TRUE(file->truncate(p.at));
        } else {
            std::vector<uint8_t> bytes = p.bytes;
            // A four-byte value of 0xFFFFFFFE means "this page's own offset" (a self link).
            if (bytes.size() == 4 && coding::getLe32(bytes.data()) == 0xFFFFFFFE)
                coding::putLe32(bytes.data(), leaf);
            // The damage is written through its own handle, which closes at the end of the block
            // before exercise reopens the file.
            ASSERT_TRUE(file->writeAt(base + p.at, bytes.data(), bytes.size()));
        }
    }
    bool checked = false;
    auto error = exercise(path, checked);
    // Whatever the damage, the error must be Corruption, carry the name given to open rather than
    // the temporary path, come from DBFCDX and name an operation.
    ASSERT_TRUE(error.has_value()) << p.what << ": no error raised";
    EXPECT_EQ(error->record().genCode, rt::GenCode::Corruption) << p.what << ": " << error->what();
    EXPECT_EQ(error->record().fileName, "K.CDX");
    EXPECT_EQ(error->record().subSystem, "DBFCDX");
    EXPECT_FALSE(error->record().operation.empty());
}

// Case names come from what, with non-alphanumerics turned into underscores: "key length zero"
// becomes key_length_zero.
INSTANTIATE_TEST_SUITE_P(
    Damage, CdxCorruption,
    ::testing::Values(Patch{"entry width over 8 bytes", Patch::Leaf, 23, {9}},
                      Patch{"bit widths do not add up", Patch::Leaf, 20, {0}},
                      Patch{"key count beyond the page", Patch::Leaf, 2, {0xFF, 0xFF}},
                      Patch{"keys overlap the entry table", Patch::Leaf, 2, {160, 0}},
                      Patch{"unknown node attribute", Patch::Leaf, 0, {7, 0}},
                      Patch{"leaf marked as root", Patch::Leaf, 0, {3, 0}},
                      Patch{"leaf links to itself", Patch::Leaf, 8, {0xFE, 0xFF, 0xFF, 0xFF}},
                      Patch{"child off the page grid", Patch::Root, 26, {0, 0, 0x01, 0x23}},
                      Patch{"child beyond the end", Patch::Root, 26, {0x7F, 0xFF, 0xFE, 0x00}},
                      Patch{"child inside the file header", Patch::Root, 26, {0, 0, 2, 0}},
                      Patch{"interior count beyond the page", Patch::Root, 2, {200, 0}},
                      Patch{"root pointer off the grid", Patch::TagHeader, 0, {0x23, 0x01, 0, 0}},
                      Patch{"key length zero", Patch::TagHeader, 12, {0, 0}},
                      Patch{"key length over 240", Patch::TagHeader, 12, {0xF1, 0}},
                      Patch{
                          "key expression outside the pool", Patch::TagHeader, 0x1FC, {0x00, 0x03}},
                      Patch{"file cut inside the tree", Patch::Truncate, 4000, {}}),
    [](const ::testing::TestParamInfo<Patch>& info) {
        std::string n = info.param.what;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// Damage inside one tag's tree leaves the file openable: the other tags work and the checker
// reports the damaged one.
TEST(CdxCorruptionScope, OtherTagsStayUsable) {
    TempDir dir;
    const auto path = dir.path() / "P.CDX";
    std::filesystem::copy_file(fixturesDir() / "ST_DB" / "S_PELANG.CDX", path);
    auto file = openFile(path, true);
    uint32_t kodeRoot;
    {
        auto index = CdxIndex::open(*file, "P.CDX");
        uint8_t b[4];
        file->readAt(index->tags()[index->findTag("KODE")].headerOffset, b, 4);
        kodeRoot = coding::getLe32(b);
    }
    const uint8_t junk[2] = {9, 9};
    // Only the KODE tag's root page is damaged; the file header and the other tags are left as
    // they were.
    file->writeAt(kodeRoot, junk, 2);  // attribute 0x0909
    auto index = CdxIndex::open(*file, "P.CDX");
    const int kode = index->findTag("KODE"), nama = index->findTag("NAMA");
    index->setKeyType(nama, 'C');
    // The NAMA tag still seeks to record 50 after the reopen.
    EXPECT_EQ(index->seek(nama, coding::charKey("AGUS SALIM", 60)), 50u);
    CdxCheckResult r = index->check(kode);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.problems.front().find("not a tree node"), std::string::npos) << r.problems.front();
    // The check reports the damaged tag, and reading through it raises.
    EXPECT_THROW(index->first(kode), rt::RuntimeError);
}

// The checker turns damage it can read around into a list of problems.
TEST(CdxCheck, ReportsBrokenSiblingLinksAndParentKeys) {
    TempDir dir;
    const auto path = dir.path() / "C.CDX";
    auto file = platform::File::create(path.string(), platform::Share::None);
    ASSERT_TRUE(file);
    // A new index with one numeric tag over records 1 to 6000, whose keys are deep enough for
    // three levels.
    auto index = CdxIndex::create(*file, "C.CDX");
    std::vector<std::pair<std::string, uint32_t>> keys;
    for (uint32_t r = 1; r <= 6000; ++r) keys.push_back({coding::numericKey(r), r});
    int tag = index->addTag({"N", "N", "", 8, 'N', false, false}, keys);
    CdxCheckResult good = index->check(tag);
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good.keyCount, 6000u);
    EXPECT_EQ(good.depth, 3);

    uint8_t b[4];
    file->readAt(index->tags()[tag].headerOffset, b, 4);
    const uint32_t root = coding::getLe32(b);
    file->readAt(root + 12 + 8 + 4, b, 4);
    const uint32_t mid = coding::getBe32(b);  // first interior node below the root
    file->readAt(mid + 12 + 8 + 4, b, 4);
    const uint32_t leaf = coding::getBe32(b);

    const uint8_t none[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // The first leaf under the first interior node loses its right-sibling link, and that interior
    // node's first key is overwritten with a different value.
    file->writeAt(leaf + 8, none, 4);  // right sibling lost
    const uint8_t key[8] = {0xC0, 0, 0, 0, 0, 0, 0, 0};
    file->writeAt(mid + 12, key, 8);  // parent key no longer the child's last
    // The cache is dropped so the check reads the altered pages from disk.
    index->dropCache();
    CdxCheckResult bad = index->check(tag);
    // The checker still reaches all 6000 keys while reporting both problems.
    EXPECT_EQ(bad.keyCount, 6000u);
    ASSERT_GE(bad.problems.size(), 2u);
    auto mentions = [&](const std::string& s) {
        return std::any_of(bad.problems.begin(), bad.problems.end(),
                           [&](const std::string& p) { return p.find(s) != std::string::npos; });
    };
    EXPECT_TRUE(mentions("right sibling"));
    EXPECT_TRUE(mentions("differs from the last entry"));
}

}  // namespace
}  // namespace zv::engine::testing
