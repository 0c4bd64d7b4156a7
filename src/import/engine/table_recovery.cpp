// Recovery of writes that a crash of an earlier run left half done: on a writable open, the
// journals of this table whose writer died are read and what they name is mended.
//
// When the index's change counter is still the one noted at the start of the interrupted index
// change, and the bytes the change wrote are still there (or not yet written) and the file has
// not grown past the change, no one has written the index since: its blocks are put back from
// the before-images and the file cut to its size then, which also undoes a half-made page
// split. The bytes are checked as well as the counter because not every program that shares
// the file may advance it. Otherwise (another program has written since) the pages stay as
// they are. Either way, each record the
// journal names gets, in every tag, exactly the key its bytes give: stale entries named in the
// journal come out, a missing key goes in. All under the index writer lock.
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "import/engine/engine_error.h"
#include "import/engine/journal.h"
#include "import/engine/record_view.h"
#include "import/engine/table.h"

namespace zv::engine {

namespace {

struct Mended {
    size_t pagesBack = 0;
    bool pagesLeft = false;  // another program wrote the pages since: not put back
    size_t keysIn = 0;
    size_t keysOut = 0;
    std::vector<uint32_t> records;
};

std::string describe(const std::string& alias, const Mended& m) {
    std::string recs;
    for (size_t i = 0; i < m.records.size() && i < 8; ++i)
        recs += (i ? ", " : "") + std::to_string(m.records[i]);
    if (m.records.size() > 8) recs += ", ...";
    std::string text = "table " + alias + ": an interrupted write of an earlier run was mended (" +
                       (m.records.size() == 1 ? "record " : "records ") + recs + ": " +
                       std::to_string(m.keysIn) + " key(s) put in, " +
                       std::to_string(m.keysOut) + " stale key(s) taken out";
    if (m.pagesBack) text += ", " + std::to_string(m.pagesBack) + " index page(s) put back";
    if (m.pagesLeft) text += ", index pages written by another program since left as they are";
    return text + ")";
}

// True when the index shows nothing but what the interrupted change wrote (some of it or all):
// every run it noted holds, newest first, the bytes the change wrote there (then the old ones
// count from there on) or the old ones, and the file is no longer than the change made it.
bool onlyOurChange(platform::File& f, const JournalContents::OpenChange& change) {
    auto size = f.size();
    if (!size || *size > std::max(change.indexSize, change.grownTo)) return false;
    std::map<uint64_t, std::array<uint8_t, cdx::kPageSize>> pages;
    for (const auto& image : change.images) {
        const uint64_t page = image.offset / cdx::kPageSize * cdx::kPageSize;
        if (pages.count(page)) continue;
        auto& bytes = pages[page];
        bytes.fill(0);  // past the end: the zeros a new page starts as
        if (f.readAt(page, bytes.data(), bytes.size()) < 0) return false;
    }
    for (auto it = change.images.rbegin(); it != change.images.rend(); ++it) {
        if (!it->now) continue;  // an older journal: the counter alone decides
        const uint64_t page = it->offset / cdx::kPageSize * cdx::kPageSize;
        const size_t at = it->offset - page;
        if (at + it->old.size() > cdx::kPageSize) return false;
        uint8_t* here = pages[page].data() + at;
        if (std::memcmp(here, it->now->data(), it->now->size()) == 0)
            std::memcpy(here, it->old.data(), it->old.size());  // written: as before it
        else if (std::memcmp(here, it->old.data(), it->old.size()) != 0)
            return false;
    }
    return true;
}

}  // namespace

void Table::recoverInterruptedWrites() {
    const char* op = "DBUSEAREA";
    if (!state_ || !canWrite(nullptr)) return;  // we could not evaluate or write the keys
    for (Journal::Orphan& orphan : Journal::orphans(state_->journalFolder(), path_)) {
        JournalContents j = Journal::read(*orphan.file);
        if (!j.pending.empty()) {
            try {
                Mended m;
                IndexLock guard = index_->lock(IndexLock::Mode::Write, op);
                CdxIndex& cdx = index_->cdx();
                cdx.dropCache();
                if (j.open && cdx.changeCounter() == j.open->counter &&
                    !onlyOurChange(index_->file(), *j.open)) {
                    m.pagesLeft = true;
                } else if (j.open && cdx.changeCounter() == j.open->counter) {
                    platform::File& f = index_->file();
                    // Newest first: each image undoes one write, which may have followed an
                    // earlier one to the same bytes.
                    std::set<uint64_t> pages;
                    for (auto it = j.open->images.rbegin(); it != j.open->images.rend(); ++it) {
                        if (!f.writeAt(it->offset, it->old.data(), it->old.size()))
                            raiseDb(rt::GenCode::Write, op, "cannot put an index page back",
                                    index_->path(), f.lastError());
                        pages.insert(it->offset / cdx::kPageSize);
                    }
                    auto size = f.size();
                    if (size && *size > j.open->indexSize) f.truncate(j.open->indexSize);
                    m.pagesBack = pages.size();
                    cdx.dropCache();
                }
                const uint32_t count = recCount();
                std::vector<uint8_t> bytes;
                for (const auto& [recno, seen] : j.pending) {
                    if (recno < 1 || recno > count) continue;  // never reached the file
                    readRecord(recno, bytes, op);
                    std::vector<TagKey> keys =
                        index_->keysOf(RecordView(header_.fields, bytes.data(), recno, oem_));
                    const size_t before = m.keysIn + m.keysOut;
                    for (size_t t = 0; t < keys.size(); ++t) {
                        const int tag = static_cast<int>(t);
                        if (t < seen.size())
                            for (const std::string& k : seen[t])
                                if ((!keys[t].in || k != keys[t].key) && cdx.remove(tag, k, recno))
                                    ++m.keysOut;
                        if (keys[t].in && cdx.insert(tag, keys[t].key, recno)) ++m.keysIn;
                    }
                    if (m.keysIn + m.keysOut > before) m.records.push_back(recno);
                }
                if (m.pagesBack || m.pagesLeft || m.keysIn || m.keysOut) {
                    cdx.bumpChangeCounter();
                    if (m.records.empty())
                        for (const auto& p : j.pending) m.records.push_back(p.first);
                    state_->notice(describe(alias_, m));
                }
            } catch (const rt::RuntimeError& e) {
                const std::string why = "an interrupted write of an earlier run could not be "
                                        "mended (" + e.record().description +
                                        "); the index needs rebuilding";
                state_->markDamaged(path_, why);
                state_->notice("table " + alias_ + ": " + why);
                continue;  // the journal stays for a later attempt
            }
        }
        std::error_code ec;
        std::filesystem::remove(orphan.path, ec);
    }
}

}  // namespace zv::engine
