/*
 * Builds a synthetic order reply as one compact JSON string from a fixed-seed xorshift generator,
 * so equal arguments always give the same text. `field` appends `"key":value,` with the value
 * copied verbatim, so quotes and backslashes in values must already be JSON-escaped. Objects are
 * closed by overwriting the last comma, and arrays by popping it. Each order draws its random
 * values in a fixed sequence, so reordering or adding a draw changes every later value.
 */
#include "order_reply_text.h"

#include <cstdint>
#include <cstdio>

namespace zv::bench {

namespace {
// Xorshift generator; a fresh `Rng` always starts from the same seed, which is what makes
// `orderReplyText` repeatable.
struct Rng {
    uint64_t s = 0x9E3779B97F4A7C15ull;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 11);
    }
    // `n` must be nonzero. The result lies in 0..n-1, for example `below(12)` gives 0..11.
    uint32_t below(uint32_t n) { return next() % n; }
};

// The backslashes are already JSON escapes: the output holds `\"Prima\"`, because `field` does not
// escape.
const char* const kNames[] = {"PT Sumber Makmur Jaya",       "CV Karya Abadi",
                              "Toko Sinar Terang",           "UD Maju Bersama",
                              "PT Indah Kiat \\\"Prima\\\"", "Apotek Sehat Selalu"};
const char* const kStreets[] = {"Jl. Merdeka No. 17", "Jl. Sudirman Kav. 52-53",
                                "Jl. Gatot Subroto 9", "Komplek Ruko Blok C/12"};
const char* const kCities[] = {"Bandung", "Jakarta Selatan", "Surabaya", "Medan", "Semarang"};
const char* const kUnits[] = {"PCS", "BOX", "KG", "LUSIN", "DUS"};

// Every call leaves a trailing comma, which the caller or `closeObject` must remove or replace.
void field(std::string& out, const char* key, const std::string& value, bool quoted) {
    out += '"';
    out += key;
    out += "\":";
    if (quoted) out += '"';
    out += value;
    if (quoted) out += '"';
    out += ',';
}
// An unquoted decimal with the whole part below `maxWhole` and two cent digits, for example draws
// 1234 and 5 give "1234.05".
std::string money(Rng& r, uint32_t maxWhole) {
    char b[32];
    std::snprintf(b, sizeof b, "%u.%02u", r.below(maxWhole), r.below(100));
    return b;
}
// Assumes at least one `field` was written, so the last character is its comma.
void closeObject(std::string& out) {
    out.back() = '}';
}
}  // namespace

std::string orderReplyText(int orders, int linesPerOrder) {
    Rng r;
    std::string out;
    // Size estimate of 600 bytes per header plus 330 per line, for example 200 orders of 2 lines
    // reserve 252,000 bytes.
    out.reserve(static_cast<size_t>(orders) * (600 + 330 * linesPerOrder));
    out += "{\"totalsalord\":" + std::to_string(orders) + ",\"salord\":[";
    // This one buffer is reused for all three date and time formats; the longest, "2024-12-28
    // 10:00:00", fits.
    char date[32];
    for (int i = 0; i < orders; ++i) {
        out += '{';
        field(out, "ID", std::to_string(100000 + i), false);
        // Days stop at 28 so every month gives a valid date.
        std::snprintf(date, sizeof date, "2024-%02u-%02u", 1 + r.below(12), 1 + r.below(28));
        field(out, "TANGGAL", date, true);
        std::snprintf(date, sizeof date, "%02u:%02u", r.below(24), r.below(60));
        field(out, "PUKUL", date, true);
        std::snprintf(date, sizeof date, "2024-%02u-%02u 10:00:00", 1 + r.below(12),
                      1 + r.below(28));
        field(out, "TGL_KIRIM", date, true);
        field(out, "DIVISI_ID", std::to_string(1 + r.below(4)), false);
        field(out, "JENPEN_ID", std::to_string(r.below(3)), false);
        field(out, "PELANG", std::to_string(1000 + r.below(9000)), false);
        field(out, "PELEXT_ID", std::to_string(r.below(50)), false);
        field(out, "SALES", std::to_string(1 + r.below(30)), false);
        field(out, "PO", "PO/2024/" + std::to_string(r.below(99999)), true);
        field(out, "PEL_NAMA", kNames[r.below(6)], true);
        field(out, "PEL_ALAMAT", std::string(kStreets[r.below(4)]) + ", " + kCities[r.below(5)],
              true);
        field(out, "MAUANG", "1", false);
        field(out, "PPN_TIPE", std::to_string(r.below(3)), false);
        field(out, "TOT_HARGA", money(r, 90000000), false);
        field(out, "TOT_HAREX1", "0.00", false);
        field(out, "TOT_HAREX2", "0.00", false);
        field(out, "TOT_DISC", money(r, 100000), false);
        field(out, "DISC_NILAI", "0.00", false);
        field(out, "DISC_PERST", money(r, 20), false);
        field(out, "PPN_PERS", "11.00", false);
        field(out, "PPN_NILAI", money(r, 9000000), false);
        // Two draws in three leave the note empty.
        field(out, "CATATAN", r.below(3) ? "" : "Kirim pagi, hubungi \\/ telp dulu", true);
        field(out, "CATATAN2", "", true);
        field(out, "totalsaloex", std::to_string(linesPerOrder), false);
        // The lines array is opened by hand; "]}," later closes both it and the order object.
        out += "\"saloex\":[";
        for (int j = 0; j < linesPerOrder; ++j) {
            out += '{';
            field(out, "STOCK_ID", std::to_string(1 + r.below(20000)), false);
            field(out, "STOCK_NON", "BRG-" + std::to_string(r.below(99999)), true);
            field(out, "SATUAN_C", kUnits[r.below(5)], true);
            field(out, "SATUAN", std::to_string(1 + r.below(3)), false);
            field(out, "JUMLAH", std::to_string(1 + r.below(500)) + ".000", false);
            field(out, "BON_SATUAN", "1", false);
            field(out, "BON_JUMLAH", "0.000", false);
            field(out, "HARGA", money(r, 2000000), false);
            field(out, "HARGA_EX1", "0.00", false);
            field(out, "HARGA_EX2", "0.00", false);
            field(out, "DISC_NILAI", "0.00", false);
            field(out, "DISC_PERS", money(r, 15), false);
            field(out, "DISC_PERS2", "0.00", false);
            field(out, "DISC_PERS3", "0.00", false);
            field(out, "MAST_DISC", "0.00", false);
            field(out, "MAST_PPN", "11.00", false);
            field(out, "CATATAN", r.below(4) ? "" : "warna biru", true);
            closeObject(out);
            out += ',';
        }
        // Drops the comma after the last line; with zero lines there is none to drop.
        if (linesPerOrder) out.pop_back();
        out += "]},";
    }
    // Same for the comma after the last order, leaving `"salord":[]` when `orders` is 0.
    if (orders) out.pop_back();
    out += "]}";
    return out;
}

}  // namespace zv::bench
