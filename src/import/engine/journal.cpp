/*
 * Gathers the journal's lines in memory and writes them to its own file in one write per flush,
 * and reads back journals left behind by a crash. noteAppend, beginChange, addImage, noteGrowth
 * and endChange only add lines to `gathered_`; noteAppend flushes at once, and the others wait for
 * the pager's flush(). The file is created on first need, and every write to an empty file starts
 * with the "T" line. `pending_` holds the records whose keys may not match their bytes, and
 * endChange cuts the file once that set is empty. orphans() finds journals whose writer no longer
 * holds them open exclusively, and read() turns their complete lines into JournalContents.
 */
#include "import/engine/journal.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>

#include "import/engine/engine_error.h"

namespace zv::engine {

namespace fs = std::filesystem;

namespace {

// When weakly_canonical fails, the path as given is used, so a tag is still made, but two
// spellings of one table then hash apart.
std::string canonical(const std::string& path) {
    std::error_code ec;
    auto c = fs::weakly_canonical(path, ec);
    return ec ? path : c.string();
}

// FNV-1a: a stable name for a table's journals, the same in every process.
std::string tableTag(const std::string& tablePath) {
    // Hashing the canonical path lets every spelling that resolves to the same file share one tag.
    // The result is printed as 16 zero-padded lowercase hex digits.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : canonical(tablePath)) h = (h ^ c) * 1099511628211ull;
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

// Appends the bytes in hexadecimal to `out`.
void appendHex(std::string& out, std::string_view bytes) {
    // Resizes once, then fills two digits per byte in place, high nibble first: byte 0x3A gives
    // "3a".
    static const char digits[] = "0123456789abcdef";
    size_t at = out.size();
    out.resize(at + bytes.size() * 2);
    for (unsigned char c : bytes) {
        out[at++] = digits[c >> 4];
        out[at++] = digits[c & 15];
    }
}

std::string hex(std::string_view bytes) {
    std::string out;
    appendHex(out, bytes);
    return out;
}

// A journal with nothing pending is cut to nothing once it has grown past this.
constexpr uint64_t kCutSize = 64 * 1024;

// Accepts only the even-length lowercase form that appendHex writes. Any other character or an odd
// length gives nullopt, and read() then drops that key or line.
std::optional<std::string> unhex(std::string_view text) {
    if (text.size() % 2) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

std::string keyToken(const TagKey& k) {
    return k.in ? hex(k.key) : "-";
}

// A fresh name for each journal made: 64 random bits tell it from every other, also from those
// of a forked process, which would share any counter or token kept in memory. Liveness is the
// flock's business, not the name's.
std::string freshToken() {
    // Two 32-bit draws, each printed as eight hex digits.
    std::random_device rd;
    char out[17];
    std::snprintf(out, sizeof out, "%08x%08x", rd(), rd());
    return out;
}

}  // namespace

Journal::Journal(std::string folder, std::string tablePath, bool sync)
    : folder_(std::move(folder)), tablePath_(std::move(tablePath)), sync_(sync) {}

// A journal with pending records is kept so that the next writable open recovers it.
Journal::~Journal() {
    if (!file_) return;
    if (pending_.empty()) {
        std::error_code ec;
        fs::remove(path_, ec);  // while still flocked, so no one recovers it meanwhile
    }
}

// Resetting `size_` makes the next append start the file with its "T" line.
void Journal::create(const char* operation) {
    path_ = (fs::path(folder_) / ("zv-" + tableTag(tablePath_) + "-" + freshToken() + ".jnl"))
                .string();
    file_ = platform::File::create(path_, platform::Share::Exclusive);
    if (!file_)
        raiseDb(rt::GenCode::Create, operation, "cannot create the write journal", path_,
                platform::lastOpenError());
    size_ = 0;
}

// Swallows the error, so a journal that cannot be made now raises only at the first change that
// writes.
bool Journal::prepare() {
    try {
        if (!file_) create("DBUSEAREA");
        return true;
    } catch (const rt::RuntimeError&) {
        return false;  // raised again, with its cause, by the first change that needs it
    }
}

// `size_` is also 0 after a cut, so a truncated journal starts again with its table path. `size_`
// advances only after a successful write, so a failed write leaves the offset for the next try
// unchanged.
void Journal::append(const std::string& line, bool sync, const char* operation) {
    if (!file_) create(operation);
    std::string text = size_ == 0 ? "T " + tablePath_ + "\n" + line : line;
    if (!file_->writeAt(size_, text.data(), text.size()) || (sync && !file_->sync()))
        raiseDb(rt::GenCode::Write, operation, "cannot write the write journal", path_,
                file_->lastError());
    size_ += text.size();
}

void Journal::flush() {
    if (gathered_.empty()) return;
    // Uses the operation of the latest note, so a failure names the change that needed the lines.
    append(gathered_, sync_, op_);
    gathered_.clear();
}

void Journal::noteAppend(uint32_t recno, const char* operation) {
    gathered_ += "A " + std::to_string(recno) + "\n";
    op_ = operation;
    flush();
    // The record counts as pending only once its "A" line is written; a failed write raises before
    // this line.
    pending_.insert(recno);
}

void Journal::beginChange(uint32_t recno, uint32_t counter, uint64_t indexSize,
                          const std::vector<TagKey>* oldKeys, const std::vector<TagKey>& newKeys,
                          const char* operation) {
    // A null `oldKeys` (a record with no keys yet) compares each tag with a default TagKey. When
    // given, `oldKeys` must have at least as many entries as `newKeys`. For example, "C 12 7 4096
    // = -/414243" means tag 0 is unchanged and tag 1 gains the key "ABC".
    static const TagKey none;
    std::string line = "C " + std::to_string(recno) + " " + std::to_string(counter) + " " +
                       std::to_string(indexSize);
    for (size_t t = 0; t < newKeys.size(); ++t) {
        const TagKey& before = oldKeys ? (*oldKeys)[t] : none;
        if (before == newKeys[t])
            line += " =";
        else
            line += " " + keyToken(before) + "/" + keyToken(newKeys[t]);
    }
    gathered_ += line + "\n";  // written before the change's first write (flush())
    pending_.insert(recno);
    changeOpen_ = true;
    // Blocks at or past the size before the change are new, so they need no before-image.
    changeEnd_ = indexSize;
    op_ = operation;
}

void Journal::endChange(uint32_t recno, const char* operation) {
    // Cleared first, so page writes after the change take no images.
    changeOpen_ = false;
    // A record that is not pending, for instance one already ended, adds no line.
    if (!pending_.erase(recno)) return;
    if (!file_) {  // nothing written yet: nothing to take back either
        gathered_.clear();
        return;
    }
    // The cut needs both no pending record and a file that would pass 64 KiB with the gathered
    // lines. Otherwise the "D" line waits in `gathered_` for the next flush.
    if (pending_.empty() && size_ + gathered_.size() > kCutSize) {
        // Nothing left to mend: an empty journal is the same as none.
        if (!file_->truncate(0))
            raiseDb(rt::GenCode::Write, operation, "cannot clear the write journal", path_,
                    file_->lastError());
        size_ = 0;
        gathered_.clear();
        return;
    }
    gathered_ += "D " + std::to_string(recno) + "\n";
}

bool Journal::wantsImage(uint64_t blockOffset) {
    // With an index size of 4096, a block at 3584 is imaged and a block at 4096 is not.
    return changeOpen_ && blockOffset < changeEnd_;
}

// Old and new bytes both have length `n`, and read() drops a "P" line whose two halves differ in
// length.
void Journal::addImage(uint64_t offset, const uint8_t* old, const uint8_t* now, size_t n) {
    gathered_ += "P " + std::to_string(offset) + " ";
    appendHex(gathered_, std::string_view(reinterpret_cast<const char*>(old), n));
    gathered_ += " ";
    appendHex(gathered_, std::string_view(reinterpret_cast<const char*>(now), n));
    gathered_ += "\n";
}

void Journal::noteGrowth(uint64_t size) {
    // Growth outside an open change is not recorded.
    if (changeOpen_) gathered_ += "E " + std::to_string(size) + "\n";
}

std::vector<Journal::Orphan> Journal::orphans(const std::string& folder,
                                              const std::string& tablePath) {
    std::vector<Orphan> found;
    const std::string prefix = "zv-" + tableTag(tablePath) + "-";
    std::error_code ec;
    // A directory error ends the scan quietly and returns what was found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The file must start with this table's tag and end in ".jnl"; journals of other tables in
        // the same folder are passed over.
        if (name.rfind(prefix, 0) != 0 || it->path().extension() != ".jnl") continue;
        auto file = platform::File::open(it->path().string(), platform::Access::ReadWrite,
                                         platform::Share::Exclusive);
        if (!file) continue;  // its writer is alive (or another process is recovering it)
        found.push_back({it->path().string(), std::move(file)});
    }
    return found;
}

JournalContents Journal::read(platform::File& file) {
    JournalContents j;
    std::string text;
    // A failed read leaves the text empty, so nothing is pending.
    if (auto size = file.size()) {
        text.resize(*size);
        long long got = file.readAt(0, text.data(), text.size());
        text.resize(got < 0 ? 0 : static_cast<size_t>(got));
    }
    // Grows the record's per-tag vector so that index `tag` exists.
    auto seen = [&](uint32_t recno, size_t tag) -> std::set<std::string>& {
        auto& tags = j.pending[recno];
        if (tags.size() <= tag) tags.resize(tag + 1);
        return tags[tag];
    };
    size_t start = 0;
    // Only text ending in '\n' is parsed; a last line cut short by the crash is never looked at.
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::istringstream in(text.substr(start, nl - start));
        std::string kind;
        in >> kind;
        if (kind == "T") {
            std::getline(in >> std::ws, j.tablePath);
        } else if (kind == "A") {
            uint32_t recno = 0;
            if (in >> recno) j.pending[recno];
        } else if (kind == "C") {
            JournalContents::OpenChange c;
            // A malformed "C" line is skipped whole and leaves any earlier open change in place.
            if (!(in >> c.recno >> c.counter >> c.indexSize)) continue;
            j.pending[c.recno];
            std::string tok;
            // `t` also counts "=" tokens, so it stays equal to the tag's position. A token without
            // a slash ends the scan. Keys with bad hex are left out.
            for (size_t t = 0; in >> tok; ++t) {
                if (tok == "=") continue;
                size_t slash = tok.find('/');
                if (slash == std::string::npos) break;
                for (std::string_view part : {std::string_view(tok).substr(0, slash),
                                              std::string_view(tok).substr(slash + 1)}) {
                    if (part == "-") continue;
                    if (auto key = unhex(part)) seen(c.recno, t).insert(*key);
                }
            }
            // A later "C" line replaces the earlier open change together with its images.
            j.open = std::move(c);
        } else if (kind == "P") {
            uint64_t offset = 0;
            std::string bytes, after;
            // "P" lines before any "C" line are ignored. The new bytes are optional, for older
            // journals.
            if (!(in >> offset >> bytes) || !j.open) continue;
            auto b = unhex(bytes);
            if (!b) continue;
            JournalContents::Image image{offset, std::move(*b), std::nullopt};
            if (in >> after) {
                image.now = unhex(after);
                if (!image.now || image.now->size() != image.old.size()) continue;
            }
            j.open->images.push_back(std::move(image));
        } else if (kind == "E") {
            uint64_t size = 0;
            // Keeps the largest size named, whatever the order of the "E" lines.
            if ((in >> size) && j.open) j.open->grownTo = std::max(j.open->grownTo, size);
        } else if (kind == "D") {
            uint32_t recno = 0;
            if (!(in >> recno)) continue;
            // Ends the record's pending state and also closes the open change if it belongs to the
            // same record.
            j.pending.erase(recno);
            if (j.open && j.open->recno == recno) j.open.reset();
        }
    }
    return j;
}

}  // namespace zv::engine
