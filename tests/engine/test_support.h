#pragma once
// Shared harness of the engine tests: temporary folders, fixture copies, the checker.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zv::engine::test {

// A fresh folder under the system's temporary directory, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// The read-only fixture set.
std::filesystem::path fixtureRoot();
// Copies fixtures/ST_DB into `dir` and returns the copy's folder.
std::filesystem::path copyFixtureDb(const TempDir& dir);

// Runs the index checker on one table; empty when every tag holds, else the failing lines.
std::vector<std::string> checkerProblems(const std::string& tablePath);

}  // namespace zv::engine::test
