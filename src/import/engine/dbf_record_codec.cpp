#include "import/engine/dbf_record_codec.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "import/engine/coding.h"
#include "runtime/codepage.h"
#include "runtime/convert.h"

namespace zv::engine {

namespace {

constexpr uint8_t kVfpBinaryFlag = 0x04;

bool translates(const FieldInfo& f, bool oem) {
    return oem && !(f.flags & kVfpBinaryFlag);
}

std::string_view bytesOf(const uint8_t* record, const FieldInfo& f) {
    return {reinterpret_cast<const char*>(record + f.offset), f.length};
}

// M, G, P and W fields are binary only when they are 4 bytes wide; wider ones are blank-filled
// text.
bool binaryKind(const FieldInfo& f) {
    switch (f.type) {
        case 'I':
        case 'Y':
        case 'B':
        case 'T':
            return true;
        case 'M':
        case 'G':
        case 'P':
        case 'W':
            return f.length == 4;
        default:
            return false;
    }
}

// The decimal text of a number as the field stores it, without padding; empty when the value
// is not finite.
std::string numberText(const rt::Value& v, int decimals) {
    // For example, integer 42 with 2 decimals gives "42.00".
    std::string t;
    if (v.type() == rt::Type::Integer) {
        t = std::to_string(v.asInt());
        if (decimals > 0) t += "." + std::string(static_cast<size_t>(decimals), '0');
    } else {
        double d = v.asDouble();
        if (!std::isfinite(d)) return {};
        // Whole numbers (most amounts and quantities) need no rounding: written as integers.
        static constexpr double kWholeLimit[] = {1e15, 1e14, 1e13, 1e12, 1e11};
        // The limit shrinks tenfold per decimal: for d in the double branch, whole values below it
        // take this path. Decimals outside 0 to 4 always go through plainDecimal.
        if (decimals >= 0 && decimals <= 4 && d == std::trunc(d) &&
            std::fabs(d) < kWholeLimit[decimals]) {
            t = std::to_string(static_cast<long long>(d));
            if (decimals > 0) t += "." + std::string(static_cast<size_t>(decimals), '0');
        } else {
            t = rt::plainDecimal(d, decimals);
        }
    }
    // Text such as "-0.00" has no nonzero digit, so its sign is dropped and "0.00" is written.
    if (t.size() > 1 && t[0] == '-' && t.find_first_of("123456789") == std::string::npos)
        t.erase(0, 1);  // no negative zero
    return t;
}

}  // namespace

double decodeNumber(const uint8_t* record, const FieldInfo& f) {
    const uint8_t* p = record + f.offset;
    switch (f.type) {
        case 'I':
            return static_cast<int32_t>(coding::getLe32(p));
        case 'Y':
            // The stored integer is the value times 10000, so a raw 123450 reads as 12.345.
            return static_cast<double>(static_cast<int64_t>(coding::getLeN(p, 8))) / 10000.0;
        case 'B': {
            uint64_t bits = coding::getLeN(p, 8);
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
        default: {
            std::string t = rt::trim(bytesOf(record, f));
            // Surrounding blanks are trimmed. A blank field or a '*' fill reads as 0, and strtod
            // stops at the first character it cannot use.
            if (t.empty() || t[0] == '*') return 0.0;
            return std::strtod(t.c_str(), nullptr);
        }
    }
}

rt::Value decodeField(const uint8_t* record, const FieldInfo& f, bool oem) {
    std::string_view raw = bytesOf(record, f);
    switch (f.type) {
        case 'C':
            return rt::Value::text(translates(f, oem) ? rt::oemToAnsi(raw) : std::string(raw));
        case 'N':
        case 'F': {
            double d = decodeNumber(record, f);
            // A whole N or F value with no decimals below 9.0e15 comes back as an integer;
            // anything else stays floating with the field's decimals.
            if (f.decimals == 0 && std::fabs(d) < 9.0e15 && d == std::trunc(d))
                return rt::Value::integer(static_cast<int64_t>(d));
            return rt::Value::floating(d, f.decimals);
        }
        case 'I':
            return rt::Value::integer(static_cast<int32_t>(coding::getLe32(record + f.offset)));
        case 'Y':
            return rt::Value::floating(decodeNumber(record, f), 4);
        case 'B':
            return rt::Value::floating(decodeNumber(record, f), f.decimals);
        case 'D':
            return rt::Value::date(rt::Date::fromDtos(raw));
        case 'L': {
            // An empty field, or any other byte, reads as false.
            char c = raw.empty() ? ' ' : raw[0];
            return rt::Value::logic(c == 'T' || c == 't' || c == 'Y' || c == 'y');
        }
        default:
            return {};
    }
}

PutStatus encodeField(uint8_t* record, const FieldInfo& f, const rt::Value& v, bool oem) {
    uint8_t* p = record + f.offset;
    switch (f.type) {
        // Text longer than the field is cut to its width, and shorter text is padded with blanks.
        case 'C': {
            if (v.type() != rt::Type::Text) return PutStatus::TypeMismatch;
            std::string t = translates(f, oem) ? rt::ansiToOem(v.asText()) : v.asText();
            t.resize(f.length, ' ');
            std::memcpy(p, t.data(), f.length);
            return PutStatus::Ok;
        }
        case 'N':
        case 'F': {
            if (!v.isNumeric()) return PutStatus::TypeMismatch;
            std::string t = numberText(v, f.decimals);
            // For example, 123456.7 in a field of width 6 with 1 decimal gives "123456.7", which
            // is 8 characters, so Overflow. In a field of width 6, "3.14" is written as "  3.14".
            if (t.empty() || t.size() > f.length) return PutStatus::Overflow;
            std::memset(p, ' ', f.length);
            std::memcpy(p + (f.length - t.size()), t.data(), t.size());
            return PutStatus::Ok;
        }
        case 'D': {
            if (v.type() != rt::Type::Date) return PutStatus::TypeMismatch;
            std::string t = v.asDate().dtos();
            std::memcpy(p, t.data(), 8);
            return PutStatus::Ok;
        }
        case 'L':
            if (v.type() != rt::Type::Logic) return PutStatus::TypeMismatch;
            p[0] = v.asLogic() ? 'T' : 'F';
            return PutStatus::Ok;
        case 'I': {
            if (!v.isNumeric()) return PutStatus::TypeMismatch;
            // Doubles are rounded to the nearest integer. The negated range test also rejects NaN
            // as Overflow.
            double d = v.type() == rt::Type::Integer ? static_cast<double>(v.asInt())
                                                     : std::round(v.asDouble());
            if (!(d >= std::numeric_limits<int32_t>::min() &&
                  d <= std::numeric_limits<int32_t>::max()))
                return PutStatus::Overflow;
            coding::putLe32(p, static_cast<uint32_t>(static_cast<int32_t>(d)));
            return PutStatus::Ok;
        }
        case 'Y': {
            if (!v.isNumeric()) return PutStatus::TypeMismatch;
            // For example, 1.23456 becomes 12345.6 and is rounded to 12346. NaN fails the negated
            // test and gives Overflow.
            double scaled = std::round(v.asDouble() * 10000.0);
            if (!(std::fabs(scaled) < 9.2e18)) return PutStatus::Overflow;
            coding::putLeN(p, static_cast<uint64_t>(static_cast<int64_t>(scaled)), 8);
            return PutStatus::Ok;
        }
        case 'B': {
            if (!v.isNumeric()) return PutStatus::TypeMismatch;
            // The double's bits are stored unchanged, with no range check.
            double d = v.asDouble();
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            coding::putLeN(p, bits, 8);
            return PutStatus::Ok;
        }
        default:
            return PutStatus::Unsupported;
    }
}

void blankRecord(uint8_t* record, size_t recordLength, const std::vector<FieldInfo>& fields) {
    // The first memset also sets the deletion byte to ' ', which marks the record as live.
    std::memset(record, ' ', recordLength);
    for (const FieldInfo& f : fields)
        if (binaryKind(f)) std::memset(record + f.offset, 0, f.length);
}

}  // namespace zv::engine
