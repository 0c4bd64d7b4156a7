/*
 * Serialises a DialogTemplate into the word stream that CreateDialogIndirectParam reads: a header
 * with DS_SETFONT and the font, then one item per control. Writer appends little-endian words and
 * NUL-terminated UTF-16 strings. classOf maps each control kind and its template style bits to a
 * class atom or class name plus window styles. Coordinates are copied unchanged, in dialog units.
 */
#include "ui/win32/dialog_memory.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "ui/win32/wide_text.h"

namespace zv::ui::win32 {

namespace {

class Writer {
  public:
    void word(uint16_t w) { out_.push_back(w); }
    // The low word goes first, the order the resource format uses.
    void dword(uint32_t d) {
        word(static_cast<uint16_t>(d & 0xFFFF));
        word(static_cast<uint16_t>(d >> 16));
    }
    void text(const std::wstring& s) {
        for (wchar_t c : s) word(static_cast<uint16_t>(c));
        word(0);
    }
    // Counts in words, so an odd size means the next item would start off a 4-byte boundary
    // relative to the buffer's start, and each item template must start on one.
    void alignDword() {
        if (out_.size() % 2) word(0);
    }
    std::vector<uint16_t> take() { return std::move(out_); }

  private:
    std::vector<uint16_t> out_;
};

struct ItemClass {
    uint16_t atom = 0;  // predefined class atom, or 0 for a class name
    std::wstring name;
    uint32_t style = 0;
    uint32_t exStyle = 0;
};

// Edit boxes that carry a picture get ES_NUMBER. Sunken edits and list views take a client-edge
// extended style instead of a plain border.
ItemClass classOf(const ControlTemplate& c) {
    const uint32_t s = c.styles;
    switch (c.kind) {
        case ControlKind::Icon:
            return {0x0082, {}, SS_ICON, 0};
        case ControlKind::GroupBox:
            return {0x0080, {}, BS_GROUPBOX, 0};
        case ControlKind::StaticText:
            return {0x0082, {}, SS_LEFT | SS_NOPREFIX | (s & kVCentre ? SS_CENTERIMAGE : 0u), 0};
        case ControlKind::Edit:
            return {0x0081,
                    {},
                    WS_TABSTOP | (s & kAutoHScroll ? ES_AUTOHSCROLL : 0u) |
                        (s & kRightAlign ? ES_RIGHT : 0u) | (c.picture.empty() ? 0u : ES_NUMBER) |
                        (s & kSunken ? 0u : WS_BORDER),
                    s & kSunken ? WS_EX_CLIENTEDGE : 0u};
        case ControlKind::PushButton:
            return {0x0080, {}, WS_TABSTOP | BS_PUSHBUTTON, 0};
        case ControlKind::ListView:
            return {0,
                    WC_LISTVIEWW,
                    WS_TABSTOP | (s & kReport ? LVS_REPORT : 0u) |
                        (s & kSingleSel ? LVS_SINGLESEL : 0u) |
                        (s & kShowSelAlways ? LVS_SHOWSELALWAYS : 0u) |
                        (s & kNoColumnHeader ? LVS_NOCOLUMNHEADER : 0u),
                    s & kSunken ? WS_EX_CLIENTEDGE : 0u};
    }
    // Reached only for a kind outside the cases above, which becomes an item with the same class
    // atom as icons and static text and no style bits of its own.
    return {0x0082, {}, 0, 0};
}

}  // namespace

std::vector<uint16_t> dialogResource(const DialogTemplate& dialog) {
    Writer w;
    w.dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME |
            DS_SETFONT | DS_3DLOOK);
    w.dword(WS_EX_APPWINDOW | WS_EX_CONTROLPARENT);
    w.word(static_cast<uint16_t>(dialog.controls.size()));
    w.word(0);
    w.word(0);
    w.word(static_cast<uint16_t>(dialog.width));
    w.word(static_cast<uint16_t>(dialog.height));
    w.word(0);  // no menu
    w.word(0);  // the standard dialog class
    w.text(wide(dialog.name));
    w.word(static_cast<uint16_t>(dialog.font.pointSize));
    w.text(wide(dialog.font.family));

    for (const ControlTemplate& c : dialog.controls) {
        const ItemClass k = classOf(c);
        w.alignDword();
        w.dword(WS_CHILD | WS_VISIBLE | k.style);
        w.dword(k.exStyle);
        w.word(static_cast<uint16_t>(c.rect.x));
        w.word(static_cast<uint16_t>(c.rect.y));
        w.word(static_cast<uint16_t>(c.rect.width));
        w.word(static_cast<uint16_t>(c.rect.height));
        w.word(static_cast<uint16_t>(c.id));
        // A predefined class is written as 0xFFFF followed by its atom; otherwise the class name
        // follows as a string.
        if (k.atom) {
            w.word(0xFFFF);
            w.word(k.atom);
        } else {
            w.text(k.name);
        }
        w.text(wide(c.text));
        w.word(0);  // no creation data
    }
    return w.take();
}

}  // namespace zv::ui::win32
