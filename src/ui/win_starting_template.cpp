/*
 * Builds the layout of the main window "WinStarting" and hands it out. build() makes a dark grey
 * dialog of fixed size and appends its controls in screen order through the add helper, each tied
 * to its ctl id, and whiteOnGrey recolours the labels. winStartingTemplate() keeps the result in a
 * function-local static, so the layout is built on the first call and the same object is returned
 * on every later call.
 */
#include "ui/win_starting_template.h"

namespace zv::ui {

namespace {
constexpr Rgb kDarkGrey{88, 88, 88};
constexpr Rgb kWhite{255, 255, 255};  // the library's colour 7

DialogTemplate build() {
    using K = ControlKind;
    DialogTemplate d;
    d.name = "WinStarting";
    d.width = 372;
    d.height = 269;
    d.font = {"MS Shell Dlg", 8, false};
    d.background = kDarkGrey;

    // Fills in a ControlTemplate, appends it to d.controls and returns a reference to the stored
    // copy. Callers use that reference at once, to set a colour, font or picture, before the next
    // add.
    auto add = [&d](std::string name, K kind, ControlId id, DialogRect rect, std::string text,
                    uint32_t styles = kStyleNone) -> ControlTemplate& {
        ControlTemplate c;
        c.name = std::move(name);
        c.kind = kind;
        c.id = id;
        c.rect = rect;
        c.text = std::move(text);
        c.styles = styles;
        d.controls.push_back(std::move(c));
        return d.controls.back();
    };
    auto whiteOnGrey = [](ControlTemplate& c) {
        c.background = kDarkGrey;
        c.textColour = kWhite;
    };

    add("FIXEDICON1", K::Icon, ctl::FIXEDICON1, {2, 2, 24, 22}, "APP_ICON").background = kDarkGrey;
    add("GROUPBOX1", K::GroupBox, ctl::GROUPBOX1, {2, 27, 366, 81}, "");
    // The reference is kept only for the two lines that follow, which finish this control before
    // another one is added.
    ControlTemplate& info =
        add("INFOTEXT", K::StaticText, ctl::INFOTEXT, {29, 2, 339, 22}, "RE-ZA ZOVUVU", kVCentre);
    whiteOnGrey(info);
    info.font = FontSpec{"Tahoma", 8, true};
    whiteOnGrey(add("LOKASISTDBTEXT", K::StaticText, ctl::LOKASISTDBTEXT, {13, 39, 61, 12},
                    "ST_DB Location :"));
    whiteOnGrey(add("IMPORTSETIAPTEXT", K::StaticText, ctl::IMPORTSETIAPTEXT, {13, 54, 61, 12},
                    "Import every :"));
    whiteOnGrey(add("MINUTESTEXT", K::StaticText, ctl::MINUTESTEXT, {112, 54, 42, 12}, "minutes"));
    add("LOKASISTDB", K::Edit, ctl::LOKASISTDB, {77, 39, 259, 12}, "",
        kAutoHScroll | kSunken | kPathText);
    add("BROWSELOKASISTDB", K::PushButton, ctl::BROWSELOKASISTDB, {338, 39, 19, 12}, "<B>");
    // The picture "999" lets the field take three digits. The schedule's intervalValue depends on
    // this to keep the value small before it checks the range of 5 to 800.
    add("IMPORTSETIAP", K::Edit, ctl::IMPORTSETIAP, {77, 54, 29, 12}, "", kRightAlign).picture =
        "999";
    add("BUTTONSTART", K::PushButton, ctl::BUTTONSTART, {13, 76, 83, 20}, "&Start");
    add("BUTTONSTOP", K::PushButton, ctl::BUTTONSTOP, {98, 76, 83, 20}, "&Stop");
    add("BUTTONHIDE", K::PushButton, ctl::BUTTONHIDE, {184, 76, 85, 20}, "&Hide To Tray");
    add("BUTTONTUTUP", K::PushButton, ctl::BUTTONTUTUP, {272, 76, 85, 20}, "E&xit");
    add("LVINFO", K::ListView, ctl::LVINFO, {2, 113, 366, 152}, "",
        kReport | kSingleSel | kShowSelAlways | kNoColumnHeader | kSunken);
    return d;
}
}  // namespace

const DialogTemplate& winStartingTemplate() {
    // A function-local static is initialised once, on the first call, and C++ makes that
    // initialisation run only once even when threads race to it.
    static const DialogTemplate t = build();
    return t;
}

}  // namespace zv::ui
