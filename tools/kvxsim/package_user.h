#pragma once
// One user of the accounting package entering sales orders beside the importer, in a process of
// its own, through the same table-access layer and engine as the importer.
//
// An order is entered the way the package does it: the S_KONTNO counter of kind 5, the order's
// division and year locked (created when missing), the next free number found by seek in order
// "NO", the header appended (validity mark at the append) with NO and TANGGAL committed before
// the counter is stored and released, the id from S_TABLID record 28, then the lines, each
// appended, written and released. Edits lock any valid header with lock marks and change its
// second note; deletions date and delete one of the user's own orders with its lines.
//
// Each step prints one line on standard output:
//   kvxsim <user> order NO=<n> ID=<id> DATE=<yyyymmdd> DIVISI=<d> HEADER=<recno> LINES=<r,...>
//   kvxsim <user> edit HEADER=<recno>
//   kvxsim <user> delete HEADER=<recno> ID=<id>
//   kvxsim <user> busy <what was not had>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "http/global_variable.h"
#include "sim_options.h"

namespace zv::tools {

class PackageUser {
  public:
    struct Tally {
        int orders = 0, edits = 0, deletes = 0, busy = 0;
    };

    // Reads the numbering settings and opens the four tables shared; raises rt::RuntimeError
    // when a table cannot be opened.
    PackageUser(const SimOptions& options, int user);
    ~PackageUser();
    PackageUser(const PackageUser&) = delete;
    PackageUser& operator=(const PackageUser&) = delete;

    // One order, or an edit or deletion when their turn has come.
    void step();
    const Tally& tally() const { return tally_; }

  private:
    struct Entered {
        uint32_t header;
        int64_t id;
        std::vector<uint32_t> lines;
    };
    void enterOrder();
    void editOrder();
    void deleteOrder();
    void busy(const std::string& what);
    void say(const std::string& line);

    const SimOptions& options_;
    const int user_;
    http::GLOBALVARIABLE context_;
    std::minstd_rand random_;
    uint16_t noWidth_ = 0;
    int steps_ = 0;
    std::vector<Entered> own_;
    Tally tally_;
};

}  // namespace zv::tools
