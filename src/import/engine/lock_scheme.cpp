/*
 * Maps each lock scheme to the byte offsets that are locked for a table's header, its records, the
 * whole file and its index. chooseLockScheme picks the kind: FoxPro when asked for, else ANSI or
 * Clipper by the table's mark byte. LockScheme turns a kind and the table's layout into ByteRange
 * values, and IndexLock takes the ranges from indexWrite() and indexRead().
 */
#include "import/engine/lock_scheme.h"

namespace zv::engine {

namespace {
constexpr uint64_t kClipperBase = 1000000000ull;
constexpr uint64_t kAnsiBase = 0x80000000ull;
constexpr uint64_t kAnsiFileLength = 0x7FFFFFFFull;
constexpr uint64_t kFoxBase = 0x7FFFFFFEull;
constexpr uint64_t kFoxFileLength = 0x07FFFFFFull;
constexpr uint64_t kFoxPlainBase = 0x40000000ull;
constexpr uint64_t kFoxPlainFileLength = 0x3FFFFFFDull;
constexpr uint64_t kHyperGate = 0xFFFEFFFFull;
constexpr uint64_t kHyperPool = 0xFFFF0000ull;
constexpr uint64_t kHyperPoolSize = 0x10000ull;
}  // namespace

// Mark 0x00 follows `ansiMode`, the listed marks count as ANSI, and any other mark does not.
bool tableIsAnsi(uint8_t mark, bool ansiMode) {
    switch (mark) {
        case 0x00:
            return ansiMode;
        case 0x03:
        case 0xC8:
        case 0xC9:
        case 0xCA:
        case 0xCB:
            return true;
        default:
            return false;
    }
}

LockSchemeKind chooseLockScheme(uint8_t mark, bool ansiMode, bool foxProLocks) {
    if (foxProLocks) return LockSchemeKind::FoxPro;
    return tableIsAnsi(mark, ansiMode) ? LockSchemeKind::Ansi : LockSchemeKind::Clipper;
}

LockScheme::LockScheme(LockSchemeKind kind, bool structuralIndex, uint16_t headerLength,
                       uint16_t recordLength)
    : kind_(kind),
      vfpRecordOffsets_(kind == LockSchemeKind::FoxPro && !structuralIndex),
      headerLength_(headerLength),
      recordLength_(recordLength) {}

ByteRange LockScheme::header() const {
    switch (kind_) {
        case LockSchemeKind::Clipper:
            return {kClipperBase, 1};
        case LockSchemeKind::Ansi:
            return {kAnsiBase, 1};
        case LockSchemeKind::FoxPro:
            return {vfpRecordOffsets_ ? kFoxPlainBase : kFoxBase, 1};
    }
    return {};
}

ByteRange LockScheme::record(uint32_t recno) const {
    switch (kind_) {
        case LockSchemeKind::Clipper:
            return {kClipperBase + recno, 1};
        case LockSchemeKind::Ansi:
            return {kAnsiBase + recno, 1};
        case LockSchemeKind::FoxPro:
            if (vfpRecordOffsets_)
                return {kFoxPlainBase + headerLength_ + uint64_t(recno - 1) * recordLength_, 1};
            return {kFoxBase - recno, 1};
    }
    return {};
}

ByteRange LockScheme::file() const {
    switch (kind_) {
        case LockSchemeKind::Clipper:
            // Each file range starts one past its header byte.
            return {kClipperBase + 1, kClipperBase};
        case LockSchemeKind::Ansi:
            return {kAnsiBase + 1, kAnsiFileLength};
        case LockSchemeKind::FoxPro:
            if (vfpRecordOffsets_) return {kFoxPlainBase + 1, kFoxPlainFileLength};
            return {kFoxBase - kFoxFileLength, kFoxFileLength};
    }
    return {};
}

ByteRange LockScheme::indexWrite() const {
    // The gate byte lies directly before the pool, since kHyperGate + 1 == kHyperPool, so one
    // range of pool size + 1 covers both.
    if (hyperLock()) return {kHyperGate, kHyperPoolSize + 1};
    return {kFoxBase, 1};
}

ByteRange LockScheme::indexRead(uint32_t slot) const {
    // The slot modulo the pool size picks one pool byte, so slot 0x12345 locks kHyperPool +
    // 0x2345. Without hyper-locking, readers and writers share a single byte.
    if (hyperLock()) return {kHyperPool + slot % kHyperPoolSize, 1};
    return {kFoxBase, 1};
}

}  // namespace zv::engine
