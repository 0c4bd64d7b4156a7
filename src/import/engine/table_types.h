#pragma once
// Plain descriptions callers pass to the table engine: new fields, new index tags, options.
#include <cstdint>
#include <string>

namespace zv::engine {

// One field of a table to create. Types C, N, F, D, L, I.
struct FieldDef {
    std::string name;
    char type = 'C';
    uint16_t width = 0;
    uint8_t decimals = 0;
};

// One tag of a structural index to create.
struct TagDef {
    std::string name;     // up to 10 characters
    std::string key;      // key expression, e.g. "StrZero( NO, 7 ) + Str( Year( TANGGAL ), 4 )"
    std::string forExpr;  // FOR condition, empty for none
    bool descending = false;
    bool unique = false;
};

// Engine-wide choices made once per workspace.
struct EngineOptions {
    // FoxPro lock offsets (record bytes downward from 0x7FFFFFFE, one index byte) instead of
    // the defaults chosen by the table's code page.
    bool foxProLocks = false;
    // Code page mark written into new tables; 0 leaves ANSI/OEM to the run-time's ANSI mode.
    uint8_t newTableCodePage = 0;
    // Folder of the write journals; empty: the program's folder. Never the tables' folder.
    std::string journalFolder;
    // fdatasync each journal line before the change it announces (survives power loss; costs
    // a flush per index block written) instead of relying on write order (process death).
    bool journalSync = false;
};

}  // namespace zv::engine
