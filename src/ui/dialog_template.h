#pragma once
// A window described as data, the way a dialog-template resource describes it: controls with
// names, ids, positions in dialog units, initial texts, styles, colours and fonts. The GUI
// library builds the real window from it.
//
// Dialog units: x and widths in quarters of the dialog font's average character width, y and
// heights in eighths of its character height.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zv::ui {

using ControlId = uint32_t;

enum class ControlKind { Icon, GroupBox, StaticText, Edit, PushButton, ListView };

// Style flags; each applies to the kinds named.
enum Style : uint32_t {
    kStyleNone = 0,
    kVCentre = 1u << 0,         // static text: vertically centred
    kAutoHScroll = 1u << 1,     // edit: scrolls horizontally while typing
    kSunken = 1u << 2,          // edit, list view: sunken client edge
    kRightAlign = 1u << 3,      // edit: text right-aligned
    kReport = 1u << 4,          // list view: report (columns) view
    kSingleSel = 1u << 5,       // list view: one selected row at most
    kShowSelAlways = 1u << 6,   // list view: selection shown without focus
    kNoColumnHeader = 1u << 7,  // list view: no header row
    kPathText = 1u << 8,        // edit: holds a path, as bytes in the file system's encoding
};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct FontSpec {
    std::string family;
    int pointSize = 8;
    bool bold = false;
};

struct DialogRect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct ControlTemplate {
    std::string name;  // the control's symbol, e.g. "BUTTONSTART"
    ControlKind kind = ControlKind::StaticText;
    ControlId id = 0;
    DialogRect rect;
    std::string text;  // initial text; for an icon control the icon resource name
    uint32_t styles = kStyleNone;
    std::string picture;  // edit input picture ("999": up to three digits), empty for none
    std::optional<Rgb> background;
    std::optional<Rgb> textColour;
    std::optional<FontSpec> font;  // none: the dialog font
};

struct DialogTemplate {
    std::string name;
    int width = 0, height = 0;  // client size in dialog units
    FontSpec font;
    std::optional<Rgb> background;
    std::vector<ControlTemplate> controls;

    // The control with `id`, or null.
    const ControlTemplate* find(ControlId id) const;
};

}  // namespace zv::ui
