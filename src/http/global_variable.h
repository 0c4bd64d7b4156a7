#pragma once
// GLOBALVARIABLE: the one application-wide object. It holds the main window, the accounting data
// folder, the server location, the configuration read from the accounting package, the small
// icons of the information list and the last document posted with its reply. It is also the
// system's form-data builder and HTTP session (GLOBALVARIABLE : CHTTPFORMDATA : CHTTP), and posts
// the forms of the import cycle to the configured server.
//
// Created once at start-up (App::Start) and reached through GLOBALVARIABLE::instance(); lives
// until the process ends. Used only on the GUI thread.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "http/chttp_form_data.h"
#include "http/window_link.h"
#include "runtime/value.h"

namespace zv::http {

// The image list of the information list: three 16x16 icons named by their resources, at
// image indexes 1, 2 and 3. The user interface turns the names into pictures.
struct ImageList {
    int width = 16;
    int height = 16;
    std::array<std::string, 3> icons;  // index 0 holds image 1
};

class GLOBALVARIABLE : public CHTTPFORMDATA {
  public:
    GLOBALVARIABLE();
    ~GLOBALVARIABLE() override = default;

    // The process-wide reference; set by start-up, null before.
    static GLOBALVARIABLE* instance();
    static void setInstance(GLOBALVARIABLE* context);

    // Root folder of the accounting package: CLOKASISTDB without its trailing "ST_DB" folder and
    // separator (the last 6 characters); empty when CLOKASISTDB is shorter than that.
    std::string LOKASIROOTKVAKUN() const;

    // A new form that already holds "DATAID" (DWDATAID) and "DBVERSI" (DWVERSI), in that order.
    void DATARESET() override;

    // Adds one field whose value is the elements joined with ", ": each element in the
    // run-time's general text form, leading blanks removed; no separator while the joined text
    // is still blank. An empty array adds the field with an empty value.
    void DATAADDARRAY(std::string_view name, std::span<const rt::Value> values);

    // Posts the form to `documentPath` on CLOKASIWEB. Sets COPENDOCUMENT to the path and
    // CRESULTDOCUMENT to the result (the reply, or an "HTTP: " error text), and returns it (the
    // member itself: a large reply is not copied).
    const std::string& GETDOCUMENTFORM(std::string_view documentPath);

    // The message for a post whose result the caller could not use: "Missing php file: " and
    // the script's address for a "not found" page, otherwise the result, CRLF, "Error: " and the
    // script's address.
    std::string GETERRORTEXT() const;

    WindowLink* OWINSTARTING = nullptr;  // not owned: the main window
    std::string CLOKASISTDB;
    std::string CLOKASIWEB;
    uint32_t DWDATAID = 0;
    uint32_t DWVERSI = 0;
    uint16_t WNOSECARA = 0;
    bool LNOPERDIVISI = false;
    uint16_t WOWNERID = 0;
    std::string COPENDOCUMENT;
    std::string CRESULTDOCUMENT;
    ImageList OGLOBALIMAGELIST;

  protected:
    // Runs the main window's waiting events while a post waits; nothing without a window.
    void handleWaitingEvents() override;
};

}  // namespace zv::http
