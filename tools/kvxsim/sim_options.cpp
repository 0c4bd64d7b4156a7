/*
 * Parses the kvxsim command line into SimOptions. Every option except --wait-go takes the next
 * argument as its value, and --date is checked as a calendar date. After the loop, required and
 * non-negative fields are checked and defaults are filled in.
 */
#include "sim_options.h"

#include <cstdlib>
#include <string_view>

namespace zv::tools {

const char* const kSimUsage =
    "usage: kvxsim --db ST_DB [--writers N] [--orders N | --seconds S] [--pause MS]\n"
    "              [--lines N] [--edit-every N] [--delete-every N] [--date YYYY-MM-DD]\n"
    "              [--division N] [--seed N] [--wait-go]\n";

namespace {
// Needs exactly ten characters with dashes at positions 4 and 7; the three fields are then read
// with atoi, and the result counts only when rt::Date::fromYmd gives a non-empty date.
bool parseDate(std::string_view text, rt::Date& out) {
    int y = 0, m = 0, d = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    y = std::atoi(std::string(text.substr(0, 4)).c_str());
    m = std::atoi(std::string(text.substr(5, 2)).c_str());
    d = std::atoi(std::string(text.substr(8, 2)).c_str());
    out = rt::Date::fromYmd(y, m, d);
    return !out.empty();
}
}  // namespace

bool parseSimOptions(int argc, char** argv, SimOptions& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--wait-go") {
            out.waitGo = true;
            continue;
        }
        // A value option given as the last argument is an error instead of a read past argv.
        if (i + 1 >= argc) {
            error = std::string(option) + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        // atoll runs for every option; non-numeric text becomes 0, so for example --writers abc
        // fails the at-least-1 check below.
        const long long number = std::atoll(value);
        if (option == "--db")
            out.db = value;
        else if (option == "--writers")
            out.writers = static_cast<int>(number);
        else if (option == "--orders")
            out.orders = static_cast<int>(number);
        else if (option == "--seconds")
            out.seconds = std::atof(value);
        else if (option == "--pause")
            out.pauseMs = static_cast<int>(number);
        else if (option == "--lines")
            out.lines = static_cast<int>(number);
        else if (option == "--edit-every")
            out.editEvery = static_cast<int>(number);
        else if (option == "--delete-every")
            out.deleteEvery = static_cast<int>(number);
        else if (option == "--division")
            out.division = number;
        else if (option == "--seed")
            out.seed = static_cast<unsigned>(number);
        else if (option == "--date") {
            if (!parseDate(value, out.date)) {
                error = std::string("bad date ") + value + " (YYYY-MM-DD)";
                return false;
            }
        } else {
            error = "unknown option " + std::string(option);
            return false;
        }
    }
    // Only the first failed check is reported, in this order.
    if (out.db.empty())
        error = "--db is required";
    else if (out.writers < 1)
        error = "--writers must be at least 1";
    else if (out.orders < 0 || out.lines < 0 || out.pauseMs < 0)
        error = "negative count";
    if (!error.empty()) return false;
    // Adds a trailing slash, e.g. /data/st becomes /data/st/.
    if (out.db.back() != '/') out.db += '/';
    // With neither an order count nor a positive time limit, the run lasts 10 seconds.
    if (out.orders == 0 && out.seconds <= 0) out.seconds = 10;
    return true;
}

}  // namespace zv::tools
