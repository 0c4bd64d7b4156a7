/*
 * Builds the main window from a DialogTemplate as an in-memory dialog and routes its messages to a
 * WindowHandler. The static dialogProc finds the object through DWLP_USER and hands each message
 * to handle. Every handler call runs inside guarded, so an exception goes to the error boundary
 * when one is set and is rethrown otherwise. Brushes, fonts, icons and image lists are created on
 * demand, kept in maps keyed by control id or by icon name and size, and freed in the destructor.
 * Tray icons are remembered in trays_, so they can be re-added when the shell restarts and removed
 * when the window goes. createWindow must come first; control() yields null while there is no
 * window. Both event loops pass each message through dispatch.
 */
#include "ui/win32/win32_gui.h"

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>

#include "ui/win32/dialog_memory.h"
#include "ui/win32/wide_text.h"

namespace zv::ui::win32 {

namespace {

// Tray icons report mouse events with this message: wParam carries the icon id and the low word of
// lParam the mouse message.
constexpr UINT kTrayMessage = WM_APP + 1;

COLORREF colour(const Rgb& c) { return RGB(c.r, c.g, c.b); }

UINT boxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return MB_ICONINFORMATION;
        case MessageIcon::Warning:
            return MB_ICONWARNING;
        case MessageIcon::Error:
            return MB_ICONERROR;
        case MessageIcon::Question:
            return MB_ICONQUESTION;
        case MessageIcon::None:
            break;
    }
    return 0;
}

UINT boxButtons(Buttons b) {
    switch (b) {
        case Buttons::Ok:
            return MB_OK;
        case Buttons::OkCancel:
            return MB_OKCANCEL;
        case Buttons::YesNo:
            return MB_YESNO;
        case Buttons::YesNoCancel:
            return MB_YESNOCANCEL;
    }
    return MB_OK;
}

// Copies into a fixed NOTIFYICONDATA field, cutting the text to N - 1 characters so the
// terminating NUL always fits. For example, a 200-character text in a 128-slot field keeps 127
// characters.
template <size_t N>
void copyText(wchar_t (&target)[N], const std::string& text) {
    const std::wstring w = wide(text);
    const size_t n = std::min(w.size(), N - 1);
    std::copy_n(w.begin(), n, target);
    target[n] = L'\0';
}

// Once the browse dialog is initialised, selects the folder whose wide path folderDialog passed as
// lParam; a null start leaves the default selection.
int CALLBACK folderStart(HWND hwnd, UINT message, LPARAM, LPARAM start) {
    if (message == BFFM_INITIALIZED && start)
        ::SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, start);
    return 0;
}

}  // namespace

Win32Gui::Win32Gui(HINSTANCE instance) : instance_(instance) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    // The folder dialog needs COM on this thread.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
}

// destroyWindow runs first, so tray icons are deleted while window_ still names their owner and
// before the icons they show are destroyed.
Win32Gui::~Win32Gui() {
    destroyWindow();
    for (auto& [key, h] : icons_) ::DestroyIcon(h);
    for (auto& [id, list] : imageLists_) ::ImageList_Destroy(list);
    for (auto& [id, font] : fonts_) ::DeleteObject(font);
    for (auto& [id, brush] : controlBrushes_) ::DeleteObject(brush);
    if (background_) ::DeleteObject(background_);
    if (accelerators_) ::DestroyAcceleratorTable(accelerators_);
    ::CoUninitialize();
}

// Any exception from the call goes to the boundary when one is set; otherwise it is rethrown to
// the caller, which for message handlers is the window procedure.
void Win32Gui::guarded(const std::function<void()>& call) {
    try {
        call();
    } catch (...) {
        if (!boundary_) throw;
        boundary_(std::current_exception());
    }
}

// Brushes and colours are made before the dialog exists, so they are ready for the first
// WM_CTLCOLOR message the controls send.
void Win32Gui::createWindow(const DialogTemplate& dialog, WindowHandler& handler) {
    handler_ = &handler;
    if (dialog.background) background_ = ::CreateSolidBrush(colour(*dialog.background));
    for (const ControlTemplate& c : dialog.controls) {
        if (c.background || c.textColour) colours_[c.id] = {c.background, c.textColour};
        if (c.background) controlBrushes_[c.id] = ::CreateSolidBrush(colour(*c.background));
    }
    const std::vector<uint16_t> resource = dialogResource(dialog);
    // this travels as the init parameter; dialogProc stores it in DWLP_USER on WM_INITDIALOG.
    window_ = ::CreateDialogIndirectParamW(
        instance_, reinterpret_cast<const DLGTEMPLATE*>(resource.data()), nullptr, dialogProc,
        reinterpret_cast<LPARAM>(this));
    if (!window_) throw std::runtime_error("the main window could not be created (error " +
                                           std::to_string(::GetLastError()) + ")");
    // Controls with a font of their own; the rest keep the dialog font.
    HDC dc = ::GetDC(window_);
    for (const ControlTemplate& c : dialog.controls) {
        // An edit box with a picture is limited to as many characters as the picture has; for
        // example, a 3-character picture allows 3.
        if (!c.picture.empty()) ::SendMessageW(control(c.id), EM_LIMITTEXT, c.picture.size(), 0);
        if (!c.font) continue;
        // Converts the point size into a negative pixel height, which requests that character
        // height: 9 points at 96 dpi gives -MulDiv(9, 96, 72) = -12.
        const int height = -::MulDiv(c.font->pointSize, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
        HFONT font = ::CreateFontW(height, 0, 0, 0, c.font->bold ? FW_BOLD : FW_NORMAL, FALSE,
                                   FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                                   wide(c.font->family).c_str());
        fonts_[c.id] = font;
        ::SendMessageW(control(c.id), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    ::ReleaseDC(window_, dc);
}

// Messages that arrive before WM_INITDIALOG find no pointer in DWLP_USER and return FALSE, which
// leaves them to the default dialog handling.
INT_PTR CALLBACK Win32Gui::dialogProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(hwnd, DWLP_USER, l);
        // window_ is also set here, because handlers reached during creation run before
        // CreateDialogIndirectParamW returns its handle.
        reinterpret_cast<Win32Gui*>(l)->window_ = hwnd;
        return TRUE;
    }
    auto* self = reinterpret_cast<Win32Gui*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    return self ? self->handle(message, w, l) : FALSE;
}

// Returns TRUE where a message is handled. Where the system reads the result from DWLP_MSGRESULT,
// that value is stored there first.
INT_PTR Win32Gui::handle(UINT message, WPARAM w, LPARAM l) {
    // A restarted shell (Explorer) has lost the icons: they are added again.
    static const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
    // RegisterWindowMessageW yields 0 on failure, and 0 must not match any message. On a match,
    // each tray icon is re-added and its shown flag refreshed.
    if (message == taskbarCreated && taskbarCreated != 0) {
        for (auto& [id, tray] : trays_) tray.shown = addTray(id, tray);
        return TRUE;
    }
    switch (message) {
        case WM_COMMAND:
            // Button clicks only; the accelerator's command has no handler in this window.
            if (HIWORD(w) == BN_CLICKED && l) {
                const ControlId id = LOWORD(w);
                guarded([&] { handler_->buttonClicked(id); });
                return TRUE;
            }
            if (LOWORD(w) == IDCANCEL && !l) return TRUE;  // Escape does not close the window
            return FALSE;
        case WM_TIMER: {
            const uint32_t id = static_cast<uint32_t>(w);
            guarded([&] { handler_->DISPATCH({Event::Kind::Timer, id}); });
            return TRUE;
        }
        case WM_SYSCOMMAND: {
            // The system uses the low four bits of a system command itself, so they are masked off
            // before the handler compares the command.
            const uint32_t command = static_cast<uint32_t>(w & 0xFFF0);
            bool handled = false;
            guarded([&] { handled = handler_->DISPATCH({Event::Kind::SysCommand, command}); });
            // Without a tray, hiding became minimising (hideWindow), so the state stays.
            if (handled && trayAvailable()) {
                ::SetWindowLongPtrW(window_, DWLP_MSGRESULT, 0);
                return TRUE;
            }
            return FALSE;
        }
        case WM_CLOSE:
            // A close from the caption or Alt+F4 goes through the same consent check as
            // closeWindow. Returning TRUE keeps the window when the handler refuses.
            requestClose(CloseReason::User);
            return TRUE;
        case WM_QUERYENDSESSION: {
            // The system reads the reply from DWLP_MSGRESULT: TRUE lets the session end, and FALSE
            // asks to keep it. On consent, the handler's close step has already run.
            bool consent = false;
            guarded([&] {
                consent = handler_->QUERYCLOSE(CloseReason::EndSession);
                if (consent) handler_->CLOSE();
            });
            ::SetWindowLongPtrW(window_, DWLP_MSGRESULT, consent ? TRUE : FALSE);
            return TRUE;
        }
        case WM_ENDSESSION:
            // wParam is nonzero only when the session really ends; then the window and its tray
            // icons go without asking again.
            if (w) destroyWindow();
            return TRUE;
        case kTrayMessage: {
            const uint32_t id = static_cast<uint32_t>(w);
            const UINT mouse = LOWORD(l);
            // Single left and right clicks and left double-clicks are forwarded. The second flag
            // marks the right button and the third a double-click.
            if (mouse == WM_LBUTTONUP || mouse == WM_RBUTTONUP || mouse == WM_LBUTTONDBLCLK) {
                guarded([&] {
                    handler_->TRAYICONCLICKED(id, mouse == WM_RBUTTONUP,
                                              mouse == WM_LBUTTONDBLCLK);
                });
            }
            return TRUE;
        }
        case WM_SETCURSOR:
            // With busy_ off, the default cursor handling runs. With it on, the wait cursor is set
            // and TRUE in DWLP_MSGRESULT stops further processing.
            if (!busy_) return FALSE;
            ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
            ::SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
            return TRUE;
        case WM_CTLCOLORDLG:
            return background_ ? reinterpret_cast<INT_PTR>(background_) : FALSE;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT: {
            const ControlId id = static_cast<ControlId>(::GetDlgCtrlID(reinterpret_cast<HWND>(l)));
            auto it = colours_.find(id);
            HDC dc = reinterpret_cast<HDC>(w);
            // A control without colours of its own: static controls on a coloured dialog draw
            // transparently on its brush, and edits keep the system look.
            if (it == colours_.end()) {
                if (!background_ || message != WM_CTLCOLORSTATIC) return FALSE;
                ::SetBkMode(dc, TRANSPARENT);
                return reinterpret_cast<INT_PTR>(background_);
            }
            // first is the background and second the text colour. With a background, the control's
            // own brush is returned; otherwise text is drawn transparently on the dialog brush or
            // on the button-face brush.
            if (it->second.second) ::SetTextColor(dc, colour(*it->second.second));
            if (it->second.first) {
                ::SetBkColor(dc, colour(*it->second.first));
                return reinterpret_cast<INT_PTR>(controlBrushes_[id]);
            }
            ::SetBkMode(dc, TRANSPARENT);
            return background_ ? reinterpret_cast<INT_PTR>(background_)
                               : reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_BTNFACE));
        }
        default:
            return FALSE;
    }
}

// Asks the handler, runs its close step on consent, then destroys the window. An exception passed
// to the boundary leaves consent false, so the window stays.
bool Win32Gui::requestClose(CloseReason reason) {
    bool consent = false;
    guarded([&] {
        consent = handler_->QUERYCLOSE(reason);
        if (consent) handler_->CLOSE();
    });
    if (consent) destroyWindow();
    return consent;
}

void Win32Gui::destroyWindow() {
    if (!window_) return;
    for (auto& [id, tray] : trays_) {
        NOTIFYICONDATAW data = trayData(id);
        ::Shell_NotifyIconW(NIM_DELETE, &data);
    }
    trays_.clear();
    // window_ is cleared first, so calls made while the window is being destroyed, and any after,
    // find no window and start no second destroy.
    HWND w = window_;
    window_ = nullptr;
    ::DestroyWindow(w);
    // With quitOnClose_ the event loop ends. quit_ also makes a later runEventLoop return at once.
    if (quitOnClose_) {
        quit_ = true;
        ::PostQuitMessage(0);
    }
}

void Win32Gui::setTitle(const std::string& text) {
    ::SetWindowTextW(window_, wide(text).c_str());
}

HICON Win32Gui::icon(const std::string& name, int size) {
    // icons_ caches each icon by name and size. A failed load stays null and is tried again on the
    // next call.
    HICON& h = icons_[{name, size}];
    if (!h)
        h = static_cast<HICON>(
            ::LoadImageW(instance_, wide(name).c_str(), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    return h;
}

void Win32Gui::setWindowIcon(const std::string& name) {
    ::SendMessageW(window_, WM_SETICON, ICON_BIG,
                   reinterpret_cast<LPARAM>(icon(name, ::GetSystemMetrics(SM_CXICON))));
    ::SendMessageW(window_, WM_SETICON, ICON_SMALL,
                   reinterpret_cast<LPARAM>(icon(name, ::GetSystemMetrics(SM_CXSMICON))));
}

// Greys the system menu entry. For maximise and sizing it also drops the matching frame style, so
// the caption button or sizing border goes too, and SWP_FRAMECHANGED redraws the frame.
void Win32Gui::disableSystemCommand(uint32_t command) {
    ::EnableMenuItem(::GetSystemMenu(window_, FALSE), command, MF_BYCOMMAND | MF_GRAYED);
    LONG_PTR style = ::GetWindowLongPtrW(window_, GWL_STYLE);
    if (command == kScMaximize) style &= ~static_cast<LONG_PTR>(WS_MAXIMIZEBOX);
    if (command == kScSize) style &= ~static_cast<LONG_PTR>(WS_THICKFRAME);
    ::SetWindowLongPtrW(window_, GWL_STYLE, style);
    ::SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

// An accelerator table cannot be extended, so each new entry rebuilds the table from accelTable_,
// which keeps every accelerator added so far.
void Win32Gui::addAccelerator(const Accelerator& a) {
    ACCEL accel{};
    accel.fVirt = static_cast<BYTE>(FVIRTKEY | (a.control ? FCONTROL : 0) |
                                    (a.shift ? FSHIFT : 0) | (a.alt ? FALT : 0));
    accel.key = static_cast<WORD>(a.key);
    accel.cmd = static_cast<WORD>(a.command);
    accelTable_.push_back(accel);
    if (accelerators_) ::DestroyAcceleratorTable(accelerators_);
    accelerators_ =
        ::CreateAcceleratorTableW(accelTable_.data(), static_cast<int>(accelTable_.size()));
}

void Win32Gui::showWindow(bool centred) {
    if (centred) {
        RECT area{}, frame{};
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        ::GetWindowRect(window_, &frame);
        // Centres the window in the work area rather than the screen, keeping the taskbar clear: a
        // 400-pixel-wide window in a 1920-pixel area starts at x = 760.
        const int w = frame.right - frame.left, h = frame.bottom - frame.top;
        ::SetWindowPos(window_, nullptr, area.left + (area.right - area.left - w) / 2,
                       area.top + (area.bottom - area.top - h) / 2, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::ShowWindow(window_, ::IsIconic(window_) ? SW_RESTORE : SW_SHOW);
}

void Win32Gui::hideWindow() {
    // A hidden window is reached again through the tray icon; without a tray it would be lost,
    // so it is minimised instead.
    ::ShowWindow(window_, trayAvailable() ? SW_HIDE : SW_MINIMIZE);
}

void Win32Gui::setForeground() { ::SetForegroundWindow(window_); }

bool Win32Gui::windowVisible() const { return window_ && ::IsWindowVisible(window_); }

void Win32Gui::closeWindow() {
    if (window_) requestClose(CloseReason::User);
}

HWND Win32Gui::control(ControlId id) const {
    return window_ ? ::GetDlgItem(window_, static_cast<int>(id)) : nullptr;
}

void Win32Gui::setText(ControlId id, const std::string& text) {
    ::SetWindowTextW(control(id), wide(text).c_str());
}

std::string Win32Gui::text(ControlId id) const {
    HWND c = control(id);
    if (!c) return {};
    // The buffer has one slot more than the length, for the NUL. It is then cut to the characters
    // actually copied, or to nothing when GetWindowTextW fails.
    std::wstring buffer(static_cast<size_t>(::GetWindowTextLengthW(c)) + 1, L'\0');
    const int n = ::GetWindowTextW(c, buffer.data(), static_cast<int>(buffer.size()));
    buffer.resize(static_cast<size_t>(std::max(n, 0)));
    return ansi(buffer);
}

void Win32Gui::setEnabled(ControlId id, bool enabled) { ::EnableWindow(control(id), enabled); }

bool Win32Gui::enabled(ControlId id) const {
    HWND c = control(id);
    return c && ::IsWindowEnabled(c);
}

void Win32Gui::setReadOnly(ControlId id, bool readOnly) {
    ::SendMessageW(control(id), EM_SETREADONLY, readOnly, 0);
}

bool Win32Gui::readOnly(ControlId id) const {
    HWND c = control(id);
    return c && (::GetWindowLongPtrW(c, GWL_STYLE) & ES_READONLY);
}

void Win32Gui::setFocus(ControlId id) {
    // WM_NEXTDLGCTL, with lParam TRUE meaning wParam is the control, lets the dialog manager move
    // the focus and update the default button.
    if (HWND c = control(id)) ::SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(c), TRUE);
}

void Win32Gui::listSetImageList(ControlId id, const http::ImageList& images) {
    // Icons are loaded at the list's image width. The new list replaces the old one, which is
    // destroyed here unless the list view hands back the same list.
    HIMAGELIST list = ::ImageList_Create(images.width, images.height, ILC_COLOR32 | ILC_MASK,
                                         static_cast<int>(images.icons.size()), 0);
    for (const std::string& name : images.icons)
        ::ImageList_AddIcon(list, icon(name, images.width));
    HIMAGELIST old = ListView_SetImageList(control(id), list, LVSIL_SMALL);
    if (old && old != list) ::ImageList_Destroy(old);
    imageLists_[id] = list;
}

void Win32Gui::listSetFullRowSelect(ControlId id, bool on) {
    ListView_SetExtendedListViewStyleEx(control(id), LVS_EX_FULLROWSELECT,
                                        on ? LVS_EX_FULLROWSELECT : 0);
}

void Win32Gui::listAddColumn(ControlId id, const ListColumn& column) {
    HWND list = control(id);
    if (!list) return;
    // Width in average characters of the list's font.
    HDC dc = ::GetDC(list);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(list, dc);
    std::wstring caption = wide(column.caption);
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    c.fmt = column.align == Align::Right    ? LVCFMT_RIGHT
            : column.align == Align::Centre ? LVCFMT_CENTER
                                            : LVCFMT_LEFT;
    // The width in pixels is widthChars times the font's average character width: 10 characters at
    // 7 pixels give 70.
    c.cx = column.widthChars * metrics.tmAveCharWidth;
    c.pszText = caption.data();
    // columns_ counts the columns of each list, so each new column is inserted at the end.
    int& count = columns_[id];
    ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(&c));
    ++count;
}

int Win32Gui::listRowCount(ControlId id) const {
    HWND list = control(id);
    return list ? ListView_GetItemCount(list) : 0;
}

void Win32Gui::listDeleteRow(ControlId id, int row) {
    // Rows are numbered from 1 here and from 0 by the list view; rows out of range are ignored.
    if (row >= 1 && row <= listRowCount(id)) ListView_DeleteItem(control(id), row - 1);
}

void Win32Gui::listAppendRow(ControlId id, int image, const std::vector<std::string>& cells) {
    HWND list = control(id);
    if (!list) return;
    std::wstring first = cells.empty() ? std::wstring() : wide(cells[0]);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = ListView_GetItemCount(list);
    // Image numbers are 1-based for the caller and 0-based in the image list.
    item.iImage = image - 1;
    item.pszText = first.data();
    const int at = static_cast<int>(
        ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // The first cell is the item itself. The other cells go to subitems 1 onward of the row that
    // LVM_INSERTITEMW reports it used.
    if (at < 0) return;
    for (size_t i = 1; i < cells.size(); ++i) {
        std::wstring cell = wide(cells[i]);
        LVITEMW sub{};
        sub.iSubItem = static_cast<int>(i);
        sub.pszText = cell.data();
        ::SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(at),
                       reinterpret_cast<LPARAM>(&sub));
    }
}

void Win32Gui::listEnsureVisible(ControlId id, int row) {
    if (row >= 1 && row <= listRowCount(id)) ListView_EnsureVisible(control(id), row - 1, FALSE);
}

bool Win32Gui::trayAvailable() const {
    // The tray counts as present when the taskbar window exists; hideWindow and WM_SYSCOMMAND
    // handling depend on this.
    return ::FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
}

NOTIFYICONDATAW Win32Gui::trayData(uint32_t id) const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = id;
    return data;
}

bool Win32Gui::notify(DWORD action, NOTIFYICONDATAW& data) {
    return ::Shell_NotifyIconW(action, &data) != FALSE;
}

bool Win32Gui::addTray(uint32_t id, const Tray& tray) {
    NOTIFYICONDATAW data = trayData(id);
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    data.uCallbackMessage = kTrayMessage;
    data.hIcon = icon(tray.icon, ::GetSystemMetrics(SM_CXSMICON));
    copyText(data.szTip, tray.tip);
    return notify(NIM_ADD, data);
}

void Win32Gui::trayAdd(uint32_t id, const std::string& iconName, const std::string& tip) {
    Tray tray{iconName, tip, false};
    // shown records whether the shell accepted the icon. Balloons go only to shown icons, and
    // TaskbarCreated recomputes the flag.
    tray.shown = addTray(id, tray);
    trays_[id] = tray;
}

void Win32Gui::trayModify(uint32_t id, const std::string& iconName, const std::string& tip) {
    auto it = trays_.find(id);
    // Unknown ids are ignored. The new icon and tip are kept, so a shell restart re-adds the icon
    // as it now is.
    if (it == trays_.end()) return;
    it->second.icon = iconName;
    it->second.tip = tip;
    NOTIFYICONDATAW data = trayData(id);
    data.uFlags = NIF_ICON | NIF_TIP;
    data.hIcon = icon(iconName, ::GetSystemMetrics(SM_CXSMICON));
    copyText(data.szTip, tip);
    notify(NIM_MODIFY, data);
}

void Win32Gui::trayRemove(uint32_t id) {
    if (!trays_.erase(id)) return;
    NOTIFYICONDATAW data = trayData(id);
    notify(NIM_DELETE, data);
}

void Win32Gui::trayBalloon(uint32_t id, const std::string& title, const std::string& text,
                           uint32_t timeoutMs, MessageIcon kind) {
    auto it = trays_.find(id);
    if (it == trays_.end() || !it->second.shown) return;
    NOTIFYICONDATAW data = trayData(id);
    data.uFlags = NIF_INFO;
    copyText(data.szInfoTitle, title);
    copyText(data.szInfo, text);
    // A zero timeout becomes 10 seconds.
    data.uTimeout = timeoutMs ? timeoutMs : 10000;
    data.dwInfoFlags = kind == MessageIcon::Information ? NIIF_INFO
                       : kind == MessageIcon::Warning   ? NIIF_WARNING
                       : kind == MessageIcon::Error     ? NIIF_ERROR
                                                        : NIIF_NONE;
    notify(NIM_MODIFY, data);
}

HWND Win32Gui::owner(Owner o) const {
    return o == Owner::MainWindow ? window_ : nullptr;
}

void Win32Gui::errorBox(Owner o, const std::string& text) {
    ::MessageBoxW(owner(o), wide(text).c_str(), L"Error", MB_OK | MB_ICONERROR |
                                                              (o == Owner::None ? MB_TASKMODAL : 0));
}

Answer Win32Gui::messageBox(Owner o, const std::string& text, const std::string& title,
                            Buttons buttons, MessageIcon icon, int defaultButton) {
    const UINT def = defaultButton == 2 ? MB_DEFBUTTON2 : defaultButton == 3 ? MB_DEFBUTTON3 : 0;
    const int pressed =
        ::MessageBoxW(owner(o), wide(text).c_str(), wide(title).c_str(),
                      boxButtons(buttons) | boxIcon(icon) | def |
                          (o == Owner::None ? MB_TASKMODAL : 0));
    // The system numbers the buttons as Answer does.
    switch (pressed) {
        case IDOK:
            return Answer::Ok;
        case IDYES:
            return Answer::Yes;
        case IDNO:
            return Answer::No;
        default:
            // Cancel, closing the box, or any other result maps to No when the box has no Cancel
            // button, and to Cancel otherwise.
            return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
}

void Win32Gui::beep() { ::MessageBeep(MB_OK); }

std::optional<std::string> Win32Gui::folderDialog(const std::string& title,
                                                  const std::string& start) {
    const std::wstring caption = wide(title);
    const std::wstring from = wide(start);
    BROWSEINFOW info{};
    info.hwndOwner = window_;
    info.lpszTitle = caption.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = folderStart;
    // The start folder goes as a pointer into from's buffer, which outlives the SHBrowseForFolderW
    // call that uses it.
    info.lParam = reinterpret_cast<LPARAM>(from.empty() ? nullptr : from.c_str());
    PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&info);
    // Cancelling gives null. A chosen item without a file-system path also gives nullopt, after
    // its item list is freed.
    if (!chosen) return std::nullopt;
    wchar_t path[MAX_PATH] = {};
    const bool ok = ::SHGetPathFromIDListW(chosen, path);
    ::CoTaskMemFree(chosen);
    if (!ok) return std::nullopt;
    return ansi(path);
}

// The period is raised to the system minimum, so a period of 0 still gives a running timer.
void Win32Gui::setTimer(uint32_t id, uint32_t periodMs) {
    ::SetTimer(window_, id, std::max<UINT>(periodMs, USER_TIMER_MINIMUM), nullptr);
}

void Win32Gui::killTimer(uint32_t id) {
    if (window_) ::KillTimer(window_, id);
}

// Accelerators are tried first, then dialog keyboard navigation, then normal translation and
// dispatch.
void Win32Gui::dispatch(MSG& msg) {
    if (window_) {
        // An edit field with the focus keeps its own use of the accelerator's keys.
        wchar_t cls[16] = {};
        ::GetClassNameW(::GetFocus(), cls, 16);
        const bool inEdit = ::lstrcmpiW(cls, L"Edit") == 0;
        if (accelerators_ && !inEdit && ::TranslateAcceleratorW(window_, accelerators_, &msg))
            return;
        if (::IsDialogMessageW(window_, &msg)) return;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
}

void Win32Gui::setBusy(bool busy) {
    busy_ = busy;
    // Shown at once where the pointer is over the window; WM_SETCURSOR keeps it while it moves.
    POINT at{};
    // The cursor changes only when the pointer is over the window or one of its children, so the
    // cursor elsewhere on screen is left alone.
    if (window_ && ::GetCursorPos(&at) && ::WindowFromPoint(at) &&
        (::WindowFromPoint(at) == window_ || ::IsChild(window_, ::WindowFromPoint(at))))
        ::SetCursor(::LoadCursorA(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

void Win32Gui::processWaitingEvents() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Left for the event loop, which ends on it.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        dispatch(msg);
    }
}

void Win32Gui::runEventLoop() {
    // Returns at once when destroyWindow has already set quit_. GetMessageW returns 0 on WM_QUIT
    // and -1 on error, and both end the loop.
    if (quit_) return;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) dispatch(msg);
}

void Win32Gui::setErrorBoundary(std::function<void(std::exception_ptr)> boundary) {
    boundary_ = std::move(boundary);
}

}  // namespace zv::ui::win32
