#include "import/sales_order.h"

#include <cctype>

#include "json/json_array.h"
#include "runtime/convert.h"

namespace zv::import {

namespace {
// The number value of a short text as the run-time's Val() reads it: leading digits, other
// characters end it; none gives 0.
int64_t digitsValue(const std::string& text) {
    int64_t value = 0;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

std::string substring(const std::string& text, size_t from, size_t count) {
    return from < text.size() ? text.substr(from, count) : std::string();
}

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

int64_t TimeToMinutes(const std::string& text) {
    return digitsValue(substring(text, 0, 2)) * 60 + digitsValue(substring(text, 3, 2));
}

bool readSalesOrder(const json::JSONOBJECT& o, uint16_t ownerId, SalesOrder& out,
                    std::string& refusal) {
    out.serverId = o.GETDWORD("ID");
    out.date = o.GETDATE("TANGGAL");
    const int64_t customer = o.GETLONGINT("PELANG");
    const double discountValue = o.GETFLOAT("DISC_NILAI");
    out.header = {
        {"IMP_OWNID", integer(ownerId)},
        {"DBF_VLD", text("MTST")},
        {"INPUT_OLEH", integer(-1)},
        {"TGL_INPUT", date(rt::Date::today())},
        {"JAM_INPUT", text(timeOfDay())},
        {"WEB", integer(1)},
        {"DIVISI_ID", integer(o.GETLONGINT("DIVISI_ID"))},
        {"JENPEN_ID", integer(o.GETLONGINT("JENPEN_ID"))},
        {"ECRLST_ID", integer(0)},
        {"PO", text(o.GETSTRING("PO"))},
        {"TANGGAL", date(out.date)},
        {"PUKUL", integer(TimeToMinutes(o.GETSTRING("PUKUL")))},
        {"TGL_KIRIM", date(o.GETDATE("TGL_KIRIM"))},
        {"PELANG", integer(customer)},
        {"PELEXT_ID", integer(o.GETLONGINT("PELEXT_ID"))},
        {"PEL_NAMA", text(o.GETSTRING("PEL_NAMA"))},
        {"PEL_ALAMAT", text(o.GETSTRING("PEL_ALAMAT"))},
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
        {"CATATAN", text(o.GETSTRING("CATATAN"))},
        {"CATATAN2", text(o.GETSTRING("CATATAN2"))},
        {"EXP_OLEH", integer(0)},
        {"EXP_TGL", date(rt::Date())},
        {"EXP_JAM", text("")},
        {"KVSO_ID", integer(out.serverId)},
    };

    out.lines.clear();
    if (o.GETDWORD("totalsaloex") == 0) return true;
    const std::shared_ptr<json::JSONARRAY> lines = o.GETJSONARRAY("saloex");
    if (!lines) {
        refusal = "its lines are announced but \"saloex\" is missing";
        return false;
    }
    for (uint32_t j = 1; j <= lines->SIZE(); ++j) {
        const json::NodeRef node = lines->GETJSON(j);
        const std::shared_ptr<json::JSONOBJECT> l = node ? node->VALASOBJECT() : nullptr;
        if (!l) {
            refusal = "line " + std::to_string(j) + " is not an object";
            return false;
        }
        out.lines.push_back({
            {"DBF_VLD", text("MTST")},
            {"SALORD_ID", integer(0)},
            {"PELANG", integer(customer)},
            {"TANGGAL", date(out.date)},
            {"STOCK_ID", integer(l->GETLONGINT("STOCK_ID"))},
            {"STOCK_NON", text(l->GETSTRING("STOCK_NON"))},
            {"SATUAN_C", text(l->GETSTRING("SATUAN_C"))},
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
            {"CATATAN", text(l->GETSTRING("CATATAN"))},
        });
    }
    return true;
}

}  // namespace zv::import
