// libFuzzer target: arbitrary bytes through LOADFROMSTRING, then, when they loaded, the tree
// written back in both forms and read again. Build and run: see README.md beside this file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "json/json_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Reused across inputs, as a parser is reused across loads.
    static zv::json::JSONPARSER parser;
    static zv::json::JSONPARSER again;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!parser.LOADFROMSTRING(text)) {
        if (parser.CERRMSG.empty()) std::abort();  // a failure must say why
        return 0;
    }
    if (!parser.CERRMSG.empty()) std::abort();
    parser.LESCAPESLASHESONOUTPUT = true;  // so that every written text must read back
    for (bool format : {false, true}) {
        const std::string written = parser.SAVETOSTRING(format);
        if (!again.LOADFROMSTRING(written)) std::abort();
    }
    parser.LESCAPESLASHESONOUTPUT = false;
    (void)parser.SAVETOSTRING(false);
    return 0;
}
