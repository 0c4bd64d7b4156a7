// CdxIndex: the tag bag (file header + tag directory), tag headers, and the public operations in
// tag order over the stored-ascending trees.
#include "import/engine/cdx_index.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "import/engine/cdx_check.h"
#include "import/engine/cdx_header.h"
#include "import/engine/cdx_pager.h"
#include "import/engine/cdx_tree.h"
#include "import/engine/coding.h"
#include "runtime/runtime_error.h"

namespace zv::engine {

using namespace cdx;

namespace {

constexpr const char* kSubsystem = "DBFCDX";

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// writeRefusal passes upper-cased names to this list. A stored name that is not listed is not
// treated as a collation.
bool isKnownVfpCollation(const std::string& name) {
    static const char* const names[] = {
        "ARABIC",  "CZECH",    "DUTCH",  "GENERAL", "GERMAN", "GREEK",   "HEBREW", "HUNGARY",
        "ICELAND", "JAPANESE", "KOREAN", "MACHINE", "NORDAN", "PINYIN",  "POLISH", "RUSSIAN",
        "SLOVAK",  "SPANISH",  "STROKE", "SWEFIN",  "THAI",   "TURKISH", "UNIQWT"};
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char* n) { return name == n; });
}

// Character keys may have any length from 1 to 240, numeric and date keys exactly 8 bytes, and
// logical keys exactly 1. Any other type letter never fits.
bool keyTypeFits(char type, uint16_t keyLength) {
    switch (type) {
        case 'C':
            return keyLength >= 1 && keyLength <= kMaxKeyLength;
        case 'N':
        case 'D':
            return keyLength == 8;
        case 'L':
            return keyLength == 1;
        default:
            return false;
    }
}

// The file does not store the key type. Stored leaf bytes settle it when a stored suffix ends
// in a blank (a character writer would have trailed it: binary) or in a zero byte (a binary
// writer would have trailed it: character); otherwise control bytes mean binary.
char inferKeyType(Pager& pager, Tree& tree, uint16_t keyLength) {
    // Only 8-byte and 1-byte keys can be other than character, so other lengths need no page
    // reads.
    if (keyLength != 8 && keyLength != 1) return 'C';
    // The predicate is never true, so the search descends along the left edge of the tree to the
    // leftmost leaf.
    Pos leftmost = tree.search([](const Entry&) { return false; });
    std::array<uint8_t, kPageSize> page;
    pager.readBytes(leftmost.page, page.data(), page.size());
    std::vector<RawLeafEntry> raw;
    std::string why;
    bool binary = false, character = false, lowByte = false, allLogic = true;
    bool any = false;
    // Flags are gathered only when the page is a leaf whose raw entries decode. Otherwise nothing
    // is set, and the result is 'C' unless the root's interior keys contain control bytes.
    if ((coding::getLe16(page.data()) & kAttrLeaf) && decodeRawLeaf(page, keyLength, raw, why)) {
        for (const RawLeafEntry& r : raw) {
            any = true;
            if (!r.stored.empty()) {
                binary |= r.stored.back() == ' ';
                character |= r.stored.back() == '\0';
            }
            for (char c : r.stored) lowByte |= static_cast<unsigned char>(c) < 0x20;
            // A 1-byte logical key has no trail: it either shares its one byte with the previous
            // key (dup 1) or stores exactly T or F. Every entry must pass for the key to count as
            // logical.
            bool logic = r.trail == 0 && (r.dup == 1 || r.stored == "T" || r.stored == "F");
            allLogic &= logic;
        }
    }
    // Interior entries hold full keys, so control bytes in the root's keys also count toward
    // binary.
    auto root = pager.node(tree.root(), tree.format());
    if (!root->isLeaf())
        for (const Entry& e : root->entries)
            for (char c : e.key) lowByte |= static_cast<unsigned char>(c) < 0x20;
    // An empty leftmost leaf leaves `any` false, so an empty 1-byte tag is taken as character.
    if (keyLength == 1) return any && allLogic ? 'L' : 'C';
    // A suffix that ends in a blank outweighs one that ends in a zero byte. Control bytes decide
    // only when neither kind of suffix was seen.
    if (binary) return 'N';
    if (character) return 'C';
    return lowByte ? 'N' : 'C';
}

// The trail byte comes from the key type, so how leaf keys are rebuilt depends on the type chosen.
KeyFormat formatOf(const TagInfo& t) {
    return KeyFormat{t.keyLength, coding::trailByte(t.keyType)};
}

}  // namespace

// Every public operation passes its name to the pager for error reports, and lets the pager trim
// its cache before work begins. Nothing happens when the scope ends.
class CdxIndex::OpScope {
  public:
    OpScope(CdxIndex& index, const char* op) {
        index.pager_->setOperation(op);
        index.pager_->trim();
    }
};

CdxIndex::CdxIndex(platform::File& file, std::string fileName)
    : pager_(std::make_unique<Pager>(file, std::move(fileName))) {}

CdxIndex::~CdxIndex() = default;

std::unique_ptr<CdxIndex> CdxIndex::open(platform::File& file, std::string fileNameForErrors) {
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<CdxIndex> index(new CdxIndex(file, std::move(fileNameForErrors)));
    OpScope op(*index, "CDXOPEN");
    index->load();
    return index;
}

std::unique_ptr<CdxIndex> CdxIndex::create(platform::File& file, std::string fileNameForErrors) {
    {
        Pager pager(file, fileNameForErrors);
        pager.setOperation("CDXCREATE");
        if (!file.truncate(0))
            rt::raise(rt::GenCode::Create, kSubsystem, "CDXCREATE", "Create error",
                      fileNameForErrors, static_cast<uint32_t>(file.lastError()));
        TagHeader h;
        // The directory's root leaf sits directly after the 1024-byte file header.
        h.root = kHeaderSize;
        h.keyLength = kDirectoryKeyLength;
        auto bytes = h.build(/*directory=*/true);
        pager.writeBytes(0, bytes.data(), bytes.size());
        Node dir;
        dir.offset = kHeaderSize;
        // An empty directory is a single node that is both root and leaf.
        dir.attr = kAttrRoot | kAttrLeaf;
        pager.writeNode(dir, KeyFormat{kDirectoryKeyLength, ' '});
    }
    return open(file, std::move(fileNameForErrors));
}

void CdxIndex::load() {
    std::string why;
    TagHeader fh;
    auto bytes = pager_->readHeader(0);
    if (!fh.parse(bytes, why)) pager_->corrupt("file header: " + why);
    // Other header and page lengths are checked only in files that carry the RCHB mark. Without
    // the mark, those two words are ignored.
    if (std::memcmp(bytes.data() + kHdrExtSignature, "RCHB", 4) == 0 &&
        (coding::getLe16(bytes.data() + kHdrExtHeaderLen) != kHeaderSize ||
         coding::getLe16(bytes.data() + kHdrExtPageLen) != kPageSize))
        rt::raise(rt::GenCode::Unsupported, kSubsystem, "CDXOPEN",
                  "Index pages larger than 512 bytes are not supported", pager_->fileName());
    // The stored counter becomes the baseline that lockTaken compares against.
    counter_ = coding::getLe32(bytes.data() + kHdrCounter);
    // The file header is read as a tag header whose tree is the directory, with blank-trailed name
    // keys.
    directory_ = std::make_unique<Tree>(*pager_, 0, KeyFormat{fh.keyLength, ' '});

    std::vector<std::pair<std::string, uint32_t>> entries;
    Pos pos;
    // Walks the directory forward in stored name order and collects each tag's name and header
    // offset.
    for (bool ok = directory_->first(pos); ok; ok = directory_->step(pos, true)) {
        Entry e = directory_->entryAt(pos);
        std::string name = e.key;
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
        entries.emplace_back(std::move(name), e.recno);
    }
    // Sorting by header offset gives bag order. addTag places each new header at the end of the
    // file, so bag order matches creation order.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });

    tags_.clear();
    trees_.clear();
    for (const auto& [name, offset] : entries) {
        // A header offset below 1024 would lie inside the file header.
        if (offset < kHeaderSize)
            pager_->corrupt("tag " + name + " header lies inside the file header");
        TagHeader th;
        if (!th.parse(pager_->readHeader(offset), why))
            pager_->corrupt("tag " + name + " header: " + why);
        TagInfo t;
        t.name = name;
        t.keyExpr = th.keyExpr;
        t.forExpr = th.forExpr;
        t.keyLength = th.keyLength;
        t.unique = (th.options & kOptUnique) != 0;
        t.descending = th.descending;
        t.collation = th.collation;
        t.options = th.options;
        t.headerOffset = offset;
        // The tree starts with a blank trail, because the key type that chooses the trail is not
        // yet known.
        auto tree = std::make_unique<Tree>(*pager_, offset, KeyFormat{th.keyLength, ' '});
        try {
            // The inferred type leaves keyTypeConfirmed false, so writeRefusal refuses writes
            // until setKeyType confirms a type.
            t.keyType = inferKeyType(*pager_, *tree, th.keyLength);
        } catch (const rt::RuntimeError& e) {
            // A damaged tree surfaces when the tag is used or checked; the other tags of the
            // file stay usable.
            if (e.record().genCode != rt::GenCode::Corruption) throw;
            // Only a Corruption error falls back to character keys; any other error aborts the
            // open.
            t.keyType = 'C';
        }
        tree->setFormat(formatOf(t));
        tags_.push_back(std::move(t));
        trees_.push_back(std::move(tree));
    }
    // Pages cached during inference were decoded with a blank trail. Dropping them makes later
    // reads decode with each tag's own format.
    pager_->drop();  // inference decoded leaves with a provisional trail byte
}

int CdxIndex::findTag(std::string_view name) const {
    // Both sides are upper-cased, so a stored name in any case matches.
    const std::string want = upper(name);
    for (size_t i = 0; i < tags_.size(); ++i)
        if (upper(tags_[i].name) == want) return static_cast<int>(i);
    return -1;
}

std::optional<std::string> CdxIndex::writeRefusal(int tag) const {
    if (tag < 0 || static_cast<size_t>(tag) >= tags_.size()) return "no such tag";
    const TagInfo& t = tags_[tag];
    char hex[8];
    // Any bit outside unique, FOR, compact and compound refuses writes. This includes the
    // directory bit and the bits 02, 04 and 10.
    if (t.options & ~kOptKnownTag) {
        std::snprintf(hex, sizeof hex, "%02X", t.options);
        return "tag " + t.name + " has option bits we do not maintain (0x" + hex + ")";
    }
    if ((t.options & (kOptCompact | kOptCompound)) != (kOptCompact | kOptCompound))
        return "tag " + t.name + " is not a compact compound tag";
    // An empty or unlisted collation name passes. Only a listed name other than MACHINE refuses
    // writes.
    const std::string coll = upper(t.collation);
    if (isKnownVfpCollation(coll) && coll != "MACHINE")
        return "tag " + t.name + " uses collation " + coll + ", not byte order";
    if (!t.keyTypeConfirmed) return "tag " + t.name + " has no confirmed key type";
    return std::nullopt;
}

void CdxIndex::setKeyType(int tag, char keyType) {
    OpScope op(*this, "CDXKEYTYPE");
    // Called only for its NoOrder raise on a bad tag number, before tags_ is indexed.
    tree(tag, "CDXKEYTYPE");
    TagInfo& t = tags_[tag];
    if (!keyTypeFits(keyType, t.keyLength))
        rt::raise(rt::GenCode::DataType, kSubsystem, "CDXKEYTYPE",
                  std::string("Key type ") + keyType + " does not fit tag " + t.name +
                      " of key length " + std::to_string(t.keyLength),
                  pager_->fileName());
    t.keyType = keyType;
    t.keyTypeConfirmed = true;
    // The new type can change the trail byte, so the tree gets the new format, and pages decoded
    // under the old one are dropped.
    trees_[tag]->setFormat(formatOf(t));
    pager_->drop();
}

Tree& CdxIndex::tree(int tag, const char* op) {
    if (tag < 0 || static_cast<size_t>(tag) >= trees_.size())
        rt::raise(rt::GenCode::NoOrder, kSubsystem, op, "No such index tag", pager_->fileName());
    return *trees_[tag];
}

void CdxIndex::refuseWrite(int tag, const char* op) const {
    if (auto why = writeRefusal(tag))
        rt::raise(rt::GenCode::Unsupported, kSubsystem, op, "Index not writable: " + *why,
                  pager_->fileName());
}

int CdxIndex::addTag(const NewTag& def, std::vector<std::pair<std::string, uint32_t>> keys) {
    const char* opName = "CDXADDTAG";
    OpScope op(*this, opName);
    auto refuse = [&](const std::string& why) {
        rt::raise(rt::GenCode::Arg, kSubsystem, opName, why, pager_->fileName());
    };
    // The name is upper-cased first, so the length, character and duplicate checks all apply to
    // the stored form.
    const std::string name = upper(def.name);
    if (name.empty() || name.size() > kMaxTagNameLength)
        refuse("Tag name must have 1 to 10 characters");
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            refuse("Tag name " + name + " is not a name");
    if (findTag(name) >= 0) refuse("Tag " + name + " already exists");
    if (!keyTypeFits(def.keyType, def.keyLength)) refuse("Key type and key length do not agree");
    // The pool holds both texts and their two NULs, so together they may have at most 510
    // characters, and the key text must not be empty.
    if (def.keyExpr.empty() || def.keyExpr.size() + def.forExpr.size() + 2 > kPoolSize)
        refuse("Key and FOR expressions must have 1 to 510 characters together");

    std::vector<Entry> entries;
    entries.reserve(keys.size());
    for (auto& [key, recno] : keys) {
        if (key.size() != def.keyLength)
            refuse("Key of record " + std::to_string(recno) + " has the wrong length");
        entries.push_back(Entry{std::move(key), recno, 0});
    }
    // Sorts into the stored ascending (key bytes, recno) order that Tree::build takes.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return compareEntry(a.key, a.recno, b.key, b.recno) < 0;
    });
    // Adjacent equal entries collapse after the sort. A unique tag keeps only the lowest recno of
    // each key; otherwise only exact (key, recno) repeats go. For example, unique keys A/5, A/3,
    // B/1 sort to A/3, A/5, B/1, and A/3 and B/1 are kept.
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [&](const Entry& a, const Entry& b) {
                                  return a.key == b.key && (def.unique || a.recno == b.recno);
                              }),
                  entries.end());

    TagInfo t;
    t.name = name;
    t.keyExpr = def.keyExpr;
    t.forExpr = def.forExpr;
    t.keyLength = def.keyLength;
    t.unique = def.unique;
    t.descending = def.descending;
    t.keyType = def.keyType;
    t.keyTypeConfirmed = true;
    t.options = static_cast<uint8_t>(kOptCompact | kOptCompound | (def.unique ? kOptUnique : 0) |
                                     (def.forExpr.empty() ? 0 : kOptFor));
    // Header first, then the tree, then the header's root, then the directory entry: until the
    // directory names the tag, nothing reaches the new pages.
    t.headerOffset = pager_->allocate(kHeaderSize);
    const KeyFormat fmt = formatOf(t);
    TagHeader h;
    h.root = Tree::build(*pager_, fmt, entries);
    h.keyLength = t.keyLength;
    h.options = t.options;
    h.descending = t.descending;
    h.keyExpr = t.keyExpr;
    h.forExpr = t.forExpr;
    auto bytes = h.build(/*directory=*/false);
    pager_->writeBytes(t.headerOffset, bytes.data(), bytes.size());
    // The name key is blank padded to the directory key length, and its record number is the
    // header offset. The insert passes false, so the directory's unique rule is not applied; a
    // duplicate name was already refused above.
    directory_->insert(coding::charKey(name, directory_->format().keyLength), t.headerOffset,
                       false);

    tags_.push_back(std::move(t));
    // The new Tree is given the offset of the header just written, whose root is the built tree.
    trees_.push_back(std::make_unique<Tree>(*pager_, tags_.back().headerOffset, fmt));
    return static_cast<int>(tags_.size() - 1);
}

// ---- positioning in tag order ----

CdxCursor CdxIndex::toCursor(int tag, uint32_t page, uint32_t slot) {
    // The cursor copies the entry's key and recno, so it can be found again once the epoch moves.
    Entry e = trees_[tag]->entryAt(Pos{page, slot});
    CdxCursor c;
    c.valid = true;
    c.key = std::move(e.key);
    c.recno = e.recno;
    c.tag = tag;
    c.page = page;
    c.slot = slot;
    // Any later change to the pages makes page and slot stale; moveCursor detects this by
    // comparing epochs.
    c.epoch = pager_->epoch();
    return c;
}

std::optional<uint32_t> CdxIndex::seek(int tag, std::string_view key) {
    CdxCursor c = find(tag, key);
    if (!c.valid) return std::nullopt;
    return c.recno;
}

CdxCursor CdxIndex::find(int tag, std::string_view key) {
    OpScope op(*this, "CDXSEEK");
    Tree& t = tree(tag, "CDXSEEK");
    // A shorter key is a prefix seek: only the first n bytes of each stored key are compared.
    if (key.size() > tags_[tag].keyLength)
        rt::raise(rt::GenCode::Arg, kSubsystem, "CDXSEEK", "Seek key is longer than the key",
                  pager_->fileName());
    const size_t n = key.size();
    Pos p;
    bool ok;
    if (!tags_[tag].descending) {
        // Ascending order finds the first entry whose prefix is not below the key. settle reports
        // whether that position stands on an entry.
        p = t.search([&](const Entry& e) { return e.key.compare(0, n, key) < 0; });
        ok = t.settle(p);
    } else {  // the first in tag order is the last stored entry with the key
        // Descending order goes past every entry whose prefix is at most the key, then steps back
        // onto the last of them, which is first in tag order.
        p = t.search([&](const Entry& e) { return e.key.compare(0, n, key) <= 0; });
        ok = t.step(p, false);
    }
    // The seek fails when there is no entry, or when the entry found has another prefix; for
    // example, seeking "AB" that lands on "AC…" fails.
    if (!ok || t.entryAt(p).key.compare(0, n, key) != 0) return CdxCursor{};
    return toCursor(tag, p.page, p.slot);
}

CdxCursor CdxIndex::first(int tag) {
    OpScope op(*this, "CDXGOTOP");
    Tree& t = tree(tag, "CDXGOTOP");
    Pos p;
    // A descending tag's first entry in tag order is the last stored entry.
    if (!(tags_[tag].descending ? t.last(p) : t.first(p))) return CdxCursor{};
    return toCursor(tag, p.page, p.slot);
}

CdxCursor CdxIndex::last(int tag) {
    OpScope op(*this, "CDXGOBOTTOM");
    Tree& t = tree(tag, "CDXGOBOTTOM");
    Pos p;
    if (!(tags_[tag].descending ? t.first(p) : t.last(p))) return CdxCursor{};
    return toCursor(tag, p.page, p.slot);
}

CdxCursor CdxIndex::lowerBound(int tag, std::string_view key, uint32_t recno) {
    OpScope op(*this, "CDXSEEK");
    Tree& t = tree(tag, "CDXSEEK");
    Pos p = t.lowerBound(key, recno);
    Pos q = p;
    bool ok = t.settle(q);
    // An exact (key, recno) match is returned in either order.
    if (ok && t.entryAt(q).key == key && t.entryAt(q).recno == recno)
        return toCursor(tag, q.page, q.slot);
    // Otherwise p marks where the pair would go. Descending order steps back to the stored entry
    // before it, which follows in tag order; ascending order takes the settled entry at that
    // place.
    if (tags_[tag].descending)
        ok = t.step(p, false);
    else
        p = q;
    return ok ? toCursor(tag, p.page, p.slot) : CdxCursor{};
}

namespace {
// Moves one stored entry forward or back. When the epoch is stale, the position is rebuilt from
// the cursor's (key, recno). Stepping back from that lower bound gives the entry before it,
// whether or not the cursor's own entry survived.
bool moveCursor(Tree& t, CdxCursor& c, bool storedForward, uint64_t epoch) {
    Pos p{c.page, c.slot};
    if (c.epoch != epoch) {
        // Pages changed since the cursor was taken: find its entry (or where it was) again.
        p = t.lowerBound(c.key, c.recno);
        if (!storedForward)
            return t.step(p, false) ? (c.page = p.page, c.slot = p.slot, true) : false;
        Pos q = p;
        if (!t.settle(q)) return false;
        Entry e = t.entryAt(q);
        // Going forward, the entry now at the vanished entry's place is already the next one, so
        // no step is taken.
        if (e.key != c.key || e.recno != c.recno) {  // the cursor's entry is gone
            c.page = q.page;
            c.slot = q.slot;
            return true;
        }
        p = q;
    }
    if (!t.step(p, storedForward)) return false;
    c.page = p.page;
    c.slot = p.slot;
    return true;
}
}  // namespace

bool CdxIndex::next(CdxCursor& cursor) {
    OpScope op(*this, "CDXSKIP");
    if (!cursor.valid) return false;
    Tree& t = tree(cursor.tag, "CDXSKIP");
    t.recheck(cursor.page);
    // For a descending tag, next steps backward in storage; prev below does the opposite.
    if (!moveCursor(t, cursor, !tags_[cursor.tag].descending, pager_->epoch())) {
        cursor.valid = false;
        return false;
    }
    // Reloads the key and recno at the new position and stamps the current epoch.
    cursor = toCursor(cursor.tag, cursor.page, cursor.slot);
    return true;
}

bool CdxIndex::prev(CdxCursor& cursor) {
    OpScope op(*this, "CDXSKIP");
    if (!cursor.valid) return false;
    Tree& t = tree(cursor.tag, "CDXSKIP");
    t.recheck(cursor.page);
    if (!moveCursor(t, cursor, tags_[cursor.tag].descending, pager_->epoch())) {
        cursor.valid = false;
        return false;
    }
    cursor = toCursor(cursor.tag, cursor.page, cursor.slot);
    return true;
}

// ---- changes ----

bool CdxIndex::insert(int tag, std::string_view key, uint32_t recno) {
    OpScope op(*this, "CDXINSERT");
    Tree& t = tree(tag, "CDXINSERT");
    // The tag number is checked first, then writability, then the key length. Any failure raises
    // before the tree is touched.
    refuseWrite(tag, "CDXINSERT");
    if (key.size() != tags_[tag].keyLength)
        rt::raise(rt::GenCode::Arg, kSubsystem, "CDXINSERT", "Key has the wrong length",
                  pager_->fileName());
    // Passing the tag's unique flag makes the tree reject a key already present under any record.
    return t.insert(key, recno, tags_[tag].unique);
}

bool CdxIndex::remove(int tag, std::string_view key, uint32_t recno) {
    OpScope op(*this, "CDXREMOVE");
    Tree& t = tree(tag, "CDXREMOVE");
    refuseWrite(tag, "CDXREMOVE");
    if (key.size() != tags_[tag].keyLength)
        rt::raise(rt::GenCode::Arg, kSubsystem, "CDXREMOVE", "Key has the wrong length",
                  pager_->fileName());
    return t.remove(key, recno);
}

void CdxIndex::dropCache() {
    pager_->drop();
}

void CdxIndex::setPageJournal(cdx::PageJournal* journal) {
    pager_->setJournal(journal);
}

void CdxIndex::holdWrites() {
    pager_->hold();
}

void CdxIndex::releaseWrites() {
    OpScope op(*this, "CDXWRITE");
    pager_->release();
}

uint64_t CdxIndex::fileSize() {
    OpScope op(*this, "CDXSIZE");
    return pager_->fileSize();
}

uint32_t CdxIndex::changeCounter() {
    OpScope op(*this, "CDXCOUNTER");
    uint8_t b[4];
    pager_->readBytes(kHdrCounter, b, sizeof b);
    // The value read from the file becomes the new baseline in counter_.
    counter_ = coding::getLe32(b);
    return counter_;
}

void CdxIndex::lockTaken(bool forWrite) {
    pager_->lockTaken();
    // The baseline is saved first because changeCounter overwrites counter_.
    const uint32_t before = counter_;
    // The cache is dropped when the counter moved, when a writer finds the file size changed, or
    // when the pager's unannounced() is true.
    if (changeCounter() != before || (forWrite && !pager_->sizeUnchanged()) ||
        pager_->unannounced())
        pager_->drop();
}

void CdxIndex::bumpChangeCounter() {
    OpScope op(*this, "CDXCOUNTER");
    // Engines disagree on the counter's byte order but only test it for inequality. No
    // before-image: recovery puts pages back only while the counter is unmoved.
    uint8_t b[4];
    // Written little-endian from the known counter, not re-read from the file.
    coding::putLe32(b, counter_ + 1);
    // Passing imaged false keeps a before-image of this write out of the journal.
    pager_->writeBytes(kHdrCounter, b, sizeof b, /*imaged=*/false);
    ++counter_;
}

uint64_t CdxIndex::keyCount(int tag) {
    OpScope op(*this, "CDXKEYCOUNT");
    return tree(tag, "CDXKEYCOUNT").count();
}

CdxCheckResult CdxIndex::check(int tag) {
    OpScope op(*this, "CDXCHECK");
    Tree& t = tree(tag, "CDXCHECK");
    return checkTree(*pager_, t, tags_[tag].unique);
}

std::unique_ptr<TreeCheck> CdxIndex::beginCheck(int tag) {
    // Only checks the tag number. No OpScope is used, since no page is read.
    tree(tag, "CDXCHECK");
    return std::make_unique<TreeCheck>(tags_[tag].unique);
}

bool CdxIndex::advanceCheck(int tag, TreeCheck& check, uint32_t pages) {
    OpScope op(*this, "CDXCHECK");
    return check.advance(*pager_, tree(tag, "CDXCHECK"), pages);
}

CdxCheckResult CdxIndex::checkDirectory() {
    OpScope op(*this, "CDXCHECK");
    // The directory is checked as unique, so a tag name may appear only once.
    return checkTree(*pager_, *directory_, /*unique=*/true);
}

bool CdxIndex::keysInByteOrder(int tag) {
    OpScope op(*this, "CDXCHECK");
    // Walks the stored entries and tests byte order, with ties broken by ascending record number.
    return storedInByteOrder(tree(tag, "CDXCHECK"));
}

}  // namespace zv::engine
