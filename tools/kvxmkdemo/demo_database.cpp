/*
 * Builds a demo database by creating each table fresh through one engine Workspace, adding its
 * index tags before any record is appended, and writing every value by field name. Table layouts
 * come from the constant FieldDef lists, except S_KONTNO's, which is built from the daily-counter
 * switch. Orders are written in two runs that share one numbering 1..orders+handEntered. The
 * S_KONTNO counter row of kind 5 and S_TABLID record 28 are set to that total, so numbering goes
 * on from there. Every work area is closed before the folder path is returned.
 */
#include "demo_database.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "import/engine/workspace.h"

namespace zv::tools {

namespace fs = std::filesystem;
using engine::FieldDef;
using engine::TagDef;
using engine::WorkArea;
using engine::Workspace;

namespace {

// Each entry gives a field name, a type letter, a width and a decimal count; the numeric money
// fields carry 2 decimals and the quantities 3.
const std::vector<FieldDef> kKontro = {{"VERSI", 'N', 5, 0},
                                       {"KV_SO", 'C', 100, 0},
                                       {"DATAID", 'N', 10, 0},
                                       {"NO_SECARA", 'N', 1, 0},
                                       {"NO_DIVISI", 'L', 1, 0}};
const std::vector<FieldDef> kKoncab = {{"OWNER", 'N', 5, 0}};
const std::vector<FieldDef> kDivisi = {{"ID", 'N', 3, 0}, {"NAMA", 'C', 30, 0}};
const std::vector<FieldDef> kTablid = {{"LAST_ID", 'N', 10, 0},
                                       {"TEXT_ID", 'C', 20, 0},
                                       {"KUNCI_OLEH", 'N', 5, 0},
                                       {"TGL_KUNCI", 'D', 8, 0},
                                       {"JAM_KUNCI", 'C', 8, 0}};
const std::vector<FieldDef> kSalord = {
    {"ID", 'N', 10, 0},          {"NO", 'N', 7, 0},          {"IMP_OWNID", 'N', 5, 0},
    {"DBF_VLD", 'C', 4, 0},      {"INPUT_OLEH", 'N', 5, 0},  {"TGL_INPUT", 'D', 8, 0},
    {"JAM_INPUT", 'C', 8, 0},    {"WEB", 'N', 1, 0},         {"DIVISI_ID", 'N', 3, 0},
    {"JENPEN_ID", 'N', 5, 0},    {"ECRLST_ID", 'N', 10, 0},  {"PO", 'C', 30, 0},
    {"TANGGAL", 'D', 8, 0},      {"PUKUL", 'N', 4, 0},       {"TGL_KIRIM", 'D', 8, 0},
    {"PELANG", 'N', 10, 0},      {"PELEXT_ID", 'N', 10, 0},  {"PEL_NAMA", 'C', 60, 0},
    {"PEL_ALAMAT", 'C', 100, 0}, {"SALES", 'N', 5, 0},       {"MAUANG", 'N', 3, 0},
    {"TOT_HARGA", 'N', 16, 2},   {"TOT_HAREX1", 'N', 16, 2}, {"TOT_HAREX2", 'N', 16, 2},
    {"TOT_DISC", 'N', 16, 2},    {"DISC_NILAI", 'N', 16, 2}, {"DISC_PERST", 'N', 6, 2},
    {"PPN_TIPE", 'N', 1, 0},     {"PPN_PERS", 'N', 6, 2},    {"PPN_NILAI", 'N', 16, 2},
    {"CATATAN", 'C', 100, 0},    {"CATATAN2", 'C', 100, 0},  {"EXP_OLEH", 'N', 5, 0},
    {"EXP_TGL", 'D', 8, 0},      {"EXP_JAM", 'C', 8, 0},     {"KVSO_ID", 'N', 10, 0},
    {"KUNCI_OLEH", 'N', 5, 0},   {"TGL_KUNCI", 'D', 8, 0},   {"JAM_KUNCI", 'C', 8, 0},
    {"TGL_HAPUS", 'D', 8, 0}};
const std::vector<FieldDef> kSaloex = {
    {"DBF_VLD", 'C', 4, 0},    {"SALORD_ID", 'N', 10, 0},  {"PELANG", 'N', 10, 0},
    {"TANGGAL", 'D', 8, 0},    {"STOCK_ID", 'N', 10, 0},   {"STOCK_NON", 'C', 30, 0},
    {"SATUAN_C", 'C', 10, 0},  {"SATUAN", 'N', 3, 0},      {"JUMLAH", 'N', 12, 3},
    {"BON_SATUAN", 'N', 3, 0}, {"BON_JUMLAH", 'N', 12, 3}, {"HARGA", 'N', 16, 2},
    {"HARGA_EX1", 'N', 16, 2}, {"HARGA_EX2", 'N', 16, 2},  {"DISC_NILAI", 'N', 16, 2},
    {"DISC_PERS", 'N', 6, 2},  {"DISC_PERS2", 'N', 6, 2},  {"DISC_PERS3", 'N', 6, 2},
    {"MAST_DISC", 'N', 16, 2}, {"MAST_PPN", 'N', 16, 2},   {"CATATAN", 'C', 100, 0},
    {"TGL_HAPUS", 'D', 8, 0},  {"KUNCI_OLEH", 'N', 5, 0},  {"TGL_KUNCI", 'D', 8, 0},
    {"JAM_KUNCI", 'C', 8, 0}};

// Builds UNTUK, DIVISI_ID and TAHUN, then 13 counters LAST_00..LAST_12, then the four lock and
// validity fields, which makes 20 fields. With daily counters, 366 LAST_MMDD fields go between
// them, which makes 386.
std::vector<FieldDef> kontnoFields(bool daily) {
    std::vector<FieldDef> f = {
        {"UNTUK", 'N', 3, 0}, {"DIVISI_ID", 'N', 3, 0}, {"TAHUN", 'N', 4, 0}};
    char name[32];
    for (int m = 0; m <= 12; ++m) {
        std::snprintf(name, sizeof name, "LAST_%02d", m);
        f.push_back({name, 'N', 10, 0});
    }
    if (daily) {
        // February has 29 days here, so LAST_0229 exists whatever the year.
        static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= days[m - 1]; ++d) {
                std::snprintf(name, sizeof name, "LAST_%02d%02d", m, d);
                f.push_back({name, 'N', 10, 0});
            }
    }
    for (const FieldDef& lockMark : std::vector<FieldDef>{{"KUNCI_OLEH", 'N', 5, 0},
                                                          {"TGL_KUNCI", 'D', 8, 0},
                                                          {"JAM_KUNCI", 'C', 8, 0},
                                                          {"DBF_VLD", 'C', 4, 0}})
        f.push_back(lockMark);
    return f;
}

using rt::Value;

// Only the name and key expression are set; every other TagDef member keeps its default.
TagDef tagDef(std::string name, std::string key) {
    TagDef t;
    t.name = std::move(name);
    t.key = std::move(key);
    return t;
}

// Looks the position up by name on each call; every name passed here is in the table's own field
// list.
void put(WorkArea& a, const char* field, const Value& v) {
    a.fieldPut(a.fieldPos(field), v);
}

// Deletes any old index file before creating the table, so the structural index holds only the
// tags added afterwards. The error code absorbs the case where there is no index file yet. The
// table is opened exclusive and writable, and the returned reference stays owned by the workspace.
WorkArea& fresh(Workspace& ws, const fs::path& db, const char* name,
                const std::vector<FieldDef>& fields) {
    fs::path table = db / (std::string(name) + ".KVX");
    std::error_code ec;
    fs::remove(db / (std::string(name) + ".CDX"), ec);
    ws.create(table.string(), fields);
    return ws.use(table.string(), name, /*shared=*/false, /*readOnly=*/false);
}

// Picks the counter field for an order date: with 1 and 2026-03-15 it gives LAST_0315, with 2 it
// gives LAST_03, and any other value gives LAST_00.
std::string periodField(int noSecara, rt::Date d) {
    char name[32];
    if (noSecara == 1)
        std::snprintf(name, sizeof name, "LAST_%02d%02d", d.month(), d.day());
    else if (noSecara == 2)
        std::snprintf(name, sizeof name, "LAST_%02d", d.month());
    else
        std::snprintf(name, sizeof name, "LAST_00");
    return name;
}

}  // namespace

std::string demoNoKeyExpression(int noSecara, bool noDivisi) {
    std::string key = "StrZero( NO, 7 )";
    if (noSecara >= 1 && noSecara <= 3) key += " + Str( Year( TANGGAL ), 4 )";
    if (noSecara == 1 || noSecara == 2) key += " + StrZero( Month( TANGGAL ), 2 )";
    if (noSecara == 1) key += " + StrZero( Day( TANGGAL ), 2 )";
    if (noDivisi) key += " + StrZero( DIVISI_ID, 3 )";
    return key;
}

std::string makeDemoDatabase(const std::string& folder, const DemoOptions& o) {
    fs::path db = fs::path(folder) / "ST_DB";
    fs::create_directories(db);
    Workspace ws;
    // This one date serves as order, input and line date for every record, and its year picks the
    // counter rows.
    const rt::Date date = o.orderDate;

    // S_KONTRO holds one record carrying the numbering settings that kvxsim reads back.
    WorkArea& kontro = fresh(ws, db, "S_KONTRO", kKontro);
    kontro.append();
    put(kontro, "VERSI", Value::integer(o.versi));
    put(kontro, "KV_SO", Value::text(o.kvSo));
    put(kontro, "DATAID", Value::integer(o.dataId));
    put(kontro, "NO_SECARA", Value::integer(o.noSecara));
    put(kontro, "NO_DIVISI", Value::logic(o.noDivisi));

    WorkArea& koncab = fresh(ws, db, "S_KONCAB", kKoncab);
    koncab.append();
    put(koncab, "OWNER", Value::integer(o.owner));

    WorkArea& divisi = fresh(ws, db, "S_DIVISI", kDivisi);
    const char* divisions[] = {"PUSAT", "CABANG SEMARANG", "CABANG SURABAYA", "CABANG BANDUNG"};
    // Division ids run from 0 to 3, and id 0 is the division every counter row uses.
    for (int i = 0; i < 4; ++i) {
        divisi.append();
        put(divisi, "ID", Value::integer(i));
        put(divisi, "NAMA", Value::text(divisions[i]));
    }

    WorkArea& kontno = fresh(ws, db, "S_KONTNO", kontnoFields(o.dailyCounters));
    kontno.addTag(
        tagDef("UNTUK", "StrZero( UNTUK, 3 ) + StrZero( DIVISI_ID, 3 ) + StrZero( TAHUN, 4 )"));
    // Six counter rows, kinds 1..6, for the year before the order date; their LAST_ fields are not
    // written.
    for (int kind = 1; kind <= 6; ++kind) {
        kontno.append();
        put(kontno, "UNTUK", Value::integer(kind));
        put(kontno, "DIVISI_ID", Value::integer(0));
        put(kontno, "TAHUN", Value::integer(date.year() - 1));
        put(kontno, "DBF_VLD", Value::text("MTST"));
    }
    const int allOrders = o.orders + o.handEntered;
    if (allOrders > 0 && o.noSecara >= 1 && o.noSecara <= 3) {
        kontno.append();
        put(kontno, "UNTUK", Value::integer(5));
        put(kontno, "DIVISI_ID", Value::integer(0));
        put(kontno, "TAHUN", Value::integer(date.year()));
        put(kontno, "DBF_VLD", Value::text("MTST"));
        int pos = kontno.fieldPos(periodField(o.noSecara, date));
        if (pos > 0) kontno.fieldPut(pos, Value::integer(allOrders));
    }

    WorkArea& tablid = fresh(ws, db, "S_TABLID", kTablid);
    // Record 28 is named S_SALORD and gets LAST_ID = allOrders; record 29 is named S_SALOEX and
    // its LAST_ID is not written. With fewer than 28 records, neither exists.
    for (uint32_t r = 1; r <= o.tablidRecords; ++r) {
        tablid.append();
        put(tablid, "TEXT_ID",
            Value::text(r == 28   ? "S_SALORD"
                        : r == 29 ? "S_SALOEX"
                                  : "UNKNOWN"));
        if (r == 28) put(tablid, "LAST_ID", Value::integer(allOrders));
    }

    // Tags go on before the first append, in the order KVSO_ID, NO, ID.
    WorkArea& salord = fresh(ws, db, "S_SALORD", kSalord);
    salord.addTag(tagDef("KVSO_ID", "KVSO_ID"));
    salord.addTag(tagDef("NO", demoNoKeyExpression(o.noSecara, o.noDivisi)));
    salord.addTag(tagDef("ID", "ID"));
    WorkArea& saloex = fresh(ws, db, "S_SALOEX", kSaloex);
    saloex.addTag(tagDef("SALORD_ID", "SALORD_ID"));
    // ID and NO are both i. KVSO_ID is serverIdBase + i, so with the defaults order 3 gets 50003.
    for (int i = 1; i <= o.orders; ++i) {
        salord.append();
        put(salord, "ID", Value::integer(i));
        put(salord, "NO", Value::integer(i));
        put(salord, "IMP_OWNID", Value::integer(o.owner));
        put(salord, "DBF_VLD", Value::text("MTST"));
        put(salord, "INPUT_OLEH", Value::integer(1));
        put(salord, "TGL_INPUT", Value::date(date));
        put(salord, "JAM_INPUT", Value::text("08:00:00"));
        put(salord, "WEB", Value::integer(1));
        put(salord, "TANGGAL", Value::date(date));
        // The customer cycles through 100..116 as i % 17.
        put(salord, "PELANG", Value::integer(100 + i % 17));
        put(salord, "PEL_NAMA", Value::text("Pelanggan " + std::to_string(100 + i % 17)));
        put(salord, "SALES", Value::integer(1 + i % 5));
        put(salord, "MAUANG", Value::integer(1));
        put(salord, "KVSO_ID", Value::integer(o.serverIdBase + i));
        double total = 0;
        for (int l = 1; l <= o.linesPerOrder; ++l) {
            // Line l has quantity l at 1000 × (1 + (i+l) % 9). For i=1, l=2 that is 4000, which
            // adds 8000 to the header total written after the lines.
            double qty = l, price = 1000.0 * (1 + (i + l) % 9);
            total += qty * price;
            saloex.append();
            put(saloex, "DBF_VLD", Value::text("MTST"));
            put(saloex, "SALORD_ID", Value::integer(i));
            put(saloex, "PELANG", Value::integer(100 + i % 17));
            put(saloex, "TANGGAL", Value::date(date));
            // Stock ids stay within 1..50.
            put(saloex, "STOCK_ID", Value::integer(1 + (i * 7 + l) % 50));
            put(saloex, "SATUAN", Value::integer(1));
            put(saloex, "JUMLAH", Value::floating(qty, 3));
            put(saloex, "HARGA", Value::floating(price, 2));
        }
        put(salord, "TOT_HARGA", Value::floating(total, 2));
    }
    // Hand-entered orders continue ID and NO after the generated ones and leave KVSO_ID,
    // IMP_OWNID, WEB and SALES blank. Each has two lines on stock 61 and 62.
    for (int i = o.orders + 1; i <= allOrders; ++i) {
        salord.append();
        put(salord, "ID", Value::integer(i));
        put(salord, "NO", Value::integer(i));
        put(salord, "DBF_VLD", Value::text("MTST"));
        put(salord, "INPUT_OLEH", Value::integer(1));
        put(salord, "TGL_INPUT", Value::date(date));
        put(salord, "JAM_INPUT", Value::text("10:15:00"));
        put(salord, "TANGGAL", Value::date(date));
        put(salord, "PELANG", Value::integer(200 + i));
        put(salord, "PEL_NAMA", Value::text("Toko Tangan " + std::to_string(i)));
        put(salord, "TOT_HARGA", Value::floating(5000.0 * i, 2));
        for (int l = 1; l <= 2; ++l) {
            saloex.append();
            put(saloex, "DBF_VLD", Value::text("MTST"));
            put(saloex, "SALORD_ID", Value::integer(i));
            put(saloex, "PELANG", Value::integer(200 + i));
            put(saloex, "TANGGAL", Value::date(date));
            put(saloex, "STOCK_ID", Value::integer(60 + l));
            put(saloex, "SATUAN", Value::integer(1));
            put(saloex, "JUMLAH", Value::floating(l, 3));
            put(saloex, "HARGA", Value::floating(2500.0 * i, 2));
        }
    }
    // Closes every work area before the path goes back to the caller.
    ws.closeAll();
    return db.string();
}

}  // namespace zv::tools
