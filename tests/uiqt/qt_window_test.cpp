/*
 * Qt tests for the start window: each QtWindowTest builds a fresh QtGui over the one running
 * Application and a WINSTARTING that drives it, sharing a GLOBALVARIABLE context and collecting
 * logged lines through a callback. Tests call the window's own methods (ADDINFO, BUTTONSTARTEX,
 * STATESTART, BUTTONTUTUP) or click its buttons, then inspect the widgets through MainWindow and
 * the tray icon through QtGui. A modal question box is answered by a zero-delay timer queued
 * before the click that opens it, because the click only returns once the box's own event loop
 * ends. Separate tests cover the error boundary with a handler that always throws, the dialog-unit
 * arithmetic and the icon resources.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGroupBox>
#include <QMenu>
#include <QScrollBar>
#include <QUrl>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeWidget>

#include "program_folder.h"
#include "runtime/runtime_error.h"
#include "ui/qt/application.h"
#include "ui/qt/dialog_units.h"
#include "ui/qt/icons.h"
#include "ui/qt/main_window.h"
#include "ui/qt/qt_gui.h"
#include "ui/win_starting.h"

namespace zv::ui::qt {
namespace {

// The static_cast relies on qt_test_main having constructed a zv::ui::qt::Application before any
// test runs; each test reuses that single instance.
Application& app() {
    return *static_cast<Application*>(QCoreApplication::instance());
}

class QtWindowTest : public ::testing::Test {
  protected:
    // Members are built in declaration order, so ProgramFolder, gui and context all exist before
    // the WINSTARTING constructor uses them, and are destroyed after it; the lambda collects
    // whatever the window hands to its logger.
    QtWindowTest()
        : gui(app()), window(gui, context, [this](const std::string& t) { logged.push_back(t); }) {}

    MainWindow& widget() { return *gui.window(); }
    QTreeWidget& list() { return *widget().listView(ctl::LVINFO); }

    ui::testing::ProgramFolder programFolder;
    QtGui gui;
    http::GLOBALVARIABLE context;
    std::vector<std::string> logged;
    WINSTARTING window;
};

// Every control in the template must exist under its id, carry its template name as object name,
// and sit at the template rectangle converted through the window's own dialog units; the window is
// 372 by 269 units and cannot be resized.
TEST_F(QtWindowTest, WindowIsBuiltFromTheTemplateInDialogUnits) {
    const DialogTemplate& t = winStartingTemplate();
    const DialogUnits& u = widget().units();
    ASSERT_GT(u.baseX(), 0);
    ASSERT_GT(u.baseY(), 0);
    EXPECT_EQ(widget().size(), QSize(u.toPixelsX(372), u.toPixelsY(269)));
    EXPECT_EQ(widget().minimumSize(), widget().maximumSize());  // not resizable
    EXPECT_FALSE(widget().windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(widget().isVisible());

    int built = 0;
    for (const ControlTemplate& c : t.controls) {
        QWidget* w = widget().control(c.id);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->objectName().toStdString(), c.name);
        EXPECT_EQ(w->geometry(), u.toPixels(c.rect)) << c.name;
        ++built;
    }
    EXPECT_EQ(built, 14);
    EXPECT_TRUE(qobject_cast<QGroupBox*>(widget().control(ctl::GROUPBOX1)));
    EXPECT_EQ(qobject_cast<QPushButton*>(widget().control(ctl::BUTTONTUTUP))->text(), "E&xit");
    EXPECT_EQ(qobject_cast<QLabel*>(widget().control(ctl::LOKASISTDBTEXT))->text(),
              "ST_DB Location :");

    auto* interval = qobject_cast<QLineEdit*>(widget().control(ctl::IMPORTSETIAP));
    ASSERT_TRUE(interval);
    EXPECT_EQ(interval->maxLength(), 3);
    EXPECT_TRUE(interval->alignment() & Qt::AlignRight);
    // Three characters fit within the length of 3, so only the validator can refuse "12a": the
    // interval takes digits only.
    QString typed = "12a";
    int pos = 0;
    EXPECT_NE(interval->validator()->validate(typed, pos), QValidator::Acceptable);

    // Colours and fonts.
    EXPECT_EQ(widget().palette().color(QPalette::Window), QColor(88, 88, 88));
    auto* info = qobject_cast<QLabel*>(widget().control(ctl::INFOTEXT));
    EXPECT_EQ(info->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    EXPECT_EQ(info->palette().color(QPalette::Window), QColor(88, 88, 88));
    EXPECT_TRUE(info->font().bold());
    EXPECT_EQ(info->font().pointSize(), 8);
    EXPECT_TRUE(info->alignment() & Qt::AlignVCenter);

    // The Control+V accelerator is there.
    auto shortcuts = widget().findChildren<QShortcut*>();
    // Exactly one shortcut exists, so the Control+V accelerator is the only keyboard accelerator
    // the window installs.
    ASSERT_EQ(shortcuts.size(), 1);
    EXPECT_EQ(shortcuts[0]->key(), QKeySequence("Ctrl+V"));
}

// One caption string is shared by the title bar, the header label and the tray tooltip.
TEST_F(QtWindowTest, TitleHeaderAndTrayTooltipNameTheBuild) {
    const QString caption = "RE-ZA Zovuvu, Build: 5";
    EXPECT_EQ(widget().windowTitle(), caption);
    EXPECT_EQ(qobject_cast<QLabel*>(widget().control(ctl::INFOTEXT))->text(), caption);
    QSystemTrayIcon* tray = gui.trayIcon(kTrayIconId);
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->toolTip(), caption);
    EXPECT_FALSE(tray->icon().isNull());
    EXPECT_FALSE(widget().windowIcon().isNull());
}

TEST_F(QtWindowTest, InformationLinesBecomeRowsWithTheirImages) {
    EXPECT_TRUE(list().isHeaderHidden());
    ASSERT_EQ(list().columnCount(), 2);
    // The time column must be at least 15 average characters wide before any row exists.
    const int charWidth = QFontMetrics(list().font()).averageCharWidth();
    EXPECT_GE(list().columnWidth(0), 15 * charWidth);
    EXPECT_EQ(list().selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list().selectionMode(), QAbstractItemView::SingleSelection);

    window.ADDINFO(1, "information", false);
    window.ADDINFO(2, "success", false);
    window.ADDINFO(3, "Fehler \xE4\x80", true);  // Windows-1252: a-umlaut, euro sign
    ASSERT_EQ(list().topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem* row = list().topLevelItem(i);
        // Each row keeps its kind (1, 2 or 3 here) in UserRole on column 0, shows an icon, and has
        // a stamp of two digits, two digits, four digits and a time.
        EXPECT_EQ(row->data(0, Qt::UserRole).toInt(), i + 1);
        EXPECT_FALSE(row->icon(0).isNull());
        EXPECT_TRUE(QRegularExpression(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d$)")
                        .match(row->text(0))
                        .hasMatch());
    }
    // The list shows the decoded characters, while the logger receives the original bytes
    // unchanged, and only the line added with true reaches it; after the error line the tray icon
    // is STATE_ICON2.
    EXPECT_EQ(list().topLevelItem(2)->text(1), QString::fromUtf8("Fehler \u00E4\u20AC"));
    EXPECT_EQ(logged, std::vector<std::string>{"Fehler \xE4\x80"});
    EXPECT_EQ(gui.trayIcon(kTrayIconId)->property("zvIcon").toString(), "STATE_ICON2");

    // 3 rows plus 210 make 213, but the list keeps 201, oldest dropped first: the newest, "209",
    // ends up at row 200.
    for (int i = 0; i < 210; ++i) window.ADDINFO(1, std::to_string(i), false);
    EXPECT_EQ(list().topLevelItemCount(), 201);
    EXPECT_EQ(list().topLevelItem(200)->text(1), "209");
}

// The time column fits its stamp in the list's font at any size (a larger font stands for a
// higher dpi); the Info column takes the rest of the width, and only a line wider than that
// brings a horizontal scrollbar. The row keeps its text; the tooltip has all of it.
TEST_F(QtWindowTest, ColumnsFitTheirTextAndTooltipsShowWholeLines) {
    // Showing the window and letting events run gives the viewport a real width before column
    // widths are compared with it.
    gui.showWindow(true);
    QCoreApplication::processEvents();
    // A row fits when column 0 holds its stamp's text advance plus the icon width.
    auto fits = [&](int row) {
        QTreeWidgetItem* item = list().topLevelItem(row);
        const int text = QFontMetrics(list().font()).horizontalAdvance(item->text(0));
        return list().columnWidth(0) >= text + list().iconSize().width();
    };
    auto fillsTheWidth = [&] {
        return list().columnWidth(0) + list().columnWidth(1) == list().viewport()->width();
    };
    EXPECT_TRUE(fillsTheWidth());
    EXPECT_EQ(list().horizontalScrollBar()->maximum(), 0);

    const std::string refused =
        "HTTP: Request error (Possible script php error or missing php document)...\r\n"
        "111 : Connection refused";
    // The two-line error keeps its text with CRLF turned into LF in the row and in both tooltips,
    // and neither the time column nor the scroll range changes.
    window.ADDINFO(3, refused, false);
    EXPECT_TRUE(fits(0));
    EXPECT_TRUE(fillsTheWidth());
    EXPECT_EQ(list().horizontalScrollBar()->maximum(), 0);
    QTreeWidgetItem* row = list().topLevelItem(0);
    const QString whole = QString::fromStdString(refused).replace("\r\n", "\n");
    EXPECT_EQ(row->text(1), whole);
    EXPECT_EQ(row->toolTip(0), whole);
    EXPECT_EQ(row->toolTip(1), whole);

    // At 12 and then 16 points both the first row and the newest row must still fit, so the time
    // column has to grow with the font.
    for (int points : {12, 16}) {
        QFont larger = list().font();
        larger.setPointSize(points);
        list().setFont(larger);
        window.ADDINFO(1, "at " + std::to_string(points) + " points", false);
        EXPECT_TRUE(fits(0)) << points;
        EXPECT_TRUE(fits(list().topLevelItemCount() - 1)) << points;
        // The Info column fills the rest, unless a line needs more (then the scrollbar shows).
        QCoreApplication::processEvents();
        EXPECT_TRUE(fillsTheWidth() || list().horizontalScrollBar()->maximum() > 0) << points;
    }

    // A line of 400 wide characters is wider than what column 0 leaves over: column 1 grows past
    // that remainder and the horizontal scrollbar gets a range.
    window.ADDINFO(1, std::string(400, 'W'), false);
    QCoreApplication::processEvents();
    EXPECT_GT(list().horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(list().columnWidth(1), list().viewport()->width() - list().columnWidth(0));
}

// The menu is requested at the centre of the second row, so "Copy line" acts on that row;
// separators are left out when the action names are compared.
TEST_F(QtWindowTest, ContextMenuCopiesALineOrAllAndOpensTheLogFolder) {
    gui.setLogFolder("/var/log/zv/");
    gui.showWindow(true);
    window.ADDINFO(1, "first", false);
    window.ADDINFO(3, "second\r\ncause", false);
    const QPoint onSecond = list().visualItemRect(list().topLevelItem(1)).center();
    std::unique_ptr<QMenu> menu = gui.listMenu(ctl::LVINFO, onSecond);
    ASSERT_NE(menu, nullptr);
    QStringList names;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) names << a->text();
    EXPECT_EQ(names, (QStringList{"Copy line", "Copy all", "Open log folder"}));

    const QString stamp1 = list().topLevelItem(0)->text(0);
    const QString stamp2 = list().topLevelItem(1)->text(0);
    // A copied line is the stamp, two spaces and the text with CRLF turned into LF; "Copy all"
    // joins every row that way, each one ending in a newline.
    menu->actions()[0]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), stamp2 + "  second\ncause");
    menu->actions()[1]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              stamp1 + "  first\n" + stamp2 + "  second\ncause\n");
    // The last action opens the folder set with setLogFolder, which it carries in its data as a
    // local file URL.
    QAction* open = menu->actions().back();
    EXPECT_TRUE(open->isEnabled());
    EXPECT_EQ(open->data().toUrl(), QUrl::fromLocalFile("/var/log/zv/"));
}

// A cycle against a server that is not there: busy cursor and "Importing ..." while it runs, then
// the error state with the result and its time in the tip.
TEST_F(QtWindowTest, BusyCursorAndTrayTipDuringAndAfterACycle) {
    gui.showWindow(true);
    // Nothing listens on port 1 of the local host, so the cycle ends in an HTTP error.
    context.CLOKASIWEB = "http://127.0.0.1:1";
    bool sawBusy = false;
    QString tipDuring;
    // The zero-delay timer only fires while BUTTONSTARTEX is still running, so the check depends
    // on the cycle letting queued events run, and it captures the busy cursor and the "Importing
    // ..." tip.
    QTimer::singleShot(0, [&] {
        sawBusy = widget().cursor().shape() == Qt::BusyCursor;
        tipDuring = gui.trayIcon(kTrayIconId)->toolTip();
    });
    window.BUTTONSTARTEX();
    EXPECT_TRUE(sawBusy);
    EXPECT_EQ(tipDuring, "RE-ZA Zovuvu, Build: 5\nImporting ...");
    // Afterwards the cursor is back to normal, the icon shows the error state and the tip names
    // the last import with its stamp and the HTTP result.
    EXPECT_NE(widget().cursor().shape(), Qt::BusyCursor);
    EXPECT_EQ(gui.trayIcon(kTrayIconId)->property("zvIcon").toString(), "STATE_ICON2");
    EXPECT_TRUE(QRegularExpression(R"(^RE-ZA Zovuvu, Build: 5\nLast import \d\d/\d\d/\d{4} )"
                                   R"(\d\d:\d\d:\d\d: HTTP: )")
                    .match(gui.trayIcon(kTrayIconId)->toolTip())
                    .hasMatch())
        << gui.trayIcon(kTrayIconId)->toolTip().toStdString();
}

// Started, the fields look read-only; the group frame stands out from the background; labels
// are centred on their fields.
TEST_F(QtWindowTest, StartedLookFrameAndLabelAlignment) {
    // STATESTART changes the location field's base colour and STATESTOP puts back the colour it
    // had before.
    auto* location = qobject_cast<QLineEdit*>(widget().control(ctl::LOKASISTDB));
    const QColor editable = location->palette().color(QPalette::Base);
    window.STATESTART();
    EXPECT_NE(location->palette().color(QPalette::Base), editable);
    window.STATESTOP();
    EXPECT_EQ(location->palette().color(QPalette::Base), editable);

    gui.showWindow(true);
    QWidget* group = widget().control(ctl::GROUPBOX1);
    // The pixel sampled is the middle of the group box's bottom row, where its frame is drawn; its
    // grey level must differ from the 88,88,88 background by more than 40.
    const QImage frame = group->grab().toImage();
    const QColor edge = frame.pixelColor(frame.width() / 2, frame.height() - 1);
    EXPECT_GT(std::abs(qGray(edge.rgb()) - qGray(QColor(88, 88, 88).rgb())), 40) << edge.name().toStdString();

    // Each label is centred vertically both by its alignment and by its geometry, against the
    // field it names.
    for (auto [label, field] : {std::pair{ctl::LOKASISTDBTEXT, ctl::LOKASISTDB},
                                std::pair{ctl::IMPORTSETIAPTEXT, ctl::IMPORTSETIAP}}) {
        auto* l = qobject_cast<QLabel*>(widget().control(label));
        EXPECT_TRUE(l->alignment() & Qt::AlignVCenter);
        EXPECT_EQ(l->geometry().center().y(), widget().control(field)->geometry().center().y());
    }
}

// The location field keeps a path's bytes as the file system has them (UTF-8 here), in and out,
// and lines naming such a path read right.
TEST_F(QtWindowTest, PathsKeepTheFileSystemsEncoding) {
    // setText shows the UTF-8 bytes decoded and text returns exactly the bytes it was given; the
    // ADDINFO line naming that path must show the same decoded characters.
    const std::string path = "/srv/B\xC3\xBCro/\xE6\x97\xA5/ST_DB/";
    gui.setText(ctl::LOKASISTDB, path);
    EXPECT_EQ(qobject_cast<QLineEdit*>(widget().control(ctl::LOKASISTDB))->text(),
              QString::fromUtf8("/srv/B\u00FCro/\u65E5/ST_DB/"));
    EXPECT_EQ(gui.text(ctl::LOKASISTDB), path);
    window.ADDINFO(3, "System Could Not Find Location of VU-Voda Data ! ( " + path + " )", false);
    EXPECT_EQ(list().topLevelItem(0)->text(1),
              QString::fromUtf8("System Could Not Find Location of VU-Voda Data ! ( "
                                "/srv/B\u00FCro/\u65E5/ST_DB/ )"));
}

// The offscreen platform has no system tray: hiding minimises, so the window stays reachable.
TEST_F(QtWindowTest, TrayClickShowsTheWindowCentredAndHideMinimisesWithoutATray) {
    // A Trigger activation shows the window with its frame centred within 2 pixels on the screen's
    // available area.
    ASSERT_FALSE(gui.trayAvailable());
    emit gui.trayIcon(kTrayIconId)->activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(widget().isVisible());
    const QRect screen = widget().screen()->availableGeometry();
    const QPoint offset = widget().frameGeometry().center() - screen.center();
    EXPECT_LE(std::abs(offset.x()), 2);
    EXPECT_LE(std::abs(offset.y()), 2);

    // With no tray, Hide minimises instead of hiding, so the window stays visible.
    qobject_cast<QPushButton*>(widget().control(ctl::BUTTONHIDE))->click();
    EXPECT_TRUE(widget().isVisible());
    EXPECT_TRUE(widget().isMinimized());

    // A Context activation also brings the minimised window back.
    emit gui.trayIcon(kTrayIconId)->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(widget().isVisible());
    EXPECT_FALSE(widget().isMinimized());

    // Minimising from the title bar goes through the hook and stays a minimise.
    widget().showMinimized();
    // Several passes of the event loop let the minimise reach the window's hook before the state
    // is read.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(widget().isVisible());
    EXPECT_TRUE(widget().isMinimized());
    EXPECT_NE(gui.trayIcon(kTrayIconId), nullptr);
}

// Answers the next modal question box with `button`, recording its text and default button.
void answerNextBox(QMessageBox::StandardButton button, QString* text, QString* title,
                   QMessageBox::StandardButton* defaultButton) {
    // The lambda runs inside the box's modal loop; if no box is open, ASSERT_NE returns from the
    // lambda only and nothing is recorded, so the caller's checks on text, title and default fail.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        *text = box->text();
        *title = box->windowTitle();
        *defaultButton = box->standardButton(box->defaultButton());
        box->button(button)->click();
    });
}

// Answering No leaves the window and tray icon in place, with No as the default button; answering
// Yes to the same question through BUTTONTUTUP hides the window and removes the tray icon.
TEST_F(QtWindowTest, ExitAsksAndClosesOnlyOnYes) {
    gui.showWindow(true);
    QString text, title;
    QMessageBox::StandardButton def = QMessageBox::NoButton;
    answerNextBox(QMessageBox::No, &text, &title, &def);
    qobject_cast<QPushButton*>(widget().control(ctl::BUTTONTUTUP))->click();
    EXPECT_EQ(text, "Exit RE-ZA Zovuvu ?");
    EXPECT_EQ(title, "VU-Voda Export");
    EXPECT_EQ(def, QMessageBox::No);
    EXPECT_TRUE(widget().isVisible());
    EXPECT_NE(gui.trayIcon(kTrayIconId), nullptr);

    answerNextBox(QMessageBox::Yes, &text, &title, &def);
    window.BUTTONTUTUP();
    EXPECT_FALSE(widget().isVisible());
    EXPECT_EQ(gui.trayIcon(kTrayIconId), nullptr);
}

// While imports are scheduled the session end is refused and everything stays; without a schedule
// the window closes and its tray icon goes, with no question box.
TEST_F(QtWindowTest, SessionEndClosesWithoutAskingUnlessImportsAreScheduled) {
    gui.showWindow(true);
    window.scheduleActive = true;
    EXPECT_FALSE(gui.sessionMayEnd());
    EXPECT_TRUE(widget().isVisible());
    EXPECT_NE(gui.trayIcon(kTrayIconId), nullptr);

    window.scheduleActive = false;
    EXPECT_TRUE(gui.sessionMayEnd());  // no question box: it would block here
    EXPECT_FALSE(widget().isVisible());
    EXPECT_EQ(gui.trayIcon(kTrayIconId), nullptr);
}

// A window whose button fails with a run-time error, to reach the event-dispatch boundary.
class ThrowingHandler : public WindowHandler {
  public:
    // DISPATCH handles nothing and QUERYCLOSE always agrees, so only the button click behaves
    // differently.
    bool DISPATCH(const Event&) override { return false; }
    bool QUERYCLOSE(CloseReason) override { return true; }
    void CLOSE() override {}
    // Every button click raises a run-time error whose operation is FIELDPUT.
    void buttonClicked(ControlId) override {
        rt::raise(rt::GenCode::Write, "DBFCDX", "FIELDPUT", "Write error");
    }
    void TRAYICONCLICKED(uint32_t, bool, bool) override {}
};

// The error from the button slot and the error thrown by a timer must both reach the boundary in
// that order; a RuntimeError reports its record's operation, any other exception its what() text.
TEST(QtBoundary, ErrorsInSlotsAndEventsReachTheErrorBoundary) {
    QtGui gui(app());
    ThrowingHandler handler;
    gui.createWindow(winStartingTemplate(), handler);
    std::vector<std::string> caught;
    gui.setErrorBoundary([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const rt::RuntimeError& r) {
            caught.push_back(r.record().operation);
        } catch (const std::exception& x) {
            caught.push_back(x.what());
        }
    });
    qobject_cast<QPushButton*>(gui.window()->control(ctl::BUTTONSTART))->click();

    // An event handler outside our callbacks: the application's notify catches it.
    QTimer::singleShot(0, [] { throw std::runtime_error("from a timer"); });
    QTimer::singleShot(0, [] {});
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    // Clearing the boundary before the check stops the callback, which captures the local vector,
    // from being used after the test ends.
    gui.setErrorBoundary(nullptr);
    EXPECT_EQ(caught, (std::vector<std::string>{"FIELDPUT", "from a timer"}));
}

// With base units 6 and 13, x pixels are units times 6 / 4 and y pixels units times 13 / 8,
// rounded: 2 gives 3, 113 gives 183.625 so 184, 366 gives 549, 152 gives 247, 4 gives 6 and 8
// gives 13.
TEST(DialogUnits, ConvertLikeThePlatform) {
    DialogUnits u(6, 13);
    EXPECT_EQ(u.toPixels({2, 113, 366, 152}), QRect(3, 184, 549, 247));
    EXPECT_EQ(u.toPixelsX(4), 6);
    EXPECT_EQ(u.toPixelsY(8), 13);
    const QFont tahoma = dialogFont({"Tahoma", 8, true});
    EXPECT_TRUE(tahoma.bold());
    EXPECT_EQ(tahoma.pointSize(), 8);
}

// Each named icon loads at a base size with copies at twice and three times that size; asking for
// the base size at device pixel ratio 2 returns the 2x pixels, and an unknown name gives a null
// icon.
TEST(Icons, EveryResourceLoads) {
    for (const char* name : {"APP_ICON", "STATE_ICON2", "ICON_BOOK", "ICON_CONFIRM", "ICON_CANCEL"})
        EXPECT_FALSE(loadIcon(name).isNull()) << name;
    EXPECT_EQ(loadIcon("ICON_BOOK").availableSizes().front(), QSize(16, 16));
    EXPECT_EQ(loadIcon("APP_ICON").availableSizes().front(), QSize(32, 32));
    // Drawn again for 144 and 192 dpi and above: a scaled screen gets its own pixels.
    for (const char* name : {"APP_ICON", "STATE_ICON2", "ICON_BOOK", "ICON_CONFIRM", "ICON_CANCEL"}) {
        const QList<QSize> sizes = loadIcon(name).availableSizes();
        ASSERT_EQ(sizes.size(), 3) << name;
        EXPECT_EQ(sizes[1], sizes[0] * 2) << name;
        EXPECT_EQ(sizes[2], sizes[0] * 3) << name;
        const QPixmap crisp = loadIcon(name).pixmap(sizes[0], 2.0);
        EXPECT_EQ(crisp.size(), sizes[0] * 2) << name;
    }
    EXPECT_TRUE(loadIcon("NO_SUCH_ICON").isNull());
}

}  // namespace
}  // namespace zv::ui::qt
