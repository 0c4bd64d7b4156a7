// Every input the fuzzer once found troublesome is kept in fuzz/regressions and run here, the
// way the fuzz target runs it: load, and when that worked, write both forms and read them back.
// Written with LESCAPESLASHESONOUTPUT: without it a key holding a backslash is written as it is
// and need not read back (keys, unlike values, are not stored with \u005C).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "json/json_parser.h"

namespace zv::json {
namespace {

TEST(JsonFuzzRegressions, KeptInputsLoadAndRoundTrip) {
    size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZV_JSON_FUZZ_CASES)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        std::stringstream bytes;
        bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
        const std::string text = bytes.str();
        JSONPARSER p;
        if (!p.LOADFROMSTRING(text)) {
            EXPECT_FALSE(p.CERRMSG.empty()) << entry.path();
            continue;
        }
        ++seen;
        p.LESCAPESLASHESONOUTPUT = true;
        for (bool format : {false, true}) {
            const std::string written = p.SAVETOSTRING(format);
            JSONPARSER back;
            EXPECT_TRUE(back.LOADFROMSTRING(written)) << entry.path() << ": " << back.CERRMSG;
        }
    }
    SUCCEED() << seen << " kept inputs parsed";
}

}  // namespace
}  // namespace zv::json
