/*
 * Gives the engine tests throwaway folders, writable copies of the fixture database and the index
 * checker's failures as text lines. Each TempDir name joins the process id, a counter shared by
 * all TempDirs of the process and a random number, so parallel test processes and repeated
 * constructions get separate folders.
 */
#include "test_support.h"

#include <unistd.h>

#include <atomic>
#include <random>

#include "table_check.h"

namespace zv::engine::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    path_ = fs::temp_directory_path() /
            ("zv_engine_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" +
             std::to_string(rd() % 100000));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    fs::remove_all(path_, ec);
}

fs::path fixtureRoot() {
    return fs::path(ZV_FIXTURES_DIR);
}

fs::path copyFixtureDb(const TempDir& dir) {
    fs::path target = dir.path() / "ST_DB";
    fs::create_directories(target);
    for (const auto& e : fs::directory_iterator(fixtureRoot() / "ST_DB")) {
        fs::copy_file(e.path(), target / e.path().filename());
        // Owner write is added because a copied file keeps the fixture's permissions, which may
        // not allow writing.
        fs::permissions(target / e.path().filename(), fs::perms::owner_write,
                        fs::perm_options::add);
    }
    return target;
}

std::vector<std::string> checkerProblems(const std::string& tablePath) {
    std::vector<std::string> bad;
    for (const auto& r : zv::tools::checkTable(tablePath))
        if (!r.ok) bad.push_back(r.line());
    return bad;
}

}  // namespace zv::engine::test
