#pragma once
// GLOBALVARIABLE: the one application-wide object. It holds the main window, the accounting data
// folder, the server location, the configuration read from the accounting package, the small
// icons of the information list and the last document posted with its reply.
//
// Created once at start-up (App::Start) and reached through GLOBALVARIABLE::instance(); lives
// until the process ends. Used only on the GUI thread.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "http/window_link.h"

namespace zv::http {

// The image list of the information list: three 16x16 icons named by their resources, at
// image indexes 1, 2 and 3. The user interface turns the names into pictures.
struct ImageList {
    int width = 16;
    int height = 16;
    std::array<std::string, 3> icons;  // index 0 holds image 1
};

class GLOBALVARIABLE {
public:
    GLOBALVARIABLE();
    virtual ~GLOBALVARIABLE() = default;

    // The process-wide reference; set by start-up, null before.
    static GLOBALVARIABLE* instance();
    static void setInstance(GLOBALVARIABLE* context);

    // Root folder of the accounting package: CLOKASISTDB without its trailing "ST_DB" folder and
    // separator (the last 6 characters); empty when CLOKASISTDB has 7 characters or fewer.
    std::string LOKASIROOTKVAKUN() const;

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
};

}  // namespace zv::http
