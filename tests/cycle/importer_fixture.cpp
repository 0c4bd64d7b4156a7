/*
 * Builds the running importer for the cycle tests and the helpers that check what it did. The
 * constructor makes a temporary folder, points the settings table at it, installs the context as
 * the global instance, shortens the lock retry wait and starts the order server. Tests then call
 * makeDatabase, openWindow and clickStart in that order. Tables are read back into Records through
 * a workspace of their own, and order JSON is built from defaults plus overrides. Results come
 * from the server's received requests and the fake GUI's rows, and the destructor takes the setup
 * down in reverse.
 */
#include "importer_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "import/engine/workspace.h"
#include "import/functions.h"
#include "json/json_parser.h"
#include "runtime/convert.h"
#include "ui/settings_table.h"

namespace zv::testing {

// Integer values come back as they are and Float values are truncated toward zero (12.5 gives 12);
// any other type gives 0. fields.at throws std::out_of_range for a name the table lacks.
int64_t Record::num(const std::string& name) const {
    const rt::Value& v = fields.at(name);
    if (v.type() == rt::Type::Integer) return v.asInt();
    if (v.type() == rt::Type::Float) return static_cast<int64_t>(v.asDouble());
    return 0;
}

// A value that is not text gives the empty text and is not converted.
std::string Record::text(const std::string& name) const {
    const rt::Value& v = fields.at(name);
    return v.type() == rt::Type::Text ? rt::trimRight(v.asText()) : std::string();
}

std::vector<Record> readTable(const std::string& path) {
    engine::Workspace ws;
    // Opened shared and read-only, in a workspace apart from the importer's.
    engine::WorkArea& area = ws.use(path, "", /*shared=*/true, /*readOnly=*/true);
    // An empty order gives natural record order, so the vector index is the record number minus
    // one.
    area.setOrder("");
    std::vector<Record> records;
    for (area.goTop(); !area.eof(); area.skip()) {
        Record r;
        r.recno = area.recno();
        r.deleted = area.deleted();
        // Field positions run from 1 to fieldCount.
        for (int pos = 1; pos <= area.fieldCount(); ++pos)
            r.fields[area.fieldName(pos)] = area.fieldGet(pos);
        records.push_back(std::move(r));
    }
    return records;
}

demo::OrderRef orderFromJson(const std::string& json) {
    json::JSONPARSER parser;
    // A parse failure is recorded as a non-fatal test failure with the parser's message.
    EXPECT_TRUE(parser.LOADFROMSTRING(json)) << parser.CERRMSG;
    return parser.ROOTJSON()->VALASOBJECT();
}

// PELANG defaults to id % 97, so 60001 gives 55. An override with a key already present replaces
// its value, and a new key is appended after the defaults.
std::string orderJson(uint32_t id, int lines, const Members& overrides) {
    const std::string n = std::to_string(id);
    Members members = {
        {"ID", n},
        {"TANGGAL", "\"2026-03-20\""},
        {"DIVISI_ID", "1"},
        {"JENPEN_ID", "2"},
        {"PELANG", std::to_string(id % 97)},
        {"PELEXT_ID", "0"},
        {"SALES", "4"},
        {"PO", "\"PO-" + n + "\""},
        {"PEL_NAMA", "\"Toko " + n + "\""},
        {"PEL_ALAMAT", "\"Jl. Merdeka 1\""},
        {"CATATAN", "\"\""},
        {"CATATAN2", "\"\""},
        {"PUKUL", "\"08:30\""},
        {"TGL_KIRIM", "\"2026-03-21\""},
        {"MAUANG", "1"},
        {"PPN_TIPE", "1"},
        {"TOT_HARGA", "150000"},
        {"TOT_HAREX1", "0"},
        {"TOT_HAREX2", "0"},
        {"TOT_DISC", "0"},
        {"DISC_NILAI", "0"},
        {"DISC_PERST", "0"},
        {"PPN_PERS", "11"},
        {"PPN_NILAI", "16500"},
        {"totalsaloex", std::to_string(lines)},
    };
    for (const auto& [key, value] : overrides) {
        bool replaced = false;
        for (auto& member : members)
            if (member.first == key) member.second = value, replaced = true;
        if (!replaced) members.emplace_back(key, value);
    }
    std::string j = "{";
    std::optional<std::string> lineArray;  // "saloex" given: that text, "" leaves it out
    for (const auto& [key, value] : members) {
        if (key == "saloex") {
            lineArray = value;
            continue;
        }
        // An override of "" therefore removes a default member, as the Missing id case does.
        if (value.empty()) continue;  // an empty text leaves the member out
        j += "\"" + key + "\":" + value + ",";
    }
    // With "saloex" given, the trailing comma is dropped and the given text is used as it is;
    // totalsaloex still says `lines` unless it is overridden too.
    if (lineArray) {
        j.pop_back();
        return j + (lineArray->empty() ? "" : ",\"saloex\":" + *lineArray) + "}";
    }
    j += "\"saloex\":[";
    for (int i = 1; i <= lines; ++i) {
        if (i > 1) j += ",";
        j += "{\"STOCK_ID\":" + std::to_string(100 + i) +
             ",\"STOCK_NON\":\"\",\"SATUAN_C\":\"PCS\",\"SATUAN\":1,\"JUMLAH\":" +
             std::to_string(i) +
             ",\"BON_SATUAN\":1,\"BON_JUMLAH\":1,\"HARGA\":25000.5,\"HARGA_EX1\":0,"
             "\"HARGA_EX2\":0,\"DISC_NILAI\":0,\"DISC_PERS\":0,\"DISC_PERS2\":0,"
             "\"DISC_PERS3\":0,\"MAST_DISC\":0,\"MAST_PPN\":0,\"CATATAN\":\"line " +
             std::to_string(i) + "\"}";
    }
    return j + "]}";
}

ImporterFixture::ImporterFixture() {
    // mkdtemp replaces the XXXXXX in place and creates the folder, so each test gets a folder of
    // its own.
    std::string tmpl = (std::filesystem::temp_directory_path() / "zvcycle-XXXXXX").string();
    folder = ::mkdtemp(tmpl.data());
    ui::setSettingsFolder(folder);
    // Installed here, before the window that openWindow later builds against this context.
    http::GLOBALVARIABLE::setInstance(&context);
    import::setLockRetryWait(20);
    server = std::make_unique<demo::OrderServer>(demo::ServerOptions{});
}

ImporterFixture::~ImporterFixture() {
    // The window goes first, while the context, GUI and server it works with still exist; the
    // importer's workspace is closed before the folder is removed.
    window.reset();
    import::workspace().closeAll();
    server.reset();
    http::GLOBALVARIABLE::setInstance(nullptr);
    ui::setSettingsFolder("");
    // With an error_code, remove_all reports failure there and does not throw from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void ImporterFixture::makeDatabase(tools::DemoOptions options, bool keepWebLocation) {
    // The database's KV_SO points at this fixture's server unless keepWebLocation keeps the
    // location given in options.
    if (!keepWebLocation) options.kvSo = "http://" + server->location();
    tools::makeDemoDatabase(folder, options);
}

void ImporterFixture::openWindow() {
    // Every log text of the cycle is appended to cycleLog.
    window = std::make_unique<ui::WINSTARTING>(
        gui, context, [this](const std::string& text) { cycleLog.push_back(text); });
}

void ImporterFixture::clickStart(const std::string& location, const std::string& interval) {
    gui.setText(ui::ctl::LOKASISTDB, location);
    gui.setText(ui::ctl::IMPORTSETIAP, interval);
    // Both fields are set before the click, so the cycle that starts reads them.
    window->buttonClicked(ui::ctl::BUTTONSTART);
}

std::string ImporterFixture::lastIds() const {
    std::string ids;
    // Later acknowledgements overwrite earlier ones, so the IDS of the last one is returned.
    for (const auto& form : server->receivedForms())
        if (form.path.find("updatesalord") != std::string::npos) ids = form.field("IDS");
    return ids;
}

size_t ImporterFixture::acknowledgements() const {
    // Counts requests to this exact acknowledgement path.
    return server->requestCount("/kvphp/updatesalord.php");
}

std::vector<std::string> ImporterFixture::lines(int image) const {
    std::vector<std::string> out;
    // Cell 1 of each row holds the text; image 3 selects the error lines.
    for (const auto& row : gui.rows)
        if (image == 0 || row.image == image) out.push_back(row.cells.at(1));
    return out;
}

}  // namespace zv::testing
