/*
 * Builds the bench's order reply as JSON text by plain string concatenation: orderDocument wraps
 * `count` orders, each order wraps `lines` lines, and each level writes its total field ahead of
 * its array. Apart from ids, counts and quantities, every value is fixed text.
 */
#include "bench_orders.h"

namespace zv::bench {

namespace {
std::string line(int i) {
    const std::string n = std::to_string(i);
    return "{\"STOCK_ID\":" + std::to_string(1000 + i) +
           ",\"STOCK_NON\":\"\",\"SATUAN_C\":\"PCS\"," + "\"SATUAN\":1,\"JUMLAH\":" + n +
           ",\"BON_SATUAN\":1,\"BON_JUMLAH\":" + n +
           ",\"HARGA\":12500.5,\"HARGA_EX1\":0,\"HARGA_EX2\":0,\"DISC_NILAI\":0,"
           "\"DISC_PERS\":2.5,\"DISC_PERS2\":0,\"DISC_PERS3\":0,\"MAST_DISC\":0,"
           "\"MAST_PPN\":11,\"CATATAN\":\"Beras pandan wangi 5 kg\"}";
}

// PELANG cycles through 0 to 499 (id % 500), PO is "WEB-" plus the id, and totalsaloex equals the
// number of lines written below it.
std::string order(uint32_t id, int lines) {
    const std::string n = std::to_string(id);
    std::string o = "{\"ID\":" + n +
                    ",\"TANGGAL\":\"2026-03-20\",\"DIVISI_ID\":1,\"JENPEN_ID\":2,\"PELANG\":" +
                    std::to_string(id % 500) + ",\"PELEXT_ID\":0,\"SALES\":4,\"PO\":\"WEB-" + n +
                    "\",\"PEL_NAMA\":\"Toko Sumber Rejeki\",\"PEL_ALAMAT\":\"Jl. Pemuda 12, "
                    "Semarang\",\"CATATAN\":\"Kirim pagi\",\"CATATAN2\":\"\",\"PUKUL\":\"09:15\","
                    "\"TGL_KIRIM\":\"2026-03-21\",\"MAUANG\":1,\"PPN_TIPE\":1,"
                    "\"TOT_HARGA\":187507.5,\"TOT_HAREX1\":0,\"TOT_HAREX2\":0,\"TOT_DISC\":0,"
                    "\"DISC_NILAI\":0,\"DISC_PERST\":0,\"PPN_PERS\":11,\"PPN_NILAI\":20625.83,"
                    "\"totalsaloex\":" +
                    std::to_string(lines) + ",\"saloex\":[";
    // A comma goes before every element but the first, which keeps the array valid JSON.
    for (int i = 1; i <= lines; ++i) o += (i > 1 ? "," : "") + line(i);
    return o + "]}";
}
}  // namespace

std::string orderDocument(uint32_t count, int lines, uint32_t firstId) {
    std::string doc = "{\"totalsalord\":" + std::to_string(count) + ",\"salord\":[";
    // Order ids run from firstId to firstId + count - 1, and a count of 0 gives an empty salord
    // array.
    for (uint32_t i = 0; i < count; ++i) doc += (i > 0 ? "," : "") + order(firstId + i, lines);
    return doc + "]}";
}

}  // namespace zv::bench
