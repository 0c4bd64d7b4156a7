#pragma once
// The accounting package's tables as this importer uses them: file names, aliases, orders, the
// fields read and written, and the values with a fixed meaning. The package owns the tables and
// their layouts; widths are always read from the open table, never assumed here.
//
// Every table is opened shared from the data folder under an alias equal to its base name.
#include <cstdint>

namespace zv::import::tables {

// ---- conventions shared by the package's tables (honoured where the field exists) ----
inline constexpr const char* kValidity = "DBF_VLD";  // "MTST" marks a complete record
inline constexpr const char* kValidMark = "MTST";
inline constexpr const char* kDeletedOn = "TGL_HAPUS";  // date a record was deleted
inline constexpr const char* kLockedBy = "KUNCI_OLEH";  // lock marks
inline constexpr const char* kLockedOn = "TGL_KUNCI";
inline constexpr const char* kLockedAt = "JAM_KUNCI";  // "HH:MM:SS", 24-hour
inline constexpr int64_t kImporterUser = -1;           // our user number (KUNCI_OLEH, INPUT_OLEH)

// ---- S_KONTNO: document counters, one record per kind, division and year ----
namespace kontno {
inline constexpr const char* kFile = "S_KONTNO.KVX";
inline constexpr const char* kAlias = "S_KONTNO";
inline constexpr const char* kOrder = "UNTUK";  // kind + division (field widths) + year (4)
inline constexpr const char* kKind = "UNTUK";
inline constexpr const char* kDivision = "DIVISI_ID";
inline constexpr const char* kYear = "TAHUN";
inline constexpr const char* kYearCounter = "LAST_00";
inline constexpr const char* kCounterPrefix = "LAST_";  // + MM (monthly) or + MMDD (daily)
}  // namespace kontno

// ---- S_TABLID: record-id counters; record n counts table number n ----
namespace tablid {
inline constexpr const char* kFile = "S_TABLID.KVX";
inline constexpr const char* kAlias = "S_TABLID";
inline constexpr const char* kLastId = "LAST_ID";
inline constexpr const char* kName = "TEXT_ID";
inline constexpr uint32_t kSalordTable = 28;
inline constexpr const char* kSalordName = "S_SALORD";
inline constexpr const char* kUnknownName = "UNKNOWN";
}  // namespace tablid

// ---- S_SALORD: sales-order headers ----
namespace salord {
inline constexpr const char* kFile = "S_SALORD.KVX";
inline constexpr const char* kAlias = "S_SALORD";
inline constexpr const char* kOrderServerId = "KVSO_ID";
inline constexpr const char* kOrderNo = "NO";
inline constexpr const char* kOrderId = "ID";
inline constexpr const char* kId = "ID";
inline constexpr const char* kNo = "NO";
inline constexpr uint16_t kDocumentKind = 5;  // S_KONTNO UNTUK of sales orders
inline constexpr int64_t kDivision = 0;       // imported orders are numbered in division 0
inline constexpr const char* kServerId = "KVSO_ID";
inline constexpr int64_t kFromWeb = 1;  // WEB
// The header fields the import writes, in the order it writes them (after ID and NO).
inline constexpr const char* kWrittenFields[] = {
    "IMP_OWNID",  "DBF_VLD",   "INPUT_OLEH", "TGL_INPUT",  "JAM_INPUT", "WEB",       "DIVISI_ID",
    "JENPEN_ID",  "ECRLST_ID", "PO",         "TANGGAL",    "PUKUL",     "TGL_KIRIM", "PELANG",
    "PELEXT_ID",  "PEL_NAMA",  "PEL_ALAMAT", "SALES",      "MAUANG",    "TOT_HARGA", "TOT_HAREX1",
    "TOT_HAREX2", "TOT_DISC",  "DISC_NILAI", "DISC_PERST", "PPN_TIPE",  "PPN_PERS",  "PPN_NILAI",
    "CATATAN",    "CATATAN2",  "EXP_OLEH",   "EXP_TGL",    "EXP_JAM",   "KVSO_ID"};
}  // namespace salord

// ---- S_SALOEX: sales-order lines ----
namespace saloex {
inline constexpr const char* kFile = "S_SALOEX.KVX";
inline constexpr const char* kAlias = "S_SALOEX";
inline constexpr const char* kOrderHeader = "SALORD_ID";
inline constexpr const char* kHeader = "SALORD_ID";
// The line fields the import writes, in the order it writes them.
inline constexpr const char* kWrittenFields[] = {
    "DBF_VLD",    "SALORD_ID", "PELANG",     "TANGGAL",    "STOCK_ID",  "STOCK_NON", "SATUAN_C",
    "SATUAN",     "JUMLAH",    "BON_SATUAN", "BON_JUMLAH", "HARGA",     "HARGA_EX1", "HARGA_EX2",
    "DISC_NILAI", "DISC_PERS", "DISC_PERS2", "DISC_PERS3", "MAST_DISC", "MAST_PPN",  "CATATAN"};
}  // namespace saloex

// ---- read once at Start ----
namespace kontro {
inline constexpr const char* kFile = "S_KONTRO.KVX";
inline constexpr const char* kAlias = "S_KONTRO";
inline constexpr const char* kVersion = "VERSI";
inline constexpr int64_t kMinimumVersion = 854;
inline constexpr const char* kWebLocation = "KV_SO";
inline constexpr const char* kDataId = "DATAID";
inline constexpr const char* kNumberingPeriod = "NO_SECARA";  // 1 day, 2 month, 3 year
inline constexpr const char* kPerDivision = "NO_DIVISI";
}  // namespace kontro
namespace koncab {
inline constexpr const char* kFile = "S_KONCAB.KVX";
inline constexpr const char* kAlias = "S_KONCAB";
inline constexpr const char* kOwner = "OWNER";
}  // namespace koncab
namespace divisi {
inline constexpr const char* kFile = "S_DIVISI.KVX";
inline constexpr const char* kAlias = "S_DIVISI";
inline constexpr const char* kId = "ID";  // its width is the division part of document keys
}  // namespace divisi

// Numbering periods (S_KONTRO NO_SECARA); any other value means no counter.
enum class Period : uint16_t { Day = 1, Month = 2, Year = 3 };

}  // namespace zv::import::tables
