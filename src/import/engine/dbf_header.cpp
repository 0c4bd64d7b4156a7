/*
 * Reads, checks and writes DBF table headers. parseDbfPrefix decodes the fixed 32-byte prefix and
 * rejects unknown versions, encrypted tables and impossible lengths. parseDbfFields must come
 * after it, because it relies on the header and record lengths that parseDbfPrefix stores. It
 * walks the descriptors, giving each field a running offset after the deletion byte.
 * buildDbfHeader runs the reverse path: it validates and normalizes a field list in place and then
 * lays out the bytes, while encodeDbfCountAndDate yields the seven bytes written at offset 1.
 * Stored record counts are compared with the file size rather than trusted.
 */
#include "import/engine/dbf_header.h"

#include <algorithm>
#include <cstring>

#include "import/engine/coding.h"
#include "runtime/convert.h"

namespace zv::engine {

namespace {

// Letters, '0', '@' and '+' pass; the caller upper-cases the type byte first, so a lower-case type
// letter is accepted too.
bool validFieldType(char t) {
    return (t >= 'A' && t <= 'Z') || t == '0' || t == '@' || t == '+';
}

// The name ends at the first NUL or after 11 bytes, whichever comes first, and is then
// right-trimmed and upper-cased, so "name" padded with NULs and "NAME " both give "NAME".
std::string fieldName(const uint8_t* d) {
    size_t n = 0;
    while (n < 11 && d[n] != 0) ++n;
    return rt::upper(rt::trimRight(std::string_view(reinterpret_cast<const char*>(d), n)));
}

}  // namespace

uint32_t DbfHeader::recordCountFromSize(uint64_t fileSize) const {
    // A file no longer than its header, or a zero record length, gives 0 instead of a division by
    // zero.
    if (fileSize <= headerLength || recordLength == 0) return 0;
    // Any remainder is dropped. For example, a header of 97, records of 10 and a file of 128 bytes
    // give 31 / 10 = 3, and the leftover byte is the end-of-file mark.
    uint64_t n = (fileSize - headerLength) / recordLength;
    return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(n);
}

std::string dbfCountProblem(const DbfHeader& h, uint64_t fileSize) {
    if (h.recordLength == 0) return "the record length is 0";
    if (fileSize < h.headerLength)
        return "the file (" + std::to_string(fileSize) + " bytes) ends inside its header (" +
               std::to_string(h.headerLength) + " bytes)";
    const uint64_t body = fileSize - h.headerLength;
    const uint64_t complete = body / h.recordLength;
    const uint64_t rest = body % h.recordLength;  // 0, or 1 for the end-of-file byte
    const bool partial = rest > 1;
    // This guard keeps the unsigned subtraction from wrapping when the body holds no complete
    // record.
    const uint64_t low = complete == 0 ? 0 : complete - 1;
    const uint64_t high = complete + (partial ? 1 : 0);
    // Worked example with a header of 97 and records of 10: a file of 128 bytes has rest 1, so a
    // count of 2 or 3 agrees; a file of 135 bytes has rest 8, which is partial, so counts 2 to 4
    // agree.
    if (h.recordCount >= low && h.recordCount <= high) return {};
    return "the header counts " + std::to_string(h.recordCount) + " records, the file holds " +
           std::to_string(complete) + (partial ? " and part of one more" : "");
}

const FieldInfo* DbfHeader::field(std::string_view name) const {
    int i = fieldIndex(name);
    // The pointer points into fields and stays valid only while that vector is not reallocated.
    return i < 0 ? nullptr : &fields[static_cast<size_t>(i)];
}

int DbfHeader::fieldIndex(std::string_view name) const {
    // Called for every field access by name: plain ASCII names (all there are in practice) are
    // compared in place, without an upper-case copy.
    std::string_view wanted = name;
    while (!wanted.empty() && wanted.front() == ' ') wanted.remove_prefix(1);
    while (!wanted.empty() && wanted.back() == ' ') wanted.remove_suffix(1);
    // Blanks around the request are ignored. Stored names are compared as they are, so they must
    // already be upper case, as parseDbfFields and buildDbfHeader leave them.
    const bool ascii = std::all_of(wanted.begin(), wanted.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string upperCopy;
    if (!ascii) {
        upperCopy = rt::upper(wanted);
        // The view now refers to upperCopy, which lives until the function returns.
        wanted = upperCopy;
    }
    // Lengths are compared first. Only a-z is folded, byte by byte, because a non-ASCII request
    // has already been upper-cased as a whole.
    auto same = [&](const std::string& stored) {
        if (stored.size() != wanted.size()) return false;
        for (size_t i = 0; i < wanted.size(); ++i) {
            char c = wanted[i];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (c != stored[i]) return false;
        }
        return true;
    };
    for (size_t i = 0; i < fields.size(); ++i)
        if (same(fields[i].name)) return static_cast<int>(i);
    return -1;
}

// Any byte outside this list makes parseDbfPrefix fail, and dbfVersionWritable builds on this
// list.
bool dbfVersionReadable(uint8_t v) {
    switch (v) {
        case 0x03:
        case 0x07:
        case 0x83:
        case 0x87:
        case 0xF5:
        case 0x30:
        case 0x31:
        case 0x32:
            return true;
        default:
            return false;
    }
}

bool dbfVersionWritable(uint8_t v) {
    // 0x32 carries varchar fields and a hidden null-flag column we do not maintain.
    return dbfVersionReadable(v) && v != 0x32;
}

// The size check comes before any byte is read. error is written without a null check, so callers
// must pass one.
std::optional<DbfHeader> parseDbfPrefix(std::span<const uint8_t> p, std::string* error) {
    if (p.size() < kDbfHeaderPrefix) {
        *error = "file shorter than a DBF header";
        return std::nullopt;
    }
    DbfHeader h;
    h.version = p[0];
    if (!dbfVersionReadable(h.version)) {
        *error = "unsupported DBF version byte " + std::to_string(h.version);
        return std::nullopt;
    }
    h.updateYear = p[1];
    h.updateMonth = p[2];
    h.updateDay = p[3];
    h.recordCount = coding::getLe32(p.data() + 4);
    h.headerLength = coding::getLe16(p.data() + 8);
    h.recordLength = coding::getLe16(p.data() + 10);
    h.flags = p[28];
    h.codePage = p[29];
    // A nonzero byte 15 marks the table as encrypted, and the table is refused.
    if (p[15] != 0) {
        *error = "encrypted DBF table";
        return std::nullopt;
    }
    // The header must have room for the 32-byte prefix plus at least the terminator. Each record
    // needs at least its deletion byte.
    if (h.headerLength < kDbfHeaderPrefix + 1 || h.recordLength < 1) {
        *error = "DBF header or record length out of range";
        return std::nullopt;
    }
    return h;
}

// h must come from parseDbfPrefix, and bytes must cover its headerLength. On failure, h.fields may
// hold a partial list.
bool parseDbfFields(std::span<const uint8_t> bytes, DbfHeader& h, std::string* error) {
    if (bytes.size() < h.headerLength) {
        *error = "DBF header truncated";
        return false;
    }
    h.fields.clear();
    // Offsets start at 1 because byte 0 of every record is the deletion flag.
    uint32_t offset = 1;
    size_t pos = kDbfHeaderPrefix;
    bool terminated = false;
    while (pos < h.headerLength) {
        if (bytes[pos] == kDbfTerminator) {
            terminated = true;
            break;
        }
        // A descriptor that would cross headerLength ends the loop unterminated, and that is
        // reported below.
        if (pos + kDbfDescriptorSize > h.headerLength) break;
        const uint8_t* d = bytes.data() + pos;
        FieldInfo f;
        f.name = fieldName(d);
        f.type = static_cast<char>(std::toupper(d[11]));
        f.length = d[16];
        f.decimals = d[17];
        // Outside VFP, a C field's length spans two bytes. For example, d[16] = 0x2C and d[17] =
        // 0x01 give 300.
        if (f.type == 'C' && !h.isVisualFoxPro()) {
            f.length = static_cast<uint16_t>(d[16] + 256 * d[17]);
            f.decimals = 0;
        }
        f.flags = h.isVisualFoxPro() ? d[18] : 0;
        f.offset = offset;
        if (f.name.empty() || !validFieldType(f.type) || f.length == 0) {
            *error = "bad field descriptor " + std::to_string(h.fields.size() + 1);
            return false;
        }
        offset += f.length;
        h.fields.push_back(std::move(f));
        pos += kDbfDescriptorSize;
    }
    // A terminator found straight after the prefix, with no fields, is also rejected.
    if (!terminated || h.fields.empty()) {
        *error = "DBF field descriptors not terminated";
        return false;
    }
    // For example, fields of widths 10 and 8 end at offset 19, so recordLength must be 19.
    if (offset != h.recordLength) {
        *error = "DBF record length " + std::to_string(h.recordLength) +
                 " disagrees with the field widths (" + std::to_string(offset) + ")";
        return false;
    }
    return true;
}

std::vector<uint8_t> encodeDbfCountAndDate(uint32_t recordCount, rt::Date date) {
    std::vector<uint8_t> out(7);
    // Only the last two digits of the year are stored, so 2024 becomes 24. The seven bytes land at
    // header offsets 1 to 7.
    out[0] = static_cast<uint8_t>(date.year() % 100);
    out[1] = static_cast<uint8_t>(date.month());
    out[2] = static_cast<uint8_t>(date.day());
    coding::putLe32(out.data() + 3, recordCount);
    return out;
}

// fields is modified in place: names are trimmed and upper-cased, types upper-cased, decimals
// cleared for C fields and offsets assigned. On failure, the fields before the bad one have
// already been changed.
std::vector<uint8_t> buildDbfHeader(uint8_t version, std::vector<FieldInfo>& fields,
                                    uint8_t codePage, uint8_t flags, rt::Date date,
                                    std::string* error) {
    if (!dbfVersionWritable(version)) {
        *error = "cannot create a table of version " + std::to_string(version);
        return {};
    }
    if (fields.empty() || fields.size() > kDbfMaxFields) {
        *error = "a table needs 1 to 2046 fields";
        return {};
    }
    // Version 0x32 cannot reach this line, because dbfVersionWritable rejects it.
    bool vfp = version == 0x30 || version == 0x31;
    uint32_t offset = 1;
    for (size_t i = 0; i < fields.size(); ++i) {
        FieldInfo& f = fields[i];
        f.name = rt::upper(rt::trim(f.name));
        f.type = static_cast<char>(std::toupper(f.type));
        // At most 10 bytes, so the 11-byte name slot keeps a NUL. Duplicates are compared after
        // normalization, so "a" and " A" collide.
        bool ok = !f.name.empty() && f.name.size() <= 10;
        for (size_t j = 0; ok && j < i; ++j) ok = fields[j].name != f.name;
        switch (f.type) {
            case 'C':
                ok = ok && f.length >= 1 && (vfp ? f.length <= 254 : true);
                f.decimals = 0;
                break;
            case 'N':
            case 'F':
                // With decimals, the width must leave room for a digit and the point. For example,
                // a width of 5 allows up to 3 decimals.
                ok = ok && f.length >= 1 && f.length <= 20 &&
                     (f.decimals == 0 || (f.length >= 3 && f.decimals <= f.length - 2));
                break;
            case 'D':
                ok = ok && f.length == 8;
                break;
            case 'L':
                ok = ok && f.length == 1;
                break;
            case 'I':
                ok = ok && f.length == 4;
                break;
            default:
                ok = false;  // memo and binary kinds need files we do not create
        }
        if (!ok) {
            *error = "bad field definition " + std::to_string(i + 1) + " (" + f.name + ")";
            return {};
        }
        f.offset = offset;
        offset += f.length;
    }
    // The record length must fit the 2-byte field at offset 10.
    if (offset > 0xFFFF) {
        *error = "record longer than 65535 bytes";
        return {};
    }
    // Non-VFP headers end with the terminator plus 0x00; VFP headers end with the terminator plus
    // the 263-byte backlink. For example, 3 fields give 32 + 96 + 2 = 130, or 392 for VFP.
    size_t headerLength =
        kDbfHeaderPrefix + kDbfDescriptorSize * fields.size() + (vfp ? 1 + kDbfBacklinkSize : 2);
    std::vector<uint8_t> h(headerLength, 0);
    h[0] = version;
    // A new table starts with a record count of 0.
    auto cd = encodeDbfCountAndDate(0, date);
    std::copy(cd.begin(), cd.end(), h.begin() + 1);
    coding::putLe16(h.data() + 8, static_cast<uint16_t>(headerLength));
    coding::putLe16(h.data() + 10, static_cast<uint16_t>(offset));
    h[28] = flags;
    h[29] = codePage;
    size_t pos = kDbfHeaderPrefix;
    for (const FieldInfo& f : fields) {
        uint8_t* d = h.data() + pos;
        // The rest of the name slot stays zero from the vector's initialization, which gives the
        // NUL padding the parser stops at.
        std::memcpy(d, f.name.data(), f.name.size());
        d[11] = static_cast<uint8_t>(f.type);
        if (vfp) coding::putLe32(d + 12, f.offset);
        d[16] = static_cast<uint8_t>(f.length & 0xFF);
        // This mirrors the parser: C fields put the high byte of the length where other types keep
        // their decimals.
        d[17] = f.type == 'C' ? static_cast<uint8_t>(f.length >> 8) : f.decimals;
        pos += kDbfDescriptorSize;
    }
    h[pos] = kDbfTerminator;
    return h;
}

}  // namespace zv::engine
