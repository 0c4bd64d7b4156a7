#pragma once
// DBF table header: the 32-byte header record, the field descriptors and the end of header.
//
// Format contract (all integers little-endian):
//
//   off  size  meaning
//     0     1  version: 0x03 plain, 0x83 DBT memo, 0xF5 FPT memo, 0x07/0x87 ANSI variants,
//              0x30/0x31/0x32 VFP (with a 263-byte backlink after the terminator)
//     1     3  last update: year byte (>= 100: 1900 + b, else a century window), month, day
//     4     4  record count (stale under sharing: the file size is the truth)
//     8     2  header length = offset of record 1
//    10     2  record length, deletion byte included
//    28     1  table flags: 0x01 structural index, 0x02 memo (VFP)
//    29     1  code page mark (0 = none; 0x03, 0xC8..0xCB = ANSI; other marks = OEM)
//    32  32*n  field descriptors, each: name[11] NUL-padded, type[1], displacement[4] (VFP only;
//              ignored: offsets are the running sum of lengths), length[1], decimals[1]
//              (high byte of the length for C fields outside VFP), flags[1] (VFP), rest kept
//     -     1  0x0D terminator, then 0x00 (or the VFP backlink); the header length stored at
//              offset 8 is authoritative
//
// Records follow: record n at headerLength + (n-1) * recordLength; byte 0 is ' ' live or '*'
// deleted; a 0x1A end-of-file byte normally follows the last record.
//
// Invariant of a parsed header: 1 + sum(field lengths) == recordLength and the descriptors fit
// below headerLength. Corrupt or unknown bytes are reported as errors, never asserted.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "import/engine/field_info.h"
#include "runtime/date.h"

namespace zv::engine {

inline constexpr size_t kDbfHeaderPrefix = 32;
inline constexpr size_t kDbfDescriptorSize = 32;
inline constexpr size_t kDbfBacklinkSize = 263;
inline constexpr uint8_t kDbfTerminator = 0x0D;
inline constexpr uint8_t kDbfEofByte = 0x1A;
inline constexpr uint8_t kDbfLive = ' ';
inline constexpr uint8_t kDbfDeleted = '*';
inline constexpr uint8_t kDbfFlagStructuralIndex = 0x01;
inline constexpr size_t kDbfMaxFields = 2046;  // (65535 - 32 - 2) / 32

struct DbfHeader {
    uint8_t version = 0x03;
    uint8_t updateYear = 0, updateMonth = 0, updateDay = 0;  // bytes 1..3 as stored
    uint32_t recordCount = 0;
    uint16_t headerLength = 0;
    uint16_t recordLength = 0;
    uint8_t flags = 0;
    uint8_t codePage = 0;
    std::vector<FieldInfo> fields;

    bool isVisualFoxPro() const { return version == 0x30 || version == 0x31 || version == 0x32; }
    // Record count implied by a file size (the shared-mode truth).
    uint32_t recordCountFromSize(uint64_t fileSize) const;
    uint64_t recordOffset(uint32_t recno) const {
        return headerLength + uint64_t(recno - 1) * recordLength;
    }
    // The field with that name (case-insensitive), or nullptr.
    const FieldInfo* field(std::string_view name) const;
    int fieldIndex(std::string_view name) const;  // 0-based, -1 when missing
};

// Whether the header's record count agrees with a file of `fileSize` bytes. A writer may be
// between its two writes of an append (record then header, or header then record), so the
// count may lag the complete records by one, or count one partly written record at the end;
// anything else means records were cut off or the header is damaged. Returns "" when it agrees,
// else what is wrong.
std::string dbfCountProblem(const DbfHeader& header, uint64_t fileSize);

// Whether we may read and whether we may write tables of a version byte.
bool dbfVersionReadable(uint8_t version);
bool dbfVersionWritable(uint8_t version);

// Parses the 32-byte prefix: version, date, counts, lengths, flags. On failure returns nullopt
// and a reason in *error.
std::optional<DbfHeader> parseDbfPrefix(std::span<const uint8_t> prefix, std::string* error);
// Completes `header` from the full header bytes (headerLength of them): the field descriptors.
bool parseDbfFields(std::span<const uint8_t> bytes, DbfHeader& header, std::string* error);

// Bytes 1..7 of the header (date and record count) as they are rewritten on commit.
std::vector<uint8_t> encodeDbfCountAndDate(uint32_t recordCount, rt::Date date);

// A complete new header for `fields` (names upper-cased, offsets assigned): version, code page
// mark and flags as given, last update `date`. On a bad field list returns empty and a reason.
std::vector<uint8_t> buildDbfHeader(uint8_t version, std::vector<FieldInfo>& fields,
                                    uint8_t codePage, uint8_t flags, rt::Date date,
                                    std::string* error);

}  // namespace zv::engine
