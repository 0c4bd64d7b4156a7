#pragma once
// A fresh program folder for one test: the settings table (and whatever else the window keeps
// beside the program) goes there instead of beside the test program, so no state carries over
// between runs. Removed with its contents afterwards.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ui/settings_table.h"

namespace zv::ui::testing {

class ProgramFolder {
  public:
    ProgramFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zvprogram-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
        setSettingsFolder(path_.string());
    }
    ~ProgramFolder() {
        setSettingsFolder("");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    // With a trailing separator, as the program folder is given.
    std::string folder() const { return path_.string() + "/"; }

  private:
    std::filesystem::path path_;
};

}  // namespace zv::ui::testing
