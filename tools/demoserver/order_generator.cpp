/*
 * Builds demo sales orders as JSON objects, with every choice taken in sequence from one
 * SeededDraw built from the seed. generateOrders steps a Moment through shop hours and calls
 * drawOrder for each consecutive id. drawOrder draws a customer and its lines, then computes line
 * discounts, an order discount and VAT in hundredths of a Rupiah. It spreads the order-level
 * amounts over the lines and writes the header fields and the "saloex" line array. Because draws
 * are taken in a fixed sequence, adding or moving one changes what every later call receives.
 */
#include "order_generator.h"

#include <cstdio>
#include <string>

#include "json/json_array.h"
#include "seeded_draw.h"

namespace zv::demo {

namespace {

using json::JSONARRAY;
using json::JSONOBJECT;

struct Customer {
    const char* name;
    const char* address;
};

// Regular customers: their ids follow from their place in this list, so a customer keeps its
// ids from order to order.
constexpr Customer kCustomers[] = {
    {"Toko Sumber Rejeki", "Jl. Pemuda No. 112, Semarang"},
    {"CV Maju Jaya Abadi", "Jl. Ahmad Yani No. 45 RT 02/RW 07, Surabaya"},
    {"UD Sinar Terang", "Jl. Diponegoro No. 8, Salatiga"},
    {"Toko Berkah Sentosa", "Jl. Gajah Mada No. 201, Semarang"},
    {"PT Cahaya Nusantara Niaga", "Kawasan Industri Candi Blok C/17, Semarang"},
    {"Warung Bu Siti", "Jl. Veteran Gg. III No. 4, Ungaran"},
    {"Budi Santoso", "Perum Graha Indah Blok B2 No. 9, Kendal"},
    {"Toko Makmur Jaya", "Jl. Slamet Riyadi No. 310, Surakarta"},
    {"CV Tiga Putra", "Jl. Raya Kudus-Pati Km 4, Kudus"},
    {"Dewi Lestari", "Jl. Kaliurang Km 7 No. 21, Sleman"},
    {"UD Rukun Santoso", "Pasar Johar Los B No. 33, Semarang"},
    {"Toko Harapan Baru", "Jl. Sudirman No. 77, Magelang"},
    {"Agus Setiawan", "Jl. Pahlawan No. 3 RT 05/RW 01, Demak"},
    {"Koperasi Karyawan Sejahtera", "Jl. Imam Bonjol No. 160, Semarang"},
    {"Toko Sri Rejeki", "Jl. Merdeka No. 15, Malang"},
    {"Rumah Makan Padang Sederhana", "Jl. Pandanaran No. 58, Semarang"},
};

// stockId, code, unit and price go into each line object. maxQuantity caps the drawn quantity,
// which runs from 1 up to it.
struct Item {
    int32_t stockId;
    const char* code;
    const char* name;  // the importer keeps only the code; the name shows in the line note
    const char* unitText;
    uint16_t unit;  // 1 piece, 2 pack, 3 carton or sack
    int64_t price;  // whole Rupiah per unit
    int maxQuantity;
};

// Each line picks one of these items, and nothing stops two lines of one order from picking the
// same item.
constexpr Item kItems[] = {
    {10101, "BRS-PW-05", "Beras Pandan Wangi 5 kg", "KRG", 3, 72500, 20},
    {10102, "BRS-MH-25", "Beras Medium 25 kg", "KRG", 3, 305000, 10},
    {10201, "MNY-GR-2L", "Minyak Goreng 2 L", "BTL", 1, 36500, 24},
    {10202, "MNY-GR-DUS", "Minyak Goreng 1 L isi 12", "DUS", 3, 198000, 6},
    {10301, "GLA-PS-1K", "Gula Pasir 1 kg", "PAK", 2, 17500, 40},
    {10401, "TPG-TR-1K", "Tepung Terigu 1 kg", "PAK", 2, 13000, 30},
    {10501, "KPI-BB-200", "Kopi Bubuk 200 g", "PAK", 2, 24000, 24},
    {10502, "TEH-CL-25", "Teh Celup isi 25", "KTK", 2, 8500, 36},
    {10601, "MIE-GR-40", "Mi Instan Goreng isi 40", "DUS", 3, 118000, 10},
    {10701, "KCP-MN-600", "Kecap Manis 600 ml", "BTL", 1, 27500, 24},
    {10702, "SBL-BT-340", "Saus Sambal 340 ml", "BTL", 1, 15500, 24},
    {10801, "SKM-KL-370", "Susu Kental Manis 370 g", "KLG", 1, 12500, 48},
    {10901, "GRM-YD-250", "Garam Beryodium 250 g", "PAK", 2, 3500, 60},
    {11001, "AMN-600-24", "Air Mineral 600 ml isi 24", "DUS", 3, 52000, 15},
    {11101, "SBN-MD-85", "Sabun Mandi 85 g", "PCS", 1, 4500, 72},
    {11102, "DTR-BB-800", "Deterjen Bubuk 800 g", "PAK", 2, 23500, 24},
    {11201, "TLR-AY-KG", "Telur Ayam Ras", "KG", 1, 28000, 30},
    {11202, "BWM-KG", "Bawang Merah", "KG", 1, 38000, 20},
    {11301, "KRP-UD-500", "Kerupuk Udang 500 g", "PAK", 2, 32000, 20},
};

// Empty entries mean no note; drawOrder writes them through as empty text.
constexpr const char* kOrderNotes[] = {
    "",
    "",
    "",
    "Kirim pagi sebelum jam 10",
    "Mohon dikemas rapi",
    "Bayar tunai saat barang diterima",
    "Hubungi dulu sebelum kirim",
    "Barang diambil sendiri",
    "Titip di pos satpam",
};
constexpr const char* kSecondNotes[] = {
    "", "", "Pesanan lewat web", "Transfer BCA", "Tempo 30 hari", "Faktur pajak atas nama toko",
};
// An empty entry leaves CATATAN as the item name alone.
constexpr const char* kLineNotes[] = {
    "", "", "", "", "Merk bebas", "Kedaluwarsa minimal 6 bulan", "Jangan yang penyok",
};

// Amounts are kept in hundredths of a Rupiah so that totals add up exactly.
using Cents = int64_t;

// percentCents is in hundredths of a percent, so 250 means 2.5. For example, 1234500 at 250 gives
// (308625000 + 5000) / 10000 = 30863, that is 308.625 Rupiah rounded to 308.63.
Cents percentOf(Cents amount, Cents percentCents) {
    // Rounded half up; amounts and percents are never negative here.
    return (amount * percentCents + 5000) / 10000;
}

// Wholesale price levels: a percent of the list price, on whole hundreds of Rupiah.
Cents priceLevel(int64_t price, int percent) {
    // For example, price 72500 at 97 gives 70325, plus 50 is 70375, divided by 100 is 703, times
    // 10000 is 7030000 cents, that is 70,300 Rupiah.
    return (price * percent / 100 + 50) / 100 * 10000;
}

rt::Value money(Cents cents) {
    // Converts hundredths into a floating value with two decimals, so 7030000 becomes 70300.00.
    // All sums are done on the integers before this step.
    return rt::Value::floating(static_cast<double>(cents) / 100.0, 2);
}

std::string isoDate(rt::Date d) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return text;
}

std::string clock(int minutes) {
    char text[16];
    // For example, 425 minutes gives "07:05".
    std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
    return text;
}

// Every amount here is in hundredths. discPers holds percents in hundredths of a percent. drawLine
// sets at most the first two, and line{} leaves the third at zero.
struct Line {
    const Item* item;
    Cents quantity;  // whole units, as hundredths
    Cents gross;
    Cents discount;
    Cents discPers[3];
    uint16_t bonusUnits;
    Cents orderDiscount = 0;  // this line's share of the order discount
    Cents vat = 0;
    const char* note;

    Cents net() const { return gross - discount; }
};

// Draws an item and a quantity, then applies each percent to what the previous one left. For
// example, gross 7300000 with 500 then 200: 365000 off leaves 6935000, and 138700 off leaves
// 6796300, so the discount is 503700.
Line drawLine(SeededDraw& draw) {
    Line line{};
    line.item = &draw.pick(kItems);
    const int64_t units = draw.between(1, line.item->maxQuantity);
    line.quantity = units * 100;
    line.gross = units * line.item->price * 100;
    if (draw.chance(30)) {
        constexpr Cents kPercents[] = {250, 500, 1000};
        line.discPers[0] = draw.pick(kPercents);
        if (draw.chance(40)) line.discPers[1] = 200;
    }
    Cents rest = line.gross;
    for (Cents p : line.discPers) rest -= percentOf(rest, p);
    line.discount = line.gross - rest;
    // When bonus units are drawn there are one or two of them, and lineObject then also sets
    // BON_SATUAN to the item's unit.
    line.bonusUnits = draw.chance(10) ? static_cast<uint16_t>(draw.between(1, 2)) : 0;
    line.note = draw.pick(kLineNotes);
    return line;
}

// Spreads `total` over the lines in proportion to their net amounts; the last line takes the
// rounding rest, so the shares always add up to the total.
template <class Field>
void spread(std::vector<Line>& lines, Cents total, Cents base, Field field) {
    Cents given = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // For example, total 100 over three lines with net 1 each (base 3) gives 33, 33, and 34
        // for the last line. With base zero the first line takes the whole total and every later
        // line gets zero.
        Cents share = i + 1 == lines.size() || base == 0
                          ? total - given
                          : (total * lines[i].net() + base / 2) / base;
        // field is a pointer to a member, so one routine fills either orderDiscount or vat.
        lines[i].*field = share;
        given += share;
    }
}

// The item name starts the line note. HARGA_EX1 and HARGA_EX2 use the same rounded 97 and 95
// percent levels that drawOrder totals into TOT_HAREX1 and TOT_HAREX2.
std::shared_ptr<JSONOBJECT> lineObject(const Line& line) {
    auto o = std::make_shared<JSONOBJECT>();
    const Item& item = *line.item;
    std::string note = item.name;
    if (*line.note) note = note + "; " + line.note;
    o->ADD("STOCK_ID", rt::Value::integer(item.stockId));
    o->ADD("STOCK_NON", item.code);
    o->ADD("SATUAN_C", item.unitText);
    o->ADD("CATATAN", note);
    o->ADD("SATUAN", rt::Value::integer(item.unit));
    o->ADD("BON_SATUAN", rt::Value::integer(line.bonusUnits ? item.unit : 0));
    o->ADD("JUMLAH", money(line.quantity));
    o->ADD("BON_JUMLAH", money(line.bonusUnits * 100));
    o->ADD("HARGA", money(item.price * 100));
    o->ADD("HARGA_EX1", money(priceLevel(item.price, 97)));
    o->ADD("HARGA_EX2", money(priceLevel(item.price, 95)));
    o->ADD("DISC_NILAI", money(line.discount));
    o->ADD("DISC_PERS", money(line.discPers[0]));
    o->ADD("DISC_PERS2", money(line.discPers[1]));
    o->ADD("DISC_PERS3", money(line.discPers[2]));
    o->ADD("MAST_DISC", money(line.orderDiscount));
    o->ADD("MAST_PPN", money(line.vat));
    return o;
}

struct Moment {
    rt::Date day;
    int minutes;  // after midnight
};

// Orders arrive during shop hours, 07:00 to 20:59, a few minutes to an hour and a half apart.
void advance(Moment& at, SeededDraw& draw) {
    at.minutes += static_cast<int>(draw.between(3, 90));
    // Once the clock reaches 21:00 the order moves to the next day at 07:00 plus 0 to 59 minutes.
    // For example, 20:50 plus 15 minutes is 1265 minutes, which is at least 1260 and so moves to
    // the next morning.
    if (at.minutes >= 21 * 60) {
        at.day = at.day.addDays(1);
        at.minutes = 7 * 60 + static_cast<int>(draw.between(0, 59));
    }
}

OrderRef drawOrder(uint32_t id, const Moment& at, SeededDraw& draw) {
    // The customer index also gives PELANG as 2001 + index and PELEXT_ID as 880001 + 17 × index.
    // Index 3 therefore always gets 2004 and 880052.
    const size_t customerIndex =
        static_cast<size_t>(draw.between(0, static_cast<int64_t>(std::size(kCustomers)) - 1));
    const Customer& customer = kCustomers[customerIndex];

    std::vector<Line> lines(static_cast<size_t>(draw.between(1, 8)));
    for (Line& line : lines) line = drawLine(draw);

    Cents gross = 0, lineDiscounts = 0, level2 = 0, level3 = 0;
    for (const Line& line : lines) {
        gross += line.gross;
        lineDiscounts += line.discount;
        const int64_t units = line.quantity / 100;
        level2 += units * priceLevel(line.item->price, 97);
        level3 += units * priceLevel(line.item->price, 95);
    }
    // The subtotal equals the sum of the lines' net amounts, which is why it serves as the base
    // for both calls to spread.
    const Cents subtotal = gross - lineDiscounts;

    // The order discount is given either as an amount or as a percent. A few orders carry both,
    // as the shop's back office sometimes sends them; the amount is the one that counts.
    Cents discAmount = 0, discPercent = 0;
    const int64_t kind = draw.between(1, 100);
    if (kind <= 12) {
        discAmount = draw.between(1, 10) * 500000;  // 5.000 to 50.000 Rupiah
        // An amount of more than half the subtotal is dropped, and with discPercent still zero the
        // order gets no discount at all. For example, with a subtotal of 8000000 cents, 5000000
        // doubled is 10000000, so the amount becomes 0.
        if (discAmount * 2 > subtotal) discAmount = 0;
    } else if (kind <= 25) {
        constexpr Cents kPercents[] = {100, 200, 300, 500};
        discPercent = draw.pick(kPercents);
    } else if (kind <= 30) {
        discPercent = 250;
        // Here the amount equals the percent of the subtotal, so both fields describe the same
        // discount.
        discAmount = percentOf(subtotal, discPercent);
    }
    // With neither an amount nor a percent, percentOf(subtotal, 0) gives zero.
    const Cents orderDiscount = discAmount > 0 ? discAmount : percentOf(subtotal, discPercent);
    spread(lines, orderDiscount, subtotal, &Line::orderDiscount);

    // VAT: 0 none, 1 added on top, 2 included in the prices.
    const uint16_t vatKind = static_cast<uint16_t>(draw.between(0, 2));
    // 1100 is 11 percent in hundredths of a percent, and PPN_PERS shows it for both VAT kinds.
    const Cents vatPercent = vatKind ? 1100 : 0;
    const Cents taxBase = subtotal - orderDiscount;
    Cents vat = 0;
    if (vatKind == 1) vat = percentOf(taxBase, vatPercent);
    // Included VAT is the 11/111 part of the tax base, rounded half up. For example, 11100000
    // gives (122100000 + 55) / 111 = 1100000.
    if (vatKind == 2) vat = (taxBase * 11 + 55) / 111;
    spread(lines, vat, subtotal, &Line::vat);

    char po[24] = "";
    // The PO number is drawn even when no PO text is written, so the draws after it stay in the
    // same sequence either way; po is otherwise left empty.
    const int poNumber = static_cast<int>(draw.between(1, 9999));
    if (draw.chance(40)) std::snprintf(po, sizeof po, "PO/%04d/%04d", at.day.year(), poNumber);
    const int32_t division = static_cast<int32_t>(draw.between(0, 3));
    const int32_t saleKind = static_cast<int32_t>(draw.between(1, 2));  // 1 cash, 2 credit
    const int32_t salesman = static_cast<int32_t>(draw.between(1, 6));
    // Delivery falls one to three days after the order day.
    const rt::Date delivery = at.day.addDays(draw.between(1, 3));
    const char* note = draw.pick(kOrderNotes);
    const char* note2 = draw.pick(kSecondNotes);

    auto o = std::make_shared<JSONOBJECT>();
    o->ADD("ID", rt::Value::integer(id));
    o->ADD("TANGGAL", isoDate(at.day));
    o->ADD("DIVISI_ID", rt::Value::integer(division));
    o->ADD("JENPEN_ID", rt::Value::integer(saleKind));
    o->ADD("PELANG", rt::Value::integer(2001 + static_cast<int64_t>(customerIndex)));
    o->ADD("PELEXT_ID", rt::Value::integer(880001 + 17 * static_cast<int64_t>(customerIndex)));
    o->ADD("SALES", rt::Value::integer(salesman));
    o->ADD("PO", po);
    o->ADD("PEL_NAMA", customer.name);
    o->ADD("PEL_ALAMAT", customer.address);
    o->ADD("CATATAN", note);
    o->ADD("CATATAN2", note2);
    o->ADD("PUKUL", clock(at.minutes));
    o->ADD("TGL_KIRIM", isoDate(delivery));
    o->ADD("MAUANG", rt::Value::integer(1));  // Rupiah
    o->ADD("PPN_TIPE", rt::Value::integer(vatKind));
    o->ADD("TOT_HARGA", money(gross));
    o->ADD("TOT_HAREX1", money(level2));
    o->ADD("TOT_HAREX2", money(level3));
    o->ADD("TOT_DISC", money(lineDiscounts));
    o->ADD("DISC_NILAI", money(discAmount));
    o->ADD("DISC_PERST", money(discPercent));
    o->ADD("PPN_PERS", money(vatPercent));
    o->ADD("PPN_NILAI", money(vat));
    // totalsaloex repeats the number of lines next to the saloex array.
    o->ADD("totalsaloex", rt::Value::integer(static_cast<int64_t>(lines.size())));
    auto saloex = std::make_shared<JSONARRAY>();
    for (const Line& line : lines) saloex->ADD(rt::ObjectRef(lineObject(line)));
    o->ADD("saloex", rt::ObjectRef(saloex));
    return o;
}

}  // namespace

std::vector<OrderRef> generateOrders(const GeneratorOptions& options) {
    SeededDraw draw(options.seed);
    // The first order's time of day is drawn once here. advance runs only between orders, so the
    // first order keeps this time.
    Moment at{options.firstDay.empty() ? rt::Date::today() : options.firstDay,
              7 * 60 + static_cast<int>(draw.between(0, 59))};
    std::vector<OrderRef> orders;
    orders.reserve(options.count);
    for (uint32_t i = 0; i < options.count; ++i) {
        if (i > 0) advance(at, draw);
        // Ids are consecutive from firstId. parseCommandLine refuses a first id and count whose
        // ids would pass 4294967295.
        orders.push_back(drawOrder(options.firstId + i, at, draw));
    }
    return orders;
}

}  // namespace zv::demo
