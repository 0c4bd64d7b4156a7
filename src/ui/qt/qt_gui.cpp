/*
 * Implements the Gui interface on Qt Widgets. createWindow builds the MainWindow, stores the
 * handler and connects the window callbacks, the list context menus and the termination signals;
 * every later call into the handler runs inside app_.guarded. All close paths ask QUERYCLOSE and
 * then call CLOSE. When quitOnClose_ is set, they end the loop with QCoreApplication::exit and set
 * quitRequested_, which runEventLoop checks. Controls are reached by ControlId through window_, so
 * the window methods need createWindow first. Tray icons and timers are owned in maps keyed by id,
 * and erasing an entry destroys the object.
 */
#include "ui/qt/qt_gui.h"

#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeWidget>

#include "ui/qt/ansi_text.h"
#include "ui/qt/icons.h"
#include "ui/qt/info_list.h"
#include "ui/qt/main_window.h"
#include "ui/qt/termination_signals.h"
#include "ui/win_starting_template.h"

namespace zv::ui::qt {

namespace {
// Question has no tray counterpart and, like any value not listed, maps to NoIcon.
QSystemTrayIcon::MessageIcon trayIconOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QSystemTrayIcon::Information;
        case MessageIcon::Warning:
            return QSystemTrayIcon::Warning;
        case MessageIcon::Error:
            return QSystemTrayIcon::Critical;
        default:
            return QSystemTrayIcon::NoIcon;
    }
}

QMessageBox::Icon boxIconOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        default:
            return QMessageBox::NoIcon;
    }
}

// The order matters: messageBox picks the default button by index and treats the last entry as the
// answer when the box is closed.
std::vector<std::pair<QMessageBox::StandardButton, Answer>> buttonsOf(Buttons b) {
    using B = QMessageBox;
    switch (b) {
        case Buttons::Ok:
            return {{B::Ok, Answer::Ok}};
        case Buttons::OkCancel:
            return {{B::Ok, Answer::Ok}, {B::Cancel, Answer::Cancel}};
        case Buttons::YesNo:
            return {{B::Yes, Answer::Yes}, {B::No, Answer::No}};
        case Buttons::YesNoCancel:
            return {{B::Yes, Answer::Yes}, {B::No, Answer::No}, {B::Cancel, Answer::Cancel}};
    }
    // A value outside the enum falls back to a single Ok.
    return {{B::Ok, Answer::Ok}};
}
}  // namespace

QtGui::QtGui(Application& app) : app_(app) {
    // A direct connection makes endSession run during the commit-data request itself, so
    // manager.cancel() is seen before that request is answered.
    sessionEnd_ = QObject::connect(
        &app_, &QGuiApplication::commitDataRequest, &app_,
        [this](QSessionManager& m) { endSession(m); }, Qt::DirectConnection);
}

QtGui::~QtGui() {
    // app_ outlives this object, so without the disconnect a later session end would call into a
    // destroyed QtGui.
    QObject::disconnect(sessionEnd_);
}

void QtGui::createWindow(const DialogTemplate& dialog, WindowHandler& handler) {
    // Only a pointer is kept; every callback below dereferences it.
    handler_ = &handler;
    MainWindow::Callbacks callbacks;
    callbacks.closeRequested = [this] { return requestClose(); };
    callbacks.systemCommand = [this](uint32_t command) {
        app_.guarded([&] { handler_->DISPATCH({Event::Kind::SysCommand, command}); });
    };
    callbacks.buttonClicked = [this](ControlId id) {
        app_.guarded([&] { handler_->buttonClicked(id); });
    };
    window_ = std::make_unique<MainWindow>(dialog, std::move(callbacks));
    for (const ControlTemplate& c : dialog.controls) {
        if (c.kind != ControlKind::ListView) continue;
        QTreeWidget* list = window_->listView(c.id);
        const ControlId id = c.id;
        // The list is the context object, so the connection ends when the list is destroyed. The
        // menu returned by listMenu is freed when exec returns.
        QObject::connect(list, &QWidget::customContextMenuRequested, list,
                         [this, id, list](QPoint p) {
                             listMenu(id, p)->exec(list->viewport()->mapToGlobal(p));
                         });
    }
    // The end of the session or a service stop: the schedule stops, a running cycle finishes,
    // and the window closes without a question once nothing runs.
    signals_ = std::make_unique<TerminationSignals>([this] {
        // This acts as a press of the stop button, which ends the schedule before the window is
        // asked to close.
        app_.guarded([&] { handler_->buttonClicked(ctl::BUTTONSTOP); });
        endWhenIdle();
    });
}

std::unique_ptr<QMenu> QtGui::listMenu(ControlId id, const QPoint& pos) const {
    QTreeWidget* list = window_->listView(id);
    return list ? infoListMenu(list, pos, logFolder_) : nullptr;
}

void QtGui::endWhenIdle() {
    // Retries every 100 ms until a quit has been requested or the window consents to close.
    if (quitRequested_) return;
    if (sessionMayEnd()) return;
    // A cycle still runs (its pumps brought the signal here): ask again once it may be over.
    QTimer::singleShot(100, &app_, [this] { endWhenIdle(); });
}

// A close asked for by the user. Consent runs CLOSE and, with quitOnClose_, ends the loop.
bool QtGui::requestClose() {
    bool consent = false;
    app_.guarded([&] {
        consent = handler_->QUERYCLOSE(CloseReason::User);
        if (consent) handler_->CLOSE();
    });
    // exit() rather than quit(): quit() would offer every window a close again.
    if (consent && quitOnClose_) {
        quitRequested_ = true;
        QCoreApplication::exit(0);
    }
    return consent;
}

void QtGui::endSession(QSessionManager& manager) {
    // A refusal cancels the whole session shutdown.
    if (!sessionMayEnd()) manager.cancel();
}

bool QtGui::sessionMayEnd() {
    // Before createWindow there is nothing to ask, so the session may end.
    if (!handler_ || !window_) return true;
    bool consent = false;
    app_.guarded([&] {
        consent = handler_->QUERYCLOSE(CloseReason::EndSession);
        if (consent) handler_->CLOSE();
    });
    if (!consent) return false;
    // closeWithoutAsking keeps closeEvent from asking again through requestClose with the User
    // reason.
    window_->closeWithoutAsking();
    if (quitOnClose_) {
        quitRequested_ = true;
        QCoreApplication::exit(0);
    }
    return true;
}

void QtGui::setTitle(const std::string& text) {
    window_->setWindowTitle(toQt(text));
}

void QtGui::setWindowIcon(const std::string& icon) {
    const QIcon i = loadIcon(icon);
    window_->setWindowIcon(i);
    // The icon is also set for the application, so message boxes and dialogs use it too.
    QApplication::setWindowIcon(i);
}

void QtGui::disableSystemCommand(uint32_t command) {
    // Changing a window flag hides a visible window, so the window is shown again afterwards.
    const bool wasVisible = window_->isVisible();
    if (command == kScMaximize)
        window_->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    else if (command == kScSize)
        window_->setFixedSize(window_->size());
    if (wasVisible && !window_->isVisible()) window_->show();
}

void QtGui::addAccelerator(const Accelerator& a) {
    // Letter keys are uppercased because Qt's letter key codes equal the uppercase character
    // codes: 'r' becomes Qt::Key_R.
    QKeyCombination combination(Qt::NoModifier, Qt::Key(QChar(a.key).toUpper().unicode()));
    Qt::KeyboardModifiers mods;
    if (a.control) mods |= Qt::ControlModifier;
    if (a.shift) mods |= Qt::ShiftModifier;
    if (a.alt) mods |= Qt::AltModifier;
    combination = QKeyCombination(mods, combination.key());
    // The window has no handler for the accelerator's command; an edit field that has the focus
    // keeps its own use of the keys (Qt lets it override window shortcuts).
    auto* shortcut = new QShortcut(QKeySequence(combination), window_.get());
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setObjectName(QString("accelerator-%1").arg(a.command));
}

void QtGui::showWindow(bool centred) {
    if (centred) {
        const QScreen* screen = window_->screen() ? window_->screen() : app_.primaryScreen();
        if (screen) {
            QRect frame = window_->frameGeometry();
            // frameGeometry includes the title bar, so the whole frame is centred in the screen's
            // available area.
            frame.moveCenter(screen->availableGeometry().center());
            window_->move(frame.topLeft());
        }
    }
    // Only the minimised bit is cleared, so a maximised window stays maximised.
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
}

void QtGui::hideWindow() {
    // A hidden window is reached again through the tray icon; without a tray it would be lost,
    // so it is minimised instead.
    if (!trayAvailable()) {
        window_->setWindowState(Qt::WindowMinimized);
        window_->show();
        return;
    }
    // Leave a minimised or maximised state while the window is still mapped: changed after the
    // hide, the state reaches a window manager that keeps the frame of the unmapped window on
    // screen, black, still taking clicks.
    if (window_->windowState() != Qt::WindowNoState) window_->setWindowState(Qt::WindowNoState);
    window_->hide();
}

void QtGui::setForeground() {
    window_->raise();
    window_->activateWindow();
}

bool QtGui::windowVisible() const {
    return window_ && window_->isVisible();
}

void QtGui::closeWindow() {
    window_->close();
}

namespace {
bool holdsPath(const QWidget* w) {
    return w->property(kPathProperty).toBool();
}
}  // namespace

void QtGui::setText(ControlId id, const std::string& text) {
    QWidget* w = window_->control(id);
    if (!w) return;
    // A path keeps the file system's own bytes; other text is the program's code page.
    const QString t = holdsPath(w) ? QFile::decodeName(QByteArray::fromStdString(text)) : toQt(text);
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(t);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(t);
    else if (auto* b = qobject_cast<QPushButton*>(w))
        b->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(t);
}

std::string QtGui::text(ControlId id) const {
    QWidget* w = window_->control(id);
    // An unknown id gives a null widget, and every cast fails, so the result is an empty string.
    if (auto* l = qobject_cast<QLabel*>(w)) return fromQt(l->text());
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return holdsPath(e) ? QFile::encodeName(e->text()).toStdString() : fromQt(e->text());
    if (auto* b = qobject_cast<QPushButton*>(w)) return fromQt(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) return fromQt(g->title());
    return {};
}

void QtGui::setEnabled(ControlId id, bool enabled) {
    if (QWidget* w = window_->control(id)) w->setEnabled(enabled);
}

bool QtGui::enabled(ControlId id) const {
    QWidget* w = window_->control(id);
    return w && w->isEnabled();
}

void QtGui::setReadOnly(ControlId id, bool readOnly) {
    auto* e = qobject_cast<QLineEdit*>(window_->control(id));
    if (!e) return;
    e->setReadOnly(readOnly);
    // A read-only field looks it: the face of a button instead of the white of an input.
    QPalette p = e->palette();
    // Colours come from the application palette, so switching back restores the normal input
    // colour.
    p.setColor(QPalette::Base, QApplication::palette().color(readOnly ? QPalette::Button
                                                                      : QPalette::Base));
    e->setPalette(p);
}

bool QtGui::readOnly(ControlId id) const {
    auto* e = qobject_cast<QLineEdit*>(window_->control(id));
    return e && e->isReadOnly();
}

void QtGui::setFocus(ControlId id) {
    if (QWidget* w = window_->control(id)) w->setFocus(Qt::OtherFocusReason);
}

void QtGui::listSetImageList(ControlId id, const http::ImageList& images) {
    // operator[] creates the entry if needed, and the icon set is replaced as a whole.
    // listAppendRow indexes it from 1.
    std::vector<QIcon>& icons = listImages_[id];
    icons.clear();
    for (const std::string& name : images.icons) icons.push_back(loadIcon(name));
    if (QTreeWidget* list = window_->listView(id))
        list->setIconSize(QSize(images.width, images.height));
}

void QtGui::listSetFullRowSelect(ControlId id, bool on) {
    if (QTreeWidget* list = window_->listView(id))
        list->setSelectionBehavior(on ? QAbstractItemView::SelectRows
                                      : QAbstractItemView::SelectItems);
}

void QtGui::listAddColumn(ControlId id, const ListColumn& column) {
    QTreeWidget* list = window_->listView(id);
    if (!list) return;
    // Columns are always appended; the header's UserRole holds the column's name.
    const int index = list->columnCount();
    list->setColumnCount(index + 1);
    QTreeWidgetItem* header = list->headerItem();
    header->setText(index, toQt(column.caption));
    header->setData(index, Qt::UserRole, QString::fromStdString(column.name));
    const Qt::Alignment align = column.align == Align::Right    ? Qt::AlignRight
                                : column.align == Align::Centre ? Qt::AlignHCenter
                                                                : Qt::AlignLeft;
    header->setTextAlignment(index, align | Qt::AlignVCenter);
    // Example: 10 characters at an average of 7 px give 70 px. fitColumns may then widen the
    // column to its widest cell.
    const int charWidth = QFontMetrics(list->font()).averageCharWidth();
    list->setColumnWidth(index, column.widthChars * charWidth);
    fitColumns(list);
}

int QtGui::listRowCount(ControlId id) const {
    QTreeWidget* list = window_->listView(id);
    return list ? list->topLevelItemCount() : 0;
}

void QtGui::listDeleteRow(ControlId id, int row) {
    QTreeWidget* list = window_->listView(id);
    // Rows are numbered from 1; a number out of range is ignored.
    if (!list || row < 1 || row > list->topLevelItemCount()) return;
    // takeTopLevelItem only detaches the item, so it is deleted here.
    delete list->takeTopLevelItem(row - 1);
    fitColumns(list);
}

void QtGui::listAppendRow(ControlId id, int image, const std::vector<std::string>& cells) {
    QTreeWidget* list = window_->listView(id);
    if (!list) return;
    auto* item = new QTreeWidgetItem();
    for (size_t i = 0; i < cells.size(); ++i) {
        const int column = static_cast<int>(i);
        item->setText(column, toQt(cells[i]));
        // Each cell takes the alignment of its column's header.
        item->setTextAlignment(column,
                               Qt::Alignment::fromInt(list->headerItem()->textAlignment(column)));
    }
    const std::vector<QIcon>& icons = listImages_[id];
    // Image 0, or one past the list, gives no icon, but the number is still stored in UserRole.
    if (image >= 1 && image <= static_cast<int>(icons.size())) item->setIcon(0, icons[image - 1]);
    item->setData(0, Qt::UserRole, image);
    list->addTopLevelItem(item);
    // The last cell is the row's full text, used for the tooltip and for copying. Example:
    // {"12:00", "Started"} gives "Started".
    rowAdded(list, item, cells.empty() ? QString() : toQt(cells.back()));
}

void QtGui::listEnsureVisible(ControlId id, int row) {
    QTreeWidget* list = window_->listView(id);
    if (!list || row < 1 || row > list->topLevelItemCount()) return;
    list->scrollToItem(list->topLevelItem(row - 1));
}

bool QtGui::trayAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtGui::trayAdd(uint32_t id, const std::string& icon, const std::string& tip) {
    // Adding an id that already exists replaces the map entry, which destroys the older icon.
    auto tray = std::make_unique<QSystemTrayIcon>(loadIcon(icon));
    tray->setToolTip(toQt(tip));
    QObject::connect(tray.get(), &QSystemTrayIcon::activated, &app_,
                     [this, id](QSystemTrayIcon::ActivationReason reason) {
                         app_.guarded([&] {
                             handler_->TRAYICONCLICKED(id, reason == QSystemTrayIcon::Context,
                                                       reason == QSystemTrayIcon::DoubleClick);
                         });
                     });
    // Without a tray the icon is kept but hidden, and trayBalloon then shows nothing.
    if (trayAvailable()) tray->show();
    trays_[id] = std::move(tray);
}

void QtGui::trayModify(uint32_t id, const std::string& icon, const std::string& tip) {
    if (QSystemTrayIcon* tray = trayIcon(id)) {
        tray->setIcon(loadIcon(icon));
        tray->setToolTip(toQt(tip));
        tray->setProperty("zvIcon", QString::fromStdString(icon));
    }
}

void QtGui::trayRemove(uint32_t id) {
    // Erasing destroys the icon, which removes it from the tray. An unknown id does nothing.
    trays_.erase(id);
}

void QtGui::trayBalloon(uint32_t id, const std::string& title, const std::string& text,
                        uint32_t timeoutMs, MessageIcon icon) {
    QSystemTrayIcon* tray = trayIcon(id);
    if (!tray || !tray->isVisible()) return;
    tray->showMessage(toQt(title), toQt(text), trayIconOf(icon),
                      timeoutMs ? static_cast<int>(timeoutMs) : 10000);
}

QSystemTrayIcon* QtGui::trayIcon(uint32_t id) const {
    auto it = trays_.find(id);
    return it == trays_.end() ? nullptr : it->second.get();
}

QWidget* QtGui::owner(Owner o) const {
    return o == Owner::MainWindow ? window_.get() : nullptr;
}

void QtGui::errorBox(Owner o, const std::string& text) {
    QMessageBox box(QMessageBox::Critical, "Error", toQt(text), QMessageBox::Ok, owner(o));
    box.exec();
}

Answer QtGui::messageBox(Owner o, const std::string& text, const std::string& title,
                         Buttons buttons, MessageIcon icon, int defaultButton) {
    QMessageBox box(boxIconOf(icon), toQt(title), toQt(text), QMessageBox::NoButton, owner(o));
    // A box with no owner is made modal to the whole application.
    if (o == Owner::None) box.setWindowModality(Qt::ApplicationModal);
    const auto set = buttonsOf(buttons);
    for (const auto& [button, answer] : set) box.addButton(button);
    // The default button is numbered from 1. For YesNoCancel, 3 selects Cancel; 0 or 5 falls back
    // to the first button.
    const size_t def = defaultButton >= 1 && defaultButton <= static_cast<int>(set.size())
                           ? static_cast<size_t>(defaultButton - 1)
                           : 0;
    box.setDefaultButton(set[def].first);
    // exec returns the StandardButton that was pressed, which is matched against the set.
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto& [button, answer] : set)
        if (button == pressed) return answer;
    // Closed without a button (Escape or the close box): the box's cancel, else its last button.
    return set.back().second;
}

void QtGui::beep() {
    QApplication::beep();
}

std::optional<std::string> QtGui::folderDialog(const std::string& title, const std::string& start) {
    const QString folder = QFileDialog::getExistingDirectory(
        window_.get(), toQt(title), toQt(start), QFileDialog::ShowDirsOnly);
    // A cancelled dialog returns an empty string, which becomes nullopt.
    if (folder.isEmpty()) return std::nullopt;
    // The folder is returned as file-system bytes, matching the decodeName used for paths in
    // setText and setLogFolder.
    return QFile::encodeName(folder).toStdString();
}

void QtGui::setTimer(uint32_t id, uint32_t periodMs) {
    // A second call with the same id restarts the existing timer with the new period instead of
    // adding another one.
    std::unique_ptr<QTimer>& timer = timers_[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, &app_, [this, id] {
            app_.guarded([&] { handler_->DISPATCH({Event::Kind::Timer, id}); });
        });
    }
    // QTimer takes an int, so a longer period is clamped to INT32_MAX.
    timer->start(static_cast<int>(std::min<uint32_t>(periodMs, INT32_MAX)));
}

void QtGui::killTimer(uint32_t id) {
    // Erasing destroys the timer, which stops it. An unknown id does nothing.
    timers_.erase(id);
}

void QtGui::setBusy(bool busy) {
    if (busy)
        window_->setCursor(Qt::BusyCursor);
    else
        window_->unsetCursor();
}

void QtGui::setLogFolder(const std::string& folder) {
    // The folder arrives as file-system bytes, like path fields.
    logFolder_ = QFile::decodeName(QByteArray::fromStdString(folder));
}

void QtGui::processWaitingEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// exec is skipped when a close with quitOnClose_ already called exit, since exit before exec does
// not end a loop that starts later.
void QtGui::runEventLoop() {
    // The window may have consented to close already, from a pump before the loop ran.
    if (!quitRequested_) app_.exec();
}

void QtGui::setErrorBoundary(std::function<void(std::exception_ptr)> boundary) {
    app_.setErrorBoundary(std::move(boundary));
}

}  // namespace zv::ui::qt
