/*
 * Lists the keys the import cycle reads from an order header and from each of its lines, each
 * paired with the kind of getter used to read it. Tests walk these tables to check that every key
 * is present and has the matching JSON type. readAsText then reads any listed member through that
 * same getter as text, so two orders can be compared the way the cycle would see them.
 */
#pragma once
// The keys the import cycle reads from an order and from its lines, with the getter it uses.
#include <string>

#include "json/json_object.h"

namespace zv::demo::test {

// Names the JSONOBJECT getter used for a key: DWord, LongInt and Word are the integer getters,
// Float is GETFLOAT, Text is GETSTRING and Date is GETDATE.
enum class Read { DWord, LongInt, Word, Float, Text, Date };

struct OrderKey {
    const char* name;
    Read read;
};

// The header table ends with totalsaloex, the line count the cycle reads, so the count is checked
// like any other key.
inline constexpr OrderKey kHeaderKeys[] = {
    {"ID", Read::DWord},          {"TANGGAL", Read::Date},    {"DIVISI_ID", Read::LongInt},
    {"JENPEN_ID", Read::LongInt}, {"PELANG", Read::LongInt},  {"PELEXT_ID", Read::LongInt},
    {"SALES", Read::LongInt},     {"PO", Read::Text},         {"PEL_NAMA", Read::Text},
    {"PEL_ALAMAT", Read::Text},   {"CATATAN", Read::Text},    {"CATATAN2", Read::Text},
    {"PUKUL", Read::Text},        {"TGL_KIRIM", Read::Date},  {"MAUANG", Read::Word},
    {"PPN_TIPE", Read::Word},     {"TOT_HARGA", Read::Float}, {"TOT_HAREX1", Read::Float},
    {"TOT_HAREX2", Read::Float},  {"TOT_DISC", Read::Float},  {"DISC_NILAI", Read::Float},
    {"DISC_PERST", Read::Float},  {"PPN_PERS", Read::Float},  {"PPN_NILAI", Read::Float},
    {"totalsaloex", Read::DWord},
};

// Line keys may share a name with header keys, as CATATAN and DISC_NILAI do; they are read from
// each object in the saloex array.
inline constexpr OrderKey kLineKeys[] = {
    {"STOCK_ID", Read::LongInt}, {"STOCK_NON", Read::Text},   {"SATUAN_C", Read::Text},
    {"CATATAN", Read::Text},     {"SATUAN", Read::Word},      {"BON_SATUAN", Read::Word},
    {"JUMLAH", Read::Float},     {"BON_JUMLAH", Read::Float}, {"HARGA", Read::Float},
    {"HARGA_EX1", Read::Float},  {"HARGA_EX2", Read::Float},  {"DISC_NILAI", Read::Float},
    {"DISC_PERS", Read::Float},  {"DISC_PERS2", Read::Float}, {"DISC_PERS3", Read::Float},
    {"MAST_DISC", Read::Float},  {"MAST_PPN", Read::Float},
};

// The member as the cycle's getter reads it, as text, so two orders can be compared key by key.
inline std::string readAsText(const json::JSONOBJECT& o, const OrderKey& key) {
    // Text has no case of its own: it breaks out to the GETSTRING return after the switch, which
    // also covers any value outside the listed cases.
    switch (key.read) {
        case Read::DWord:
            return std::to_string(o.GETDWORD(key.name));
        case Read::LongInt:
            return std::to_string(o.GETLONGINT(key.name));
        case Read::Word:
            return std::to_string(o.GETWORD(key.name));
        case Read::Float:
            // std::to_string prints a double with six decimals, so 12500.5 reads "12500.500000"
            // and two floats compare equal when they agree to six places.
            return std::to_string(o.GETFLOAT(key.name));
        case Read::Date:
            // A date is compared through dtos() of the parsed date, not through the text it was
            // written as.
            return o.GETDATE(key.name).dtos();
        case Read::Text:
            break;
    }
    return o.GETSTRING(key.name);
}

}  // namespace zv::demo::test
