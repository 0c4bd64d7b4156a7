/*
 * Runs one simulated package user against the shared tables through the importer's table-access
 * functions, which act on the global workspace's current work area. Each method therefore selects
 * the alias it works on before calling them. The constructor installs this user's context as the
 * global instance and reads the numbering settings, and the destructor closes every table and
 * clears the instance. step chooses between deleting, editing and entering from the step count. A
 * lock, number or append that cannot be had is counted and printed as busy instead of thrown.
 */
#include "package_user.h"

#include <cstdio>

#include "import/accounting_tables.h"
#include "import/functions.h"
#include "import/lock_retry.h"
#include "import/numbering.h"
#include "runtime/convert.h"
#include "runtime/runtime_error.h"

namespace zv::tools {

namespace {
namespace t = import::tables;
using import::workspace;
using rt::Value;

// Retries of a package user before giving up a lock or an append (about 25 s).
constexpr int kRetries = 50;

std::string timeOfDay() {
    rt::Settings colons = rt::settings();
    colons.timeSep = ':';
    return rt::timeNow(colons);
}

// Appends to the current table, retrying while another user holds the append lock. A blank
// record another user overtook stays behind unmarked, as the guarded append leaves it.
bool appendPaced(engine::WorkArea& area) {
    import::LockRetryPacer pacer(kRetries);
    // VOAppend works on the selected table, so the caller must select this area first. Before each
    // wait, a lock still held on the current record is released.
    for (;;) {
        if (import::VOAppend(false)) return true;
        if (area.recno() > 0 && area.isLocked(area.recno())) area.unlock(area.recno());
        if (!pacer.wait()) return false;
    }
}

// Gives up after the pacer's retries and returns false without the lock.
bool lockPaced(engine::WorkArea& area, uint32_t recno) {
    import::LockRetryPacer pacer(kRetries);
    while (!area.rlock(recno))
        if (!pacer.wait()) return false;
    return true;
}

// Fields the table lacks (position 0) are skipped without error.
void put(engine::WorkArea& area, const char* field, const Value& value) {
    if (const int pos = area.fieldPos(field); pos > 0) area.fieldPut(pos, value);
}

// Blank or non-integer values read as 0.
int64_t whole(const Value& v) {
    return v.type() == rt::Type::Integer ? v.asInt() : 0;
}
}  // namespace

PackageUser::PackageUser(const SimOptions& options, int user)
    : options_(options), user_(user), random_(options.seed * 7919u + unsigned(user)) {
    // Installed before any import call, since the numbering calls use WNOSECARA and LNOPERDIVISI
    // from this context.
    http::GLOBALVARIABLE::setInstance(&context_);
    auto open = [&](const char* file, const char* alias) {
        if (!import::VOOpenTable(file, alias, options_.db, true))
            rt::raise(rt::GenCode::Open, "KVXSIM", "DBUSEAREA", "table missing",
                      options_.db + file);
    };
    open(t::kontro::kFile, t::kontro::kAlias);
    // A non-integer numbering period reads as 0.
    context_.WNOSECARA =
        static_cast<uint16_t>(whole(import::VOFieldGet(t::kontro::kNumberingPeriod)));
    const Value perDivision = import::VOFieldGet(t::kontro::kPerDivision);
    // Only a logic true turns on numbering per division.
    context_.LNOPERDIVISI = perDivision.type() == rt::Type::Logic && perDivision.asLogic();
    import::VOCloseAlias(t::kontro::kAlias);
    // S_DIVISI is opened only to take the width of its ID field, then closed; four tables stay
    // open.
    open(t::divisi::kFile, t::divisi::kAlias);
    import::setDivisionIdWidth(import::VOFieldLen(t::divisi::kId));
    import::VOCloseAlias(t::divisi::kAlias);
    open(t::kontno::kFile, t::kontno::kAlias);
    open(t::tablid::kFile, t::tablid::kAlias);
    open(t::saloex::kFile, t::saloex::kAlias);
    open(t::salord::kFile, t::salord::kAlias);
    // The width of NO is passed to every number lookup.
    noWidth_ = import::VOFieldLen(t::salord::kNo);
}

PackageUser::~PackageUser() {
    workspace().closeAll();
    http::GLOBALVARIABLE::setInstance(nullptr);
}

void PackageUser::step() {
    ++steps_;
    // steps_ starts counting at 1. A due deletion wins over an edit, but with no own orders it
    // falls through to the edit check. With deleteEvery 5 and editEvery 3, step 15 deletes.
    if (options_.deleteEvery > 0 && steps_ % options_.deleteEvery == 0 && !own_.empty())
        deleteOrder();
    else if (options_.editEvery > 0 && steps_ % options_.editEvery == 0)
        editOrder();
    else
        enterOrder();
}

void PackageUser::say(const std::string& line) {
    const std::string text = "kvxsim " + std::to_string(user_) + " " + line + "\n";
    // The whole line goes out in one write and is flushed at once.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void PackageUser::busy(const std::string& what) {
    ++tally_.busy;
    say("busy " + what);
}

void PackageUser::enterOrder() {
    const rt::Date date = options_.date.empty() ? rt::Date::today() : options_.date;
    // The counter row uses division 0 unless numbering is per division, while DIVISI_ID in the
    // header always gets the configured division.
    const int64_t division = context_.LNOPERDIVISI ? options_.division : 0;
    auto& ws = workspace();
    engine::WorkArea& salord = *ws.find(t::salord::kAlias);
    engine::WorkArea& saloex = *ws.find(t::saloex::kAlias);
    ws.select(t::salord::kAlias);
    const import::NumberingResult number =
        import::firstFreeDocumentNumber(t::salord::kDocumentKind, division, date, noWidth_);
    if (!number.ok()) return busy(number.failure);
    if (!appendPaced(salord)) {
        // The number lookup leaves the counter locked, so it is released here when no header could
        // be appended.
        ws.runIn(t::kontno::kAlias, [](engine::WorkArea& a) { a.unlockAll(); });
        return busy("S_SALORD: no header appended");
    }
    // The header stays locked from its append until every line is written.
    const uint32_t header = salord.recno();
    put(salord, t::salord::kNo, Value::integer(number.value));
    put(salord, "TANGGAL", Value::date(date));
    put(salord, "DIVISI_ID", Value::integer(options_.division));
    put(salord, "INPUT_OLEH", Value::integer(user_));
    put(salord, "TGL_INPUT", Value::date(rt::Date::today()));
    put(salord, "JAM_INPUT", Value::text(timeOfDay()));
    put(salord, "PELANG", Value::integer(200 + user_));
    put(salord, "PEL_NAMA", Value::text("kvxsim user " + std::to_string(user_)));
    salord.commit();
    // The number is in the header before the counter lets the next user count on from it.
    const import::NumberingResult stored =
        import::KontNo_Put(t::salord::kDocumentKind, division, date, number.value);
    // KontNo_Put works in S_KONTNO, so the header is selected and found again before it is
    // touched.
    ws.select(t::salord::kAlias);
    salord.goTo(header);
    if (!stored.ok()) {
        // The validity mark is cleared and the header deleted, so it never counts as an order;
        // then the lock is released.
        put(salord, t::kValidity, Value::text(""));
        salord.deleteRecord();
        salord.commit();
        salord.unlock(header);
        return busy(stored.failure);
    }
    const import::NumberingResult id =
        import::TableID_Assign(true, t::salord::kId, t::tablid::kSalordTable, t::tablid::kAlias);
    if (!id.ok()) {
        // Repositions in case the id assignment moved the record pointer.
        salord.goTo(header);
        put(salord, t::kValidity, Value::text(""));
        salord.deleteRecord();
        salord.commit();
        salord.unlock(header);
        return busy(id.failure);
    }
    Entered entered{header, id.value, {}};
    ws.select(t::saloex::kAlias);
    for (int i = 0; i < options_.lines; ++i) {
        // A failed line append ends the lines but keeps the order with the lines already written.
        if (!appendPaced(saloex)) {
            busy("S_SALOEX: no line appended");
            break;
        }
        const uint32_t line = saloex.recno();
        put(saloex, t::saloex::kHeader, Value::integer(id.value));
        put(saloex, "PELANG", Value::integer(200 + user_));
        put(saloex, "TANGGAL", Value::date(date));
        put(saloex, "STOCK_ID", Value::integer(1000 + i));
        put(saloex, "JUMLAH", Value::integer(1 + i));
        put(saloex, "HARGA", Value::integer(2500));
        saloex.commit();
        // Each line is released right after its commit; only the header lock lasts across the
        // loop.
        saloex.unlock(line);
        entered.lines.push_back(line);
    }
    ws.select(t::salord::kAlias);
    // A final commit and release of the header ends the order.
    salord.goTo(header);
    salord.commit();
    salord.unlock(header);

    std::string lines;
    for (uint32_t r : entered.lines) lines += (lines.empty() ? "" : ",") + std::to_string(r);
    char dated[16];
    // The date prints as yyyymmdd, for example 20260315.
    std::snprintf(dated, sizeof dated, "%04d%02d%02d", date.year(), date.month(), date.day());
    say("order NO=" + std::to_string(number.value) + " ID=" + std::to_string(id.value) +
        " DATE=" + dated + " DIVISI=" + std::to_string(division) +
        " HEADER=" + std::to_string(header) + " LINES=" + lines);
    own_.push_back(std::move(entered));
    ++tally_.orders;
}

void PackageUser::editOrder() {
    engine::WorkArea& salord = *workspace().find(t::salord::kAlias);
    workspace().select(t::salord::kAlias);
    const uint32_t count = salord.recCount();
    if (count == 0) return;
    // Any record may be edited, not only this user's; with count 10 and a draw of 23, it is record
    // 4.
    const uint32_t recno = 1 + static_cast<uint32_t>(random_() % count);
    salord.goTo(recno);
    // Deleted records and records without the validity mark are skipped without being counted.
    if (salord.deleted() || import::VOFieldGet(t::kValidity) != Value::text(t::kValidMark)) return;
    if (!lockPaced(salord, recno))
        return busy("S_SALORD: header " + std::to_string(recno) + " not locked for an edit");
    // This user's lock marks stay on disk between the two commits, and the locked-by mark goes
    // back to 0 before the record lock is released.
    put(salord, t::kLockedBy, Value::integer(user_));
    put(salord, t::kLockedOn, Value::date(rt::Date::today()));
    put(salord, t::kLockedAt, Value::text(timeOfDay()));
    put(salord, "CATATAN2", Value::text("edited by kvxsim user " + std::to_string(user_)));
    salord.commit();
    put(salord, t::kLockedBy, Value::integer(0));
    salord.commit();
    salord.unlock(recno);
    say("edit HEADER=" + std::to_string(recno));
    ++tally_.edits;
}

void PackageUser::deleteOrder() {
    // A copy is taken because the order leaves own_ before the delete is tried, so a failed delete
    // is not tried again.
    const Entered order = own_[random_() % own_.size()];
    std::erase_if(own_, [&](const Entered& e) { return e.header == order.header; });
    auto dropRecord = [&](const char* alias, uint32_t recno) {
        // Each record is locked, dated, deleted, committed and released within its own table.
        return workspace().runIn(alias, [&](engine::WorkArea& area) {
            if (!lockPaced(area, recno)) return false;
            area.goTo(recno);
            put(area, t::kDeletedOn, Value::date(rt::Date::today()));
            area.deleteRecord();
            area.commit();
            area.unlock(recno);
            return true;
        });
    };
    // When the header fails, the lines are left alone; a failed line is reported busy, but the
    // deletion is still counted.
    if (!dropRecord(t::salord::kAlias, order.header))
        return busy("S_SALORD: header " + std::to_string(order.header) + " not locked to delete");
    for (uint32_t line : order.lines)
        if (!dropRecord(t::saloex::kAlias, line))
            busy("S_SALOEX: line " + std::to_string(line) + " not locked to delete");
    say("delete HEADER=" + std::to_string(order.header) + " ID=" + std::to_string(order.id));
    ++tally_.deletes;
}

}  // namespace zv::tools
