#include <gtest/gtest.h>

#include <QGroupBox>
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

Application& app() {
    return *static_cast<Application*>(QCoreApplication::instance());
}

class QtWindowTest : public ::testing::Test {
  protected:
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
    ASSERT_EQ(shortcuts.size(), 1);
    EXPECT_EQ(shortcuts[0]->key(), QKeySequence("Ctrl+V"));
}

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
    const int charWidth = QFontMetrics(list().font()).averageCharWidth();
    EXPECT_EQ(list().columnWidth(0), 15 * charWidth);
    EXPECT_EQ(list().columnWidth(1), 150 * charWidth);
    EXPECT_EQ(list().selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list().selectionMode(), QAbstractItemView::SingleSelection);

    window.ADDINFO(1, "information", false);
    window.ADDINFO(2, "success", false);
    window.ADDINFO(3, "Fehler \xE4\x80", true);  // Windows-1252: a-umlaut, euro sign
    ASSERT_EQ(list().topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem* row = list().topLevelItem(i);
        EXPECT_EQ(row->data(0, Qt::UserRole).toInt(), i + 1);
        EXPECT_FALSE(row->icon(0).isNull());
        EXPECT_TRUE(QRegularExpression(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d$)")
                        .match(row->text(0))
                        .hasMatch());
    }
    EXPECT_EQ(list().topLevelItem(2)->text(1), QString::fromUtf8("Fehler \u00E4\u20AC"));
    EXPECT_EQ(logged, std::vector<std::string>{"Fehler \xE4\x80"});
    EXPECT_EQ(gui.trayIcon(kTrayIconId)->property("zvIcon").toString(), "STATE_ICON2");

    for (int i = 0; i < 210; ++i) window.ADDINFO(1, std::to_string(i), false);
    EXPECT_EQ(list().topLevelItemCount(), 201);
    EXPECT_EQ(list().topLevelItem(200)->text(1), "209");
}

// The offscreen platform has no system tray: hiding minimises, so the window stays reachable.
TEST_F(QtWindowTest, TrayClickShowsTheWindowCentredAndHideMinimisesWithoutATray) {
    ASSERT_FALSE(gui.trayAvailable());
    emit gui.trayIcon(kTrayIconId)->activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(widget().isVisible());
    const QRect screen = widget().screen()->availableGeometry();
    const QPoint offset = widget().frameGeometry().center() - screen.center();
    EXPECT_LE(std::abs(offset.x()), 2);
    EXPECT_LE(std::abs(offset.y()), 2);

    qobject_cast<QPushButton*>(widget().control(ctl::BUTTONHIDE))->click();
    EXPECT_TRUE(widget().isVisible());
    EXPECT_TRUE(widget().isMinimized());

    emit gui.trayIcon(kTrayIconId)->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(widget().isVisible());
    EXPECT_FALSE(widget().isMinimized());

    // Minimising from the title bar goes through the hook and stays a minimise.
    widget().showMinimized();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(widget().isVisible());
    EXPECT_TRUE(widget().isMinimized());
    EXPECT_NE(gui.trayIcon(kTrayIconId), nullptr);
}

// Answers the next modal question box with `button`, recording its text and default button.
void answerNextBox(QMessageBox::StandardButton button, QString* text, QString* title,
                   QMessageBox::StandardButton* defaultButton) {
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        *text = box->text();
        *title = box->windowTitle();
        *defaultButton = box->standardButton(box->defaultButton());
        box->button(button)->click();
    });
}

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
    bool DISPATCH(const Event&) override { return false; }
    bool QUERYCLOSE(CloseReason) override { return true; }
    void CLOSE() override {}
    void buttonClicked(ControlId) override {
        rt::raise(rt::GenCode::Write, "DBFCDX", "FIELDPUT", "Write error");
    }
    void TRAYICONCLICKED(uint32_t, bool, bool) override {}
};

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
    gui.setErrorBoundary(nullptr);
    EXPECT_EQ(caught, (std::vector<std::string>{"FIELDPUT", "from a timer"}));
}

TEST(DialogUnits, ConvertLikeThePlatform) {
    DialogUnits u(6, 13);
    EXPECT_EQ(u.toPixels({2, 113, 366, 152}), QRect(3, 184, 549, 247));
    EXPECT_EQ(u.toPixelsX(4), 6);
    EXPECT_EQ(u.toPixelsY(8), 13);
    const QFont tahoma = dialogFont({"Tahoma", 8, true});
    EXPECT_TRUE(tahoma.bold());
    EXPECT_EQ(tahoma.pointSize(), 8);
}

TEST(Icons, EveryResourceLoads) {
    for (const char* name : {"APP_ICON", "STATE_ICON2", "ICON_BOOK", "ICON_CONFIRM", "ICON_CANCEL"})
        EXPECT_FALSE(loadIcon(name).isNull()) << name;
    EXPECT_EQ(loadIcon("ICON_BOOK").availableSizes().front(), QSize(16, 16));
    EXPECT_EQ(loadIcon("APP_ICON").availableSizes().front(), QSize(32, 32));
    EXPECT_TRUE(loadIcon("NO_SUCH_ICON").isNull());
}

}  // namespace
}  // namespace zv::ui::qt
