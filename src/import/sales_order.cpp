/*
 * Reads one sales order from the server's JSON into a SalesOrder without touching any table.
 * serverIdOf and sentText pull out a checked id and unescaped text members. readSalesOrder then
 * fills the header and each line as ordered field/value lists. A missing id, an unreadable date or
 * an absent lines array returns false with a reason before anything is stored. Small local helpers
 * wrap the rt::Value constructors so the long field lists stay readable, and every decimal goes
 * through the same one.
 */
#include "import/sales_order.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "json/json_array.h"
#include "runtime/convert.h"

namespace zv::import {

namespace {
// The number value of a short text as the run-time's Val() reads it: leading digits, other
// characters end it; none gives 0.
int64_t digitsValue(const std::string& text) {
    // Leading spaces are skipped, then digits add up until the first non-digit: " 8" gives 8, "8:"
    // gives 8, "ab" gives 0.
    int64_t value = 0;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

std::string substring(const std::string& text, size_t from, size_t count) {
    // A start past the end gives empty instead of substr's out_of_range exception; a count past
    // the end is cut short by substr itself.
    return from < text.size() ? text.substr(from, count) : std::string();
}

// Forces ':' as the time separator on a copy of the run-time settings, so the program-wide
// settings stay as they are.
std::string timeOfDay() {
    rt::Settings colons = rt::settings();
    colons.timeSep = ':';
    return rt::timeNow(colons);
}

rt::Value integer(int64_t v) {
    return rt::Value::integer(v);
}
rt::Value decimal(double v) {
    return rt::Value::floating(v, 4);
}
rt::Value text(std::string v) {
    return rt::Value::text(std::move(v));
}
rt::Value date(rt::Date v) {
    return rt::Value::date(v);
}
}  // namespace

uint32_t serverIdOf(const json::JSONOBJECT& o) {
    const json::JSONVALUE* v = o.find("ID");
    if (!v) return 0;
    // 4294967295 is exactly representable as a double, so the float and text bounds below compare
    // without rounding.
    constexpr double kLargest = std::numeric_limits<uint32_t>::max();
    switch (v->JSONTYPE()) {
        case json::kJsonInteger: {
            const int32_t id = v->VALASLONGINT();
            // Zero and negative integers give 0, the value that means "no id".
            return id > 0 ? static_cast<uint32_t>(id) : 0;
        }
        case json::kJsonFloat: {
            const double id = v->VALASFLOAT();
            // 42.0 gives 42; 42.5, 0.5 and 5e9 give 0.
            return id >= 1 && id <= kLargest && std::floor(id) == id ? static_cast<uint32_t>(id)
                                                                     : 0;
        }
        case json::kJsonString: {
            const std::string text = v->VALASSTRING();
            size_t from = text.find_first_not_of(' ');
            size_t to = text.find_last_not_of(' ');
            // Blanks only give 0. More than ten characters between the first and last non-blank
            // are refused here, so the uint64_t sum of at most ten digits cannot overflow.
            // "4294967296" passes this test and is refused by the bound below.
            if (from == std::string::npos || to - from >= 10) return 0;
            uint64_t id = 0;
            for (size_t i = from; i <= to; ++i) {
                // Any inner non-digit, such as a sign, a dot or a space between digits, gives 0.
                if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
                id = id * 10 + static_cast<uint64_t>(text[i] - '0');
            }
            return id <= kLargest ? static_cast<uint32_t>(id) : 0;
        }
    }
    // Any JSON type other than the three above ends here as 0.
    return 0;
}

std::string sentText(const json::JSONOBJECT& object, const char* key) {
    // Stored text is scanned left to right; wherever the six characters match, one backslash is
    // output and the scan jumps past them. Elsewhere one character is copied and the scan moves on
    // by one.
    static constexpr std::string_view kWrapped = "\\u005C";
    const std::string stored = object.GETSTRING(key);
    std::string text;
    text.reserve(stored.size());
    for (size_t i = 0; i < stored.size();) {
        // compare with a count running past the end compares only what is left, so a tail shorter
        // than six characters never matches and is copied unchanged.
        if (stored.compare(i, kWrapped.size(), kWrapped) == 0) {
            text += '\\';
            i += kWrapped.size();
        } else {
            text += stored[i++];
        }
    }
    return text;
}

int64_t TimeToMinutes(const std::string& text) {
    // "23:59" gives 23*60+59 = 1439; "7" gives 7*60 + 0 = 420, because the minutes substring
    // starts past the end and is empty.
    return digitsValue(substring(text, 0, 2)) * 60 + digitsValue(substring(text, 3, 2));
}

bool readSalesOrder(const json::JSONOBJECT& o, uint16_t ownerId, SalesOrder& out,
                    std::string& refusal) {
    out.serverId = serverIdOf(o);
    if (out.serverId == 0) {
        refusal = kNoServerId;
        return false;
    }
    out.date = o.GETDATE("TANGGAL");
    if (out.date.empty()) {
        // Numbering and the lines need the date; an order without one cannot be placed.
        refusal = "its date \"TANGGAL\" is empty or unreadable";
        return false;
    }
    // Division and customer are read once because the header and every line use them.
    out.division = o.GETLONGINT("DIVISI_ID");
    const int64_t customer = o.GETLONGINT("PELANG");
    const double discountValue = o.GETFLOAT("DISC_NILAI");
    // Entries are in the order the table receives them. A member that cannot be converted throws
    // from its getter and ends the whole read. DISC_PERST is stored as 0 whenever DISC_NILAI is
    // above 0: amount 5000 with percent 10 keeps 5000 and stores 0 percent.
    out.header = {
        {"IMP_OWNID", integer(ownerId)},
        {"DBF_VLD", text("MTST")},
        {"INPUT_OLEH", integer(-1)},
        {"TGL_INPUT", date(rt::Date::today())},
        {"JAM_INPUT", text(timeOfDay())},
        {"WEB", integer(1)},
        {"DIVISI_ID", integer(out.division)},
        {"JENPEN_ID", integer(o.GETLONGINT("JENPEN_ID"))},
        {"ECRLST_ID", integer(0)},
        {"PO", text(sentText(o, "PO"))},
        {"TANGGAL", date(out.date)},
        {"PUKUL", integer(TimeToMinutes(o.GETSTRING("PUKUL")))},
        {"TGL_KIRIM", date(o.GETDATE("TGL_KIRIM"))},
        {"PELANG", integer(customer)},
        {"PELEXT_ID", integer(o.GETLONGINT("PELEXT_ID"))},
        {"PEL_NAMA", text(sentText(o, "PEL_NAMA"))},
        {"PEL_ALAMAT", text(sentText(o, "PEL_ALAMAT"))},
        {"SALES", integer(o.GETLONGINT("SALES"))},
        {"MAUANG", integer(o.GETWORD("MAUANG"))},
        {"TOT_HARGA", decimal(o.GETFLOAT("TOT_HARGA"))},
        {"TOT_HAREX1", decimal(o.GETFLOAT("TOT_HAREX1"))},
        {"TOT_HAREX2", decimal(o.GETFLOAT("TOT_HAREX2"))},
        {"TOT_DISC", decimal(o.GETFLOAT("TOT_DISC"))},
        {"DISC_NILAI", decimal(discountValue)},
        {"DISC_PERST", decimal(discountValue > 0 ? 0.0 : o.GETFLOAT("DISC_PERST"))},
        {"PPN_TIPE", integer(o.GETWORD("PPN_TIPE"))},
        {"PPN_PERS", decimal(o.GETFLOAT("PPN_PERS"))},
        {"PPN_NILAI", decimal(o.GETFLOAT("PPN_NILAI"))},
        {"CATATAN", text(sentText(o, "CATATAN"))},
        {"CATATAN2", text(sentText(o, "CATATAN2"))},
        {"EXP_OLEH", integer(0)},
        {"EXP_TGL", date(rt::Date())},
        {"EXP_JAM", text("")},
        {"KVSO_ID", integer(out.serverId)},
    };

    // Cleared so a reused SalesOrder never keeps lines of an earlier order, also when this one has
    // none.
    out.lines.clear();
    // A count of 0 accepts the order without lines even if "saloex" is present. Otherwise the
    // array's own SIZE(), not the count, decides how many lines are read.
    if (o.GETDWORD("totalsaloex") == 0) return true;
    const std::shared_ptr<json::JSONARRAY> lines = o.GETJSONARRAY("saloex");
    if (!lines) {
        refusal = "its lines are announced but \"saloex\" is missing";
        return false;
    }
    // Array positions run from 1 to SIZE(), and a refusal names the same 1-based number.
    for (uint32_t j = 1; j <= lines->SIZE(); ++j) {
        const json::NodeRef node = lines->GETJSON(j);
        const std::shared_ptr<json::JSONOBJECT> l = node ? node->VALASOBJECT() : nullptr;
        // A refusal here leaves out.lines holding the lines read before it.
        if (!l) {
            refusal = "line " + std::to_string(j) + " is not an object";
            return false;
        }
        // SALORD_ID holds 0 until the header id is known; PELANG and TANGGAL repeat the header's
        // values.
        out.lines.push_back({
            {"DBF_VLD", text("MTST")},
            {"SALORD_ID", integer(0)},
            {"PELANG", integer(customer)},
            {"TANGGAL", date(out.date)},
            {"STOCK_ID", integer(l->GETLONGINT("STOCK_ID"))},
            {"STOCK_NON", text(sentText(*l, "STOCK_NON"))},
            {"SATUAN_C", text(sentText(*l, "SATUAN_C"))},
            {"SATUAN", integer(l->GETWORD("SATUAN"))},
            {"JUMLAH", decimal(l->GETFLOAT("JUMLAH"))},
            {"BON_SATUAN", integer(l->GETWORD("BON_SATUAN"))},
            {"BON_JUMLAH", decimal(l->GETFLOAT("BON_JUMLAH"))},
            {"HARGA", decimal(l->GETFLOAT("HARGA"))},
            {"HARGA_EX1", decimal(l->GETFLOAT("HARGA_EX1"))},
            {"HARGA_EX2", decimal(l->GETFLOAT("HARGA_EX2"))},
            {"DISC_NILAI", decimal(l->GETFLOAT("DISC_NILAI"))},
            {"DISC_PERS", decimal(l->GETFLOAT("DISC_PERS"))},
            {"DISC_PERS2", decimal(l->GETFLOAT("DISC_PERS2"))},
            {"DISC_PERS3", decimal(l->GETFLOAT("DISC_PERS3"))},
            {"MAST_DISC", decimal(l->GETFLOAT("MAST_DISC"))},
            {"MAST_PPN", decimal(l->GETFLOAT("MAST_PPN"))},
            {"CATATAN", text(sentText(*l, "CATATAN"))},
        });
    }
    return true;
}

}  // namespace zv::import
