// The Win32 platform seam: share modes and byte-range locks at the table engine's offsets,
// between two handles of this process and against a second process; the OS line.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "app/os_text.h"
#include "import/engine/lock_scheme.h"
#include "platform/fault_injection.h"
#include "platform/file.h"
#include "platform/path_lookup.h"
#include "platform/system_info.h"

namespace zv::platform {
namespace {

namespace fs = std::filesystem;

// Each test makes its own folder under the temp directory, trying random names until
// create_directory creates a new one, and puts a 64-byte file of 'x' in it; the destructor removes
// the folder with an error_code so a failed cleanup does not throw.
class Win32FileTest : public ::testing::Test {
  protected:
    Win32FileTest() {
        std::random_device random;
        do root = fs::temp_directory_path() / ("zvwin-" + std::to_string(random()));
        while (!fs::create_directory(root));
        path = (root / "S_SALORD.KVX").string();
        std::ofstream(path, std::ios::binary) << std::string(64, 'x');
    }
    ~Win32FileTest() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Every call opens a new read-write handle that denies no sharing, so two calls give two
    // separate handles on one file in this process.
    std::unique_ptr<File> shared() { return File::open(path, Access::ReadWrite, Share::DenyNone); }
    fs::path root;
    std::string path;
};

// A second process that locks a range and holds it until its input closes.
class LockHolder {
  public:
    // The child writes to childOut and reads childIn; the parent's ends are made non-inheritable
    // so only the child's ends pass to it, and the parent closes its copies of the child's ends
    // once the process is created, so each pipe ends when its last holder closes it.
    LockHolder(const std::string& file, uint64_t offset, uint64_t length) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE childOut = nullptr;
        HANDLE childIn = nullptr;
        ::CreatePipe(&out_, &childOut, &inherit, 0);
        ::CreatePipe(&childIn, &in_, &inherit, 0);
        ::SetHandleInformation(out_, HANDLE_FLAG_INHERIT, 0);
        ::SetHandleInformation(in_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA start{};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = childIn;
        start.hStdOutput = childOut;
        start.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        std::string command = "\"" ZV_WIN_LOCK_TOOL "\" hold \"" + file + "\" " +
                              std::to_string(offset) + " " + std::to_string(length);
        created_ = ::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                    nullptr, &start, &process_);
        ::CloseHandle(childOut);
        ::CloseHandle(childIn);
        // At most 5 bytes are read, the length of "held" plus one line-end character; holds()
        // accepts either "\n" or "\r" as that character.
        char buffer[16] = {};
        DWORD got = 0;
        if (created_) ::ReadFile(out_, buffer, 5, &got, nullptr);
        reply_.assign(buffer, got);
    }
    // Closing the input pipe first tells the child to let go and end; it then gets up to 10
    // seconds before its handles are closed.
    ~LockHolder() {
        ::CloseHandle(in_);
        if (created_) {
            ::WaitForSingleObject(process_.hProcess, 10000);
            ::CloseHandle(process_.hProcess);
            ::CloseHandle(process_.hThread);
        }
        ::CloseHandle(out_);
    }
    bool holds() const { return reply_ == "held\n" || reply_ == "held\r"; }

  private:
    HANDLE in_ = nullptr;
    HANDLE out_ = nullptr;
    PROCESS_INFORMATION process_{};
    BOOL created_ = FALSE;
    std::string reply_;
};

// The same check runs for each of the three lock schemes, with the same arguments given to each.
TEST_F(Win32FileTest, LocksAtTheSchemeOffsetsRefuseOtherHandlesAndOtherProcesses) {
    using engine::LockScheme;
    using engine::LockSchemeKind;
    for (LockSchemeKind kind : {LockSchemeKind::Clipper, LockSchemeKind::Ansi,
                                LockSchemeKind::FoxPro}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const LockScheme scheme(kind, true, 97, 20);
        auto mine = shared();
        auto other = shared();
        ASSERT_TRUE(mine && other);
        const engine::ByteRange record = scheme.record(3);
        const engine::ByteRange file = scheme.file();
        ASSERT_TRUE(mine->lockRange(record.offset, record.length));
        // Another handle of this process is refused the record and the file lock over it.
        EXPECT_FALSE(other->lockRange(record.offset, record.length));
        EXPECT_EQ(other->lastError(), ERROR_LOCK_VIOLATION);
        EXPECT_FALSE(other->lockRange(file.offset, file.length));
        // rangeLockedByOther reports the lock held through the first handle while that lock lasts,
        // and stops reporting it once the first handle unlocks.
        EXPECT_TRUE(other->rangeLockedByOther(record.offset, record.length));
        // Another record is free.
        const engine::ByteRange next = scheme.record(4);
        EXPECT_TRUE(other->lockRange(next.offset, next.length));
        EXPECT_TRUE(other->unlockRange(next.offset, next.length));
        ASSERT_TRUE(mine->unlockRange(record.offset, record.length));
        EXPECT_FALSE(other->rangeLockedByOther(record.offset, record.length));

        // A second process holding the file lock refuses every record lock here.
        LockHolder holder(path, file.offset, file.length);
        ASSERT_TRUE(holder.holds());
        EXPECT_FALSE(mine->lockRange(record.offset, record.length));
        EXPECT_TRUE(mine->lockRange(scheme.header().offset, scheme.header().length));
        EXPECT_TRUE(mine->unlockRange(scheme.header().offset, scheme.header().length));
    }
}

// Read ranges locked with false as the third argument can be held through two handles at once; the
// write range overlaps them and is refused until both are released, and once it is held a new read
// lock is refused.
TEST_F(Win32FileTest, IndexReadersShareWhileAWriterExcludesThem) {
    const engine::LockScheme scheme(engine::LockSchemeKind::Clipper, true, 97, 20);
    auto a = shared();
    auto b = shared();
    const engine::ByteRange read = scheme.indexRead(5);
    const engine::ByteRange write = scheme.indexWrite();
    ASSERT_TRUE(a->lockRange(read.offset, read.length, false));
    EXPECT_TRUE(b->lockRange(read.offset, read.length, false));
    EXPECT_FALSE(b->lockRange(write.offset, write.length));
    EXPECT_TRUE(b->unlockRange(read.offset, read.length));
    EXPECT_TRUE(a->unlockRange(read.offset, read.length));
    EXPECT_TRUE(b->lockRange(write.offset, write.length));
    EXPECT_FALSE(a->lockRange(read.offset, read.length, false));
}

// An exclusive open refuses any later open with a sharing error, an existing DenyNone handle
// refuses a later exclusive open, and a missing file gives ERROR_FILE_NOT_FOUND, which
// sharingRefused does not count as a sharing refusal.
TEST_F(Win32FileTest, ShareModesRefuseAsBetweenTwoWindowsPrograms) {
    {
        auto exclusive = File::open(path, Access::ReadWrite, Share::Exclusive);
        ASSERT_TRUE(exclusive);
        EXPECT_FALSE(shared());
        EXPECT_TRUE(sharingRefused(lastOpenError()));
    }
    auto open = shared();
    ASSERT_TRUE(open);
    EXPECT_FALSE(File::open(path, Access::ReadOnly, Share::Exclusive));
    EXPECT_TRUE(sharingRefused(lastOpenError()));
    EXPECT_FALSE(File::open((root / "missing.kvx").string(), Access::ReadOnly, Share::DenyNone));
    EXPECT_EQ(lastOpenError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(sharingRefused(lastOpenError()));
}

TEST_F(Win32FileTest, ReadsWritesAndSizesBeyondFourGigabytes) {
    auto f = shared();
    ASSERT_TRUE(f);
    // Offsets above 32 bits reach the file (sparse where the file system allows it).
    const uint64_t beyond = (uint64_t{1} << 32) + 10;
    ASSERT_TRUE(f->truncate(beyond + 4));
    EXPECT_EQ(f->size(), beyond + 4);
    ASSERT_TRUE(f->writeAt(beyond, "ABCD", 4));
    char back[8] = {};
    EXPECT_EQ(f->readAt(beyond, back, 8), 4);
    EXPECT_EQ(std::string(back, 4), "ABCD");
    ASSERT_TRUE(f->truncate(10));
    EXPECT_EQ(f->size(), 10u);
    EXPECT_EQ(f->readAt(64, back, 8), 0);
}

TEST_F(Win32FileTest, EveryChangeReachesTheFaultAndTraceSeamBeforeItIsMade) {
    auto f = shared();
    ASSERT_TRUE(f);
    std::vector<std::string> seen;
    // Entries are the change kind, offset, length and current size; in call order the write at 64
    // of 4 bytes is seen at size 64, the truncate to 66 with length 0 at size 68, and the sync
    // with kind 2 and zero offset and length at size 66.
    setFileChangeObserver([&](const FileChange& c) {
        // The change is reported before it is made: the file still has its old size.
        seen.push_back(std::to_string(static_cast<int>(c.kind)) + " " + std::to_string(c.offset) +
                       " " + std::to_string(c.length) + " size " + std::to_string(*f->size()));
    });
    EXPECT_TRUE(f->writeAt(64, "abcd", 4));
    EXPECT_TRUE(f->hasUnsyncedWrites());
    EXPECT_TRUE(f->truncate(66));
    EXPECT_TRUE(f->sync());
    EXPECT_FALSE(f->hasUnsyncedWrites());
    clearFileChangeObserver();
    EXPECT_EQ(seen, (std::vector<std::string>{"0 64 4 size 64", "1 66 0 size 68",
                                              "2 0 0 size 66"}));
}

// A file created as S_SALORD.KVX is found under a lowercase name, and the result is the folder
// joined with the spelling that was asked for; opening a mixed-case spelling also succeeds.
TEST_F(Win32FileTest, NamesAreFoundInAnyLetterCase) {
    const std::string folder = root.string() + "\\";
    EXPECT_EQ(findFileNoCase(folder, "s_salord.kvx"), folder + "s_salord.kvx");
    EXPECT_TRUE(File::open(folder + "s_SalOrd.KVX", Access::ReadOnly, Share::DenyNone));
}

TEST(Win32SystemTest, OperatingSystemLineNamesTheRealWindowsVersion) {
    const std::string line = app::operatingSystemText();
    // The NT family with its build number, never the failed-query text.
    EXPECT_NE(line.find("Build: "), std::string::npos) << line;
    EXPECT_EQ(line.find("Error using"), std::string::npos) << line;
    // The build number reported by osVersion must appear in the line, so the text comes from the
    // real version query.
    ASSERT_TRUE(osVersion());
    EXPECT_NE(line.find(std::to_string(osVersion()->build)), std::string::npos) << line;
}

}  // namespace
}  // namespace zv::platform
