/*
 * Converts between code page 437 and Windows-1252 byte by byte, through two 256-entry tables built
 * once on first use. Each table starts as the identity. For every high byte, the builder finds the
 * other page's first high byte with the same Unicode code point, and when none exists it falls
 * back to bareLetter. oemToAnsi and ansiToOem only apply the tables, so the output has the input's
 * length.
 */
#include "runtime/codepage.h"

#include <array>
#include <cstdint>

namespace zv::rt {

namespace {

// Unicode code points of code page 437, bytes 0x80 to 0xFF.
constexpr uint16_t kCp437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Unicode code points of Windows-1252, bytes 0x80 to 0x9F (0 = undefined); 0xA0 to 0xFF are
// Latin-1 and equal their code points.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes 0x80 to 0x9F come from the table and may be 0 where Windows-1252 defines nothing; the rest
// equal their code points.
uint32_t cp1252ToUnicode(unsigned char b) {
    if (b < 0x80) return b;
    if (b < 0xA0) return kCp1252High[b - 0x80];
    return b;
}

// Latin-1 letters without an exact OEM or ANSI counterpart fall back to the bare letter.
char bareLetter(uint32_t u) {
    static const char* const kLatin1 =  // 0xC0..0xFF
        "AAAAAAACEEEEIIII"
        "DNOOOOOxOUUUUYTs"
        "aaaaaaaceeeeiiii"
        "dnooooo/ouuuuyty";
    // The string is indexed by code point minus 0xC0, one character per code point from 0xC0 to
    // 0xFF.
    if (u >= 0xC0 && u <= 0xFF) return kLatin1[u - 0xC0];
    switch (u) {
        case 0x0160:
            return 'S';
        case 0x0161:
            return 's';
        case 0x017D:
            return 'Z';
        case 0x017E:
            return 'z';
        case 0x0178:
            return 'Y';
        case 0x0152:
            return 'O';
        case 0x0153:
            return 'o';
        case 0x2018:
        case 0x2019:
        case 0x201A:
            return '\'';
        case 0x201C:
        case 0x201D:
        case 0x201E:
            return '"';
        case 0x2013:
        case 0x2014:
        case 0x2500:
            return '-';
        case 0x2502:
            return '|';
        case 0x2022:
        case 0x2219:
        case 0x00B7:
            return '.';
        case 0x00A0:
            return ' ';
        // Anything without an exact match or a listed fallback becomes '?', including 0 for
        // undefined bytes.
        default:
            return '?';
    }
}

struct Tables {
    std::array<unsigned char, 256> oemToAnsi{};
    std::array<unsigned char, 256> ansiToOem{};
    // The identity fill covers bytes below 0x80, which both pages share; only 0x80 to 0xFF are
    // then replaced.
    Tables() {
        for (int b = 0; b < 256; ++b) oemToAnsi[b] = ansiToOem[b] = static_cast<unsigned char>(b);
        for (int o = 0x80; o < 0x100; ++o) {
            uint32_t u = kCp437[o - 0x80];
            unsigned char found = 0;
            // found doubles as a not-yet-found flag. 0 cannot be a match because the search starts
            // at 0x80, and the loop stops at the first match.
            for (int a = 0x80; a < 0x100 && !found; ++a)
                if (cp1252ToUnicode(static_cast<unsigned char>(a)) == u)
                    found = static_cast<unsigned char>(a);
            oemToAnsi[o] = found ? found : static_cast<unsigned char>(bareLetter(u));
        }
        for (int a = 0x80; a < 0x100; ++a) {
            uint32_t u = cp1252ToUnicode(static_cast<unsigned char>(a));
            unsigned char found = 0;
            // The u != 0 test keeps undefined Windows-1252 bytes from matching; they go to
            // bareLetter(0), which returns '?'.
            for (int o = 0x80; o < 0x100 && !found; ++o)
                if (u != 0 && kCp437[o - 0x80] == u) found = static_cast<unsigned char>(o);
            ansiToOem[a] = found ? found : static_cast<unsigned char>(bareLetter(u));
        }
    }
};

const Tables& tables() {
    // A function-local static is built once, on the first call, with thread-safe initialisation.
    static const Tables t;
    return t;
}

std::string mapBytes(std::string_view in, const std::array<unsigned char, 256>& map) {
    std::string out(in);
    // The byte is read as unsigned so that bytes above 0x7F index the table instead of going
    // negative.
    for (char& c : out) c = static_cast<char>(map[static_cast<unsigned char>(c)]);
    return out;
}

}  // namespace

std::string oemToAnsi(std::string_view oem) {
    return mapBytes(oem, tables().oemToAnsi);
}
std::string ansiToOem(std::string_view ansi) {
    return mapBytes(ansi, tables().ansiToOem);
}

}  // namespace zv::rt
