#pragma once
// The importer as it runs: a demo accounting database in a fresh temporary folder, the demo
// order server on 127.0.0.1, the application context and the main window on the scripted GUI,
// with the settings table kept in the same temporary folder.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "demo_database.h"
#include "fake_gui.h"
#include "http/global_variable.h"
#include "order_server.h"
#include "runtime/value.h"
#include "ui/win_starting.h"

namespace zv::testing {

// One record of a table as read back: field name -> value, plus the deletion flag.
struct Record {
    uint32_t recno = 0;
    bool deleted = false;
    std::map<std::string, rt::Value> fields;
    const rt::Value& operator[](const std::string& name) const { return fields.at(name); }
    int64_t num(const std::string& name) const;
    std::string text(const std::string& name) const;  // trimmed on the right
};

// Every record of `path` in record order, read through an engine workspace of its own.
std::vector<Record> readTable(const std::string& path);

// An order object for the server, from JSON text.
demo::OrderRef orderFromJson(const std::string& json);
// Header members as JSON texts, in order; a later entry of the same key replaces the value.
using Members = std::vector<std::pair<std::string, std::string>>;
// The JSON text of an order with `lines` lines (totalsaloex = lines unless overridden).
std::string orderJson(uint32_t id, int lines, const Members& overrides = {});

class ImporterFixture : public ::testing::Test {
  protected:
    ImporterFixture();
    ~ImporterFixture() override;

    // Creates folder/ST_DB with the server's location as KV_SO unless `options` names one.
    void makeDatabase(tools::DemoOptions options = {}, bool keepWebLocation = false);
    // Builds the main window (POSTINIT reads the settings table and starts automatically).
    void openWindow();
    // Types the location and interval and clicks Start.
    void clickStart(const std::string& location, const std::string& interval = "5");

    std::vector<std::string> lines(int image = 0) const;  // information lines, 0: all
    std::vector<std::string> errorLines() const { return lines(3); }
    std::string stdb() const { return folder + "/ST_DB/"; }
    std::vector<Record> headers() const { return readTable(stdb() + "S_SALORD.KVX"); }
    std::vector<Record> lineRecords() const { return readTable(stdb() + "S_SALOEX.KVX"); }
    // The "IDS" field of the last acknowledgement ("" when none came).
    std::string lastIds() const;
    size_t acknowledgements() const;

    std::string folder;
    std::unique_ptr<demo::OrderServer> server;
    http::GLOBALVARIABLE context;
    ui::testing::FakeGui gui;
    std::vector<std::string> cycleLog;
    std::unique_ptr<ui::WINSTARTING> window;
};

}  // namespace zv::testing
