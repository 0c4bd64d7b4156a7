#pragma once
// Helpers shared by the CDX tests: temporary folders, fixture paths, key encoding from the
// golden key texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "import/engine/cdx_index.h"
#include "import/engine/coding.h"
#include "platform/file.h"
#include "runtime/date.h"

namespace zv::engine::testing {

inline std::filesystem::path fixturesDir() {
    return ZV_FIXTURES_DIR;
}

// A fresh folder under the system temp folder, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zv_cdx_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The encoded key for a golden key text ("Str()" text for N, DTOS for D, T/F for L).
inline std::string keyFromText(char type, const std::string& text, size_t keyLength) {
    switch (type) {
        case 'N':
            return coding::numericKey(std::strtod(text.c_str(), nullptr));
        case 'D':
            return coding::dateKey(rt::Date::fromDtos(text));
        case 'L':
            return coding::logicKey(text == "T");
        default:
            return coding::charKey(text, keyLength);
    }
}

inline std::unique_ptr<platform::File> openFile(const std::filesystem::path& p, bool write) {
    auto f = platform::File::open(p.string(),
                                  write ? platform::Access::ReadWrite : platform::Access::ReadOnly,
                                  platform::Share::None);
    if (!f) ADD_FAILURE() << "cannot open " << p;
    return f;
}

}  // namespace zv::engine::testing
