/*
 * Checks file and folder probes against a scratch folder made for each test under the temp
 * directory, holding a subfolder, a one-byte file and an empty file. IsFilePresent and
 * folderExists trim surrounding spaces and tell files from folders. programFolder ends with a
 * separator. The File::open share modes decide which second opener is refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/file.h"
#include "platform/file_system.h"

namespace zv::platform {
namespace {

namespace fs = std::filesystem;

class FileSystemTest : public ::testing::Test {
  protected:
    FileSystemTest() {
        std::random_device random;
        // A random name is retried until create_directory reports a new folder, so parallel runs
        // never share one.
        do root = fs::temp_directory_path() / ("zvplat-" + std::to_string(random()));
        while (!fs::create_directory(root));
        fs::create_directory(root / "ST_DB");
        std::ofstream(root / "VODOVir.fil") << "x";
        std::ofstream(root / "empty.log").close();
    }
    ~FileSystemTest() override {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        fs::remove_all(root, ec);
    }
    fs::path root;
};

TEST_F(FileSystemTest, FilePresentTrimsAndCountsFoldersAsMissing) {
    const std::string r = root.string();
    // A folder counts as missing, even with a trailing slash, and so do blank paths. An empty file
    // counts as present.
    struct Case {
        std::string path;
        bool present;
    } cases[] = {
        {r + "/VODOVir.fil", true},
        {"  " + r + "/VODOVir.fil  ", true},
        {r + "/empty.log", true},
        {r + "/ST_DB", false},
        {r + "/ST_DB/", false},
        {r + "/missing.fil", false},
        {"", false},
        {"   ", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsFilePresent(c.path), c.present) << "[" << c.path << "]";
}

TEST_F(FileSystemTest, FolderTestLeavesTheCurrentDirectoryAlone) {
    const fs::path before = fs::current_path();
    const std::string r = root.string();
    struct Case {
        std::string path;
        bool exists;
    } cases[] = {
        {r + "/ST_DB", true},
        {r + "/ST_DB/", true},
        {" " + r + "/ST_DB/ ", true},
        {r + "/VODOVir.fil", false},
        {r + "/NOPE", false},
        {"", false},
#ifdef _WIN32
        {"C:\\", true},
        {"C:/", true},
#else
        {"/", true},
#endif
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folderExists(c.path), c.exists) << "[" << c.path << "]";
        // folderExists must not change the working directory; this is checked after each case.
        EXPECT_EQ(fs::current_path(), before);
    }
}

TEST(ProgramFolder, IsTheFolderOfThisExecutable) {
    const std::string folder = programFolder();
#ifdef _WIN32
    ASSERT_TRUE(folder.ends_with("\\"));
    EXPECT_TRUE(fs::exists(folder + "platform_tests.exe"));
#else
    ASSERT_TRUE(folder.ends_with("/"));
    EXPECT_TRUE(fs::exists(folder + "platform_tests"));
#endif
}

// While an Exclusive handle is open, any other open fails, whatever its access or share mode. With
// a DenyNone handle open, another DenyNone opener succeeds but an Exclusive one fails.
TEST_F(FileSystemTest, ExclusiveShareRefusesEveryOtherOpenerDenyNoneOnlyExclusive) {
    const std::string path = (root / "VODOVir.fil").string();
    {
        auto held = File::open(path, Access::ReadOnly, Share::Exclusive);
        ASSERT_TRUE(held);
        EXPECT_FALSE(File::open(path, Access::ReadOnly, Share::Exclusive));
        EXPECT_FALSE(File::open(path, Access::WriteOnly, Share::DenyNone));
    }
    auto shared = File::open(path, Access::ReadOnly, Share::DenyNone);
    ASSERT_TRUE(shared);
    EXPECT_TRUE(File::open(path, Access::WriteOnly, Share::DenyNone));
    EXPECT_FALSE(File::open(path, Access::ReadOnly, Share::Exclusive));
}

}  // namespace
}  // namespace zv::platform
