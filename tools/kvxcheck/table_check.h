#pragma once
// The index checker behind kvxcheck: every tag of every table in a folder against its records.
//
// Per tag it verifies the tree (levels, sibling links, parent keys, key order: the index layer's
// structural check), that the key count equals the number of records meeting the FOR
// condition, and that every such record's key is found in the tag pointing at that record.
// A tag whose expressions we cannot evaluate cannot be verified and counts as failed.
#include <cstdint>
#include <string>
#include <vector>

namespace zv::tools {

struct TagReport {
    std::string table;  // file name, e.g. "S_SALORD.KVX"
    std::string tag;
    bool ok = false;
    uint64_t keys = 0;      // keys in the tag
    uint64_t expected = 0;  // records meeting the FOR condition
    int depth = 0;
    std::vector<std::string> problems;

    std::string line() const;  // one line for the console
};

// Checks one table (its structural index); tables without an index give no reports.
// Opens the table shared and read-only; engine errors propagate as rt::RuntimeError.
std::vector<TagReport> checkTable(const std::string& tablePath);
// Checks every "*.KVX" table of `folder` (case-insensitive extension), in name order; when
// `onlyTable` is given, only that table (base name or file name, case-insensitive).
std::vector<TagReport> checkFolder(const std::string& folder, const std::string& onlyTable = {});

}  // namespace zv::tools
