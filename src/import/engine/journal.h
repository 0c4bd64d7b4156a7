#pragma once
// The intent journal of one writing work area: what it is about to do to a table's index, written
// before it does it, so that the next writable open of the table after a crash can put right
// what the crash left half done. Internal to the engine.
//
// Where. One file per writing Table in the journal folder (beside the program, never beside the
// tables): "zv-<hash of the table's path>-<random>.jnl". Its writer holds an exclusive flock on
// it for as long as it lives, so a journal that can be opened exclusively has lost its writer.
//
// Format: text lines, keys and page bytes in hexadecimal. Only complete lines count (a line cut
// short by the crash is ignored).
//   T <table path>                                    first line
//   A <recno>                                         a record is about to be appended; its keys
//                                                     go in at its first commit
//   C <recno> <counter> <index size> <tag>...         a key change begins under the index lock:
//                                                     the change counter and file size before it,
//                                                     per tag "=" (no change) or <old>/<new>, each
//                                                     "-" (not in the tag) or the key in hex
//   P <offset> <old hex> <new hex>                    old bytes at <offset> of the index that a
//                                                     write of the change is about to overwrite
//                                                     (only those it changes; put back newest
//                                                     first, they undo the change), and the
//                                                     bytes it writes there
//   E <size>                                          the index file is about to grow to <size>
//   D <recno>                                         the record's keys match its bytes again
// Lines are gathered and written together when the change needs them on disk: an A line before
// the record is appended, a C line with the P lines of a batch of index writes (cdx_pager.h)
// before the first of them, and before the record is written. A D line waits for the next
// write: a crash before it leaves a finished record named pending, whose keys recovery then
// finds in place (the counter has moved, so no page is put back). The file is cut to nothing
// when no record is pending and it has grown past 64 KiB, and removed when the work area closes
// with none pending. A failed take-back leaves its record pending on purpose.
//
// Durability. Every line is written before the change it describes, so process death at any
// write leaves a journal that covers it. With `sync` each journal write is also fdatasynced
// before the change proceeds, which covers power loss at the price of one flush per batch of
// index writes; without it a power cut may lose journal lines along with index writes.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "import/engine/cdx_pager.h"
#include "import/engine/table_index.h"
#include "platform/file.h"

namespace zv::engine {

// What a left-behind journal says.
struct JournalContents {
    std::string tablePath;
    // Records whose keys may not match their bytes, with every key each tag was told (old and
    // new) while they were pending.
    std::map<uint32_t, std::vector<std::set<std::string>>> pending;
    // The key change in progress at the crash, with its before-images (oldest first).
    struct Image {
        uint64_t offset = 0;
        std::string old;
        std::optional<std::string> now;  // absent in journals of earlier versions
    };
    struct OpenChange {
        uint32_t recno = 0;
        uint32_t counter = 0;
        uint64_t indexSize = 0;
        uint64_t grownTo = 0;  // the largest size an E line named (0: none)
        std::vector<Image> images;
    };
    std::optional<OpenChange> open;
};

class Journal : public cdx::PageJournal {
  public:
    Journal(std::string folder, std::string tablePath, bool sync);
    ~Journal() override;  // removes the file when nothing is pending; never throws
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Creates the file ahead of the first change, so that no file is created while a lock is
    // held; false (nothing raised) when it cannot be made now.
    bool prepare();
    // Each raises (GenCode::Write, `operation`) when the journal cannot be written; the change
    // it announces must then not be made.
    void noteAppend(uint32_t recno, const char* operation);
    void beginChange(uint32_t recno, uint32_t counter, uint64_t indexSize,
                     const std::vector<TagKey>* oldKeys, const std::vector<TagKey>& newKeys,
                     const char* operation);
    // The record's keys match its bytes: ends the open change. Cuts the file when nothing is
    // pending any more.
    void endChange(uint32_t recno, const char* operation);
    // The record never reached the file (a failed append): nothing to mend for it.
    void forget(uint32_t recno, const char* operation) { endChange(recno, operation); }

    bool wantsImage(uint64_t blockOffset) override;
    void addImage(uint64_t offset, const uint8_t* old, const uint8_t* now, size_t n) override;
    void noteGrowth(uint64_t size) override;
    // Writes the lines gathered so far (one write).
    void flush() override;

    // Journals of `tablePath` in `folder` whose writer is gone, each opened and flocked
    // exclusively (so no one else recovers it at the same time), with its path.
    struct Orphan {
        std::string path;
        std::unique_ptr<platform::File> file;
    };
    static std::vector<Orphan> orphans(const std::string& folder, const std::string& tablePath);
    static JournalContents read(platform::File& file);

  private:
    void create(const char* operation);
    void append(const std::string& line, bool sync, const char* operation);

    std::string folder_;
    std::string tablePath_;
    bool sync_;
    std::string path_;
    std::unique_ptr<platform::File> file_;
    uint64_t size_ = 0;
    std::string gathered_;  // lines not yet written
    std::set<uint32_t> pending_;
    // The open change: blocks at or past `changeEnd_` are new and need no image.
    bool changeOpen_ = false;
    uint64_t changeEnd_ = 0;
    const char* op_ = "DBCOMMIT";
};

}  // namespace zv::engine
