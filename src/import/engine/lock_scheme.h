#pragma once
// Where the table engine puts its byte-range locks: the one place that knows the offsets.
//
// Locks sit on bytes far beyond the data, so readers are never blocked. Every lock is
// exclusive, 1 byte for a record, except the shared pool byte a hyper-lock reader takes.
//
// DBF (record r, 1-based):
//   scheme    header/append lock   record lock           file lock
//   Clipper   1000000000           1000000000 + r        1000000001, length 1000000000
//   Ansi    0x80000000           0x80000000 + r        0x80000001, length 0x7FFFFFFF
//   FoxPro    0x7FFFFFFE           0x7FFFFFFE - r        0x77FFFFFF, length 0x07FFFFFF
//   (FoxPro, table without a structural index: header 0x40000000, record
//    0x40000000 + headerLength + (r-1) * recordLength, file 0x40000001 length 0x3FFFFFFD)
// The file-lock range covers every record byte, so a file lock and any record lock conflict;
// the header byte lies outside it.
//
// CDX:
//   hyper-lock (Clipper, Ansi): writer = gate 0xFFFEFFFF plus pool 0xFFFF0000..0xFFFFFFFF in
//     one exclusive range of 0x10001 bytes; reader = one pool byte, shared
//   FoxPro: one byte 0x7FFFFFFE, shared for readers, exclusive for writers
//
// Which scheme: OEM tables (code page mark 0 with ANSI mode off, or an OEM mark) use Clipper,
// ANSI tables (marks 0x03, 0xC8..0xCB, or mark 0 with ANSI mode on) Ansi; FoxPro only when
// the workspace asks for it.
#include <cstdint>

namespace zv::engine {

struct ByteRange {
    uint64_t offset = 0;
    uint64_t length = 0;
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

enum class LockSchemeKind { Clipper, Ansi, FoxPro };

// Whether a table's text is ANSI: by its code page mark, and by the run-time's ANSI mode for
// mark 0.
bool tableIsAnsi(uint8_t codePageMark, bool ansiMode);
LockSchemeKind chooseLockScheme(uint8_t codePageMark, bool ansiMode, bool foxProLocks);

class LockScheme {
  public:
    LockScheme(LockSchemeKind kind, bool structuralIndex, uint16_t headerLength,
               uint16_t recordLength);

    LockSchemeKind kind() const { return kind_; }
    ByteRange header() const;
    ByteRange record(uint32_t recno) const;
    ByteRange file() const;

    bool hyperLock() const { return kind_ != LockSchemeKind::FoxPro; }
    ByteRange indexWrite() const;
    // The range a reader locks (shared); `slot` picks a pool byte for the hyper-lock.
    ByteRange indexRead(uint32_t slot) const;

  private:
    LockSchemeKind kind_;
    bool vfpRecordOffsets_;
    uint16_t headerLength_;
    uint16_t recordLength_;
};

}  // namespace zv::engine
