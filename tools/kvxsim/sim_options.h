#pragma once
// The command line of kvxsim.
#include <cstdint>
#include <string>

#include "runtime/date.h"

namespace zv::tools {

struct SimOptions {
    std::string db;        // the ST_DB folder
    int writers = 1;       // processes, each one user
    int orders = 0;        // per writer; 0: until `seconds` have passed
    double seconds = 0;    // 0 with orders 0: 10 s
    int pauseMs = 0;       // between two orders of one writer
    int lines = 2;         // per order
    int editEvery = 0;     // every n-th step edits an existing order (0: never)
    int deleteEvery = 0;   // every n-th step deletes one of the writer's own orders (0: never)
    rt::Date date;         // order date; empty: today
    int64_t division = 0;  // DIVISI_ID of the orders
    bool waitGo = false;   // print "ready", start on a line from standard input
    unsigned seed = 1;
};

// Reads argv into `out`; false with `error` set on a bad or missing option.
bool parseSimOptions(int argc, char** argv, SimOptions& out, std::string& error);
extern const char* const kSimUsage;

}  // namespace zv::tools
