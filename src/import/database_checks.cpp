/*
 * Loads the package settings into the application context and refuses a database that cannot be
 * imported into. The tables are handled in a fixed order: S_KONTRO, then S_KONCAB, then S_DIVISI.
 * Each is opened shared, read and closed by alias before the next. The first failure shows one
 * error box and returns, so fields read earlier are already set. The width of the division ID
 * field is passed on to the numbering code.
 */
#include "import/database_checks.h"

#include "import/accounting_tables.h"
#include "import/functions.h"
#include "import/numbering.h"
#include "runtime/call_level.h"
#include "runtime/convert.h"

namespace zv::import {

namespace {
// A numeric field as a whole number; anything else (a missing field gives nil) counts as 0.
int64_t wholeNumber(const rt::Value& v) {
    if (v.type() == rt::Type::Integer) return v.asInt();
    // A float is cut toward zero: 854.9 counts as 854.
    if (v.type() == rt::Type::Float) return static_cast<int64_t>(v.asDouble());
    return 0;
}
}  // namespace

bool checkAccountingDatabase(http::GLOBALVARIABLE& context, http::WindowLink& window) {
    ZV_CALL_LEVEL("WINSTARTING:BUTTONSTART2");
    namespace t = tables;
    if (!VOOpenTable(t::kontro::kFile, t::kontro::kAlias, context.CLOKASISTDB, true)) {
        window.errorBox("Could not open file S_KONTRO.KVX !");
        return false;
    }
    // A missing or non-numeric VERSI reads as 0 and is refused. The alias is closed before the box
    // so the table is not left open.
    if (wholeNumber(VOFieldGet(t::kontro::kVersion)) < t::kontro::kMinimumVersion) {
        VOCloseAlias(t::kontro::kAlias);
        window.errorBox(
            "Unsupported Version of Database (You must using the newest version of "
            "VU-Vodatansi to update Database) !");
        return false;
    }
    const rt::Value web = VOFieldGet(t::kontro::kWebLocation);
    // A value that is not text leaves the location empty, and the blank check further down refuses
    // it.
    context.CLOKASIWEB = web.type() == rt::Type::Text ? rt::trim(web.asText()) : std::string();
    context.DWDATAID = static_cast<uint32_t>(wholeNumber(VOFieldGet(t::kontro::kDataId)));
    context.DWVERSI = static_cast<uint32_t>(wholeNumber(VOFieldGet(t::kontro::kVersion)));
    context.WNOSECARA = static_cast<uint16_t>(wholeNumber(VOFieldGet(t::kontro::kNumberingPeriod)));
    const rt::Value perDivision = VOFieldGet(t::kontro::kPerDivision);
    // Only a logic true switches numbering per division on; nil or any other type means off.
    context.LNOPERDIVISI = perDivision.type() == rt::Type::Logic && perDivision.asLogic();
    VOCloseAlias(t::kontro::kAlias);

    if (!VOOpenTable(t::koncab::kFile, t::koncab::kAlias, context.CLOKASISTDB, true)) {
        window.errorBox("Could not open file S_KONCAB.KVX !");
        return false;
    }
    context.WOWNERID = static_cast<uint16_t>(wholeNumber(VOFieldGet(t::koncab::kOwner)));
    VOCloseAlias(t::koncab::kAlias);

    // This check comes after S_KONCAB, so a blank web location is reported only when S_KONCAB
    // opened, and the owner number is already stored by then.
    if (context.CLOKASIWEB.empty()) {
        window.errorBox("Empty Web Location !");
        return false;
    }

    if (!VOOpenTable(t::divisi::kFile, t::divisi::kAlias, context.CLOKASISTDB, true)) {
        window.errorBox("Could not open file S_DIVISI.KVX !");
        return false;
    }
    // The width is taken from the open table, not assumed; document counter keys depend on it.
    setDivisionIdWidth(VOFieldLen(t::divisi::kId));
    VOCloseAlias(t::divisi::kAlias);
    return true;
}

}  // namespace zv::import
