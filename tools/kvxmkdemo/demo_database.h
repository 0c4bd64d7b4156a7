#pragma once
// The demo accounting database: the package's tables the importer reads and writes, with the
// package's field layouts and index tags, filled with a consistent starting state.
//
// makeDemoDatabase(folder, options) creates folder/ST_DB (replacing the tables it makes) with
// S_KONTRO, S_KONCAB, S_DIVISI, S_KONTNO, S_TABLID, S_SALORD and S_SALOEX (".KVX", with a
// structural ".CDX" for S_KONTNO (UNTUK), S_SALORD (KVSO_ID, NO, ID) and S_SALOEX (SALORD_ID)).
// Pre-existing orders are headers with lines, numbered 1..n in the order year, with record ids
// 1..n and server ids serverIdBase+1..; the counters in S_KONTNO and S_TABLID agree with them.
// Raises rt::RuntimeError on any failure to create or write.
#include <cstdint>
#include <string>

#include "runtime/date.h"

namespace zv::tools {

struct DemoOptions {
    std::string kvSo = "http://127.0.0.1:8080";  // S_KONTRO KV_SO, the web location
    int64_t dataId = 7;                          // S_KONTRO DATAID
    int versi = 900;                             // S_KONTRO VERSI
    int noSecara = 3;                            // 1 day, 2 month, 3 year, other: no counter
    bool noDivisi = false;                       // numbering per division
    int owner = 3;                               // S_KONCAB OWNER
    int orders = 0;                              // pre-existing order headers
    // Orders entered by hand in the package after those: no KVSO_ID (left blank, read as 0),
    // WEB 0, two lines each; numbered and counted like the others.
    int handEntered = 0;
    int linesPerOrder = 3;
    int64_t serverIdBase = 50000;  // KVSO_ID of order i = serverIdBase + i
    rt::Date orderDate = rt::Date::fromYmd(2026, 3, 15);
    uint32_t tablidRecords = 30;  // S_TABLID records (28 is S_SALORD)
    bool dailyCounters = false;   // S_KONTNO also has LAST_0101 .. LAST_1231
};

// Returns the path of the ST_DB folder.
std::string makeDemoDatabase(const std::string& folder, const DemoOptions& options = {});

// The key expression of order "NO" for a numbering period and division switch, producing the
// document-number keys (number as 7 digits, then the period part, then the division as 3).
std::string demoNoKeyExpression(int noSecara, bool noDivisi);

}  // namespace zv::tools
