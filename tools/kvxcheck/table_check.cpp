/*
 * Opens each table read-only in a workspace of its own, and checks every tag of its index in two
 * ways: the index's own structural check, and a scan of all records. In that scan, each record for
 * which the tag gives a key must be found at exactly that key and record number, and the number of
 * such records must equal the tag's key count. checkFolder collects the folder's .KVX files,
 * sorted by path, and joins the reports that checkTable gives for each, while TagReport::line
 * turns one report into a printed line.
 */
#include "table_check.h"

#include <algorithm>
#include <filesystem>

#include "import/engine/record_view.h"
#include "import/engine/table.h"
#include "import/engine/workspace.h"
#include "runtime/convert.h"

namespace zv::tools {

namespace fs = std::filesystem;
using namespace zv::engine;

std::string TagReport::line() const {
    std::string s = table + " " + tag + ": " + (ok ? "OK" : "FAILED") + ", " +
                    std::to_string(keys) + " keys, " + std::to_string(expected) +
                    " records meet the condition, depth " + std::to_string(depth);
    // At most five problems are listed; with eight, the line ends in "; ... 3 more".
    for (size_t i = 0; i < problems.size() && i < 5; ++i) s += "; " + problems[i];
    if (problems.size() > 5) s += "; ... " + std::to_string(problems.size() - 5) + " more";
    return s;
}

std::vector<TagReport> checkTable(const std::string& tablePath) {
    std::vector<TagReport> reports;
    Workspace ws;
    // The table is opened shared and read-only, so the check does not write to it.
    WorkArea& area = ws.use(tablePath, "KVXCHECK_TABLE", /*shared=*/true, /*readOnly=*/true);
    Table& table = area.table();
    TableIndex* index = table.index();
    // A table without an index gives no reports and adds nothing to the folder's output.
    if (!index) return reports;
    std::string name = fs::path(tablePath).filename().string();
    uint32_t count = table.recCount();
    // One read lock is held across all tags until return, so the keys compared with the records
    // come from a single state of the index.
    IndexLock guard = index->lock(IndexLock::Mode::Read, "KVXCHECK");
    std::vector<uint8_t> record;
    for (int t = 0; t < index->tagCount(); ++t) {
        TagReport r;
        r.table = name;
        r.tag = index->tag(t).name;
        CdxCheckResult structure = index->cdx().check(t);
        r.keys = structure.keyCount;
        r.depth = structure.depth;
        r.problems = structure.problems;
        // When the tag cannot be verified, the record scan is skipped, and the note alone makes
        // the tag fail.
        if (!index->tagProblem(t).empty()) {
            r.problems.push_back("not verifiable: " + index->tagProblem(t));
        } else {
            for (uint32_t recno = 1; recno <= count; ++recno) {
                table.readRecord(recno, record, "KVXCHECK");
                RecordView view(table.header().fields, record.data(), recno, table.oem());
                auto key = index->keyOf(t, view);
                // A record for which keyOf gives no key does not meet the tag's condition, so it
                // is neither looked up nor counted.
                if (!key) continue;
                ++r.expected;
                // The search is for key and record number together, so a key that is present only
                // under another record number still counts as missing.
                CdxCursor c = index->cdx().lowerBound(t, *key, recno);
                if (!c.valid || c.recno != recno || c.key != *key)
                    r.problems.push_back("record " + std::to_string(recno) +
                                         ": its key is not in the tag");
            }
            // For example, 100 keys against 98 qualifying records means the tag holds two keys
            // that no record accounts for.
            if (r.expected != r.keys)
                r.problems.push_back("tag holds " + std::to_string(r.keys) + " keys, " +
                                     std::to_string(r.expected) + " records meet its condition");
        }
        r.ok = r.problems.empty();
        reports.push_back(std::move(r));
    }
    return reports;
}

std::vector<TagReport> checkFolder(const std::string& folder, const std::string& onlyTable) {
    std::vector<std::string> tables;
    // Upper-casing lets TABLE match either the base name or the full file name in any case, so
    // "orders" and "ORDERS.KVX" both select orders.kvx.
    std::string only = rt::upper(onlyTable);
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        fs::path p = entry.path();
        if (rt::upper(p.extension().string()) != ".KVX") continue;
        std::string base = rt::upper(p.stem().string());
        if (!only.empty() && only != base && only != rt::upper(p.filename().string())) continue;
        tables.push_back(p.string());
    }
    // Sorting keeps the output order independent of the order in which the directory is listed.
    std::sort(tables.begin(), tables.end());
    std::vector<TagReport> all;
    for (const std::string& t : tables) {
        auto reports = checkTable(t);
        all.insert(all.end(), reports.begin(), reports.end());
    }
    return all;
}

}  // namespace zv::tools
