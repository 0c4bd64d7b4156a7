/*
 * Builds a fixed-size top-level widget from a DialogTemplate. For each control template, build
 * makes a child widget, which is then placed by DialogUnits derived from the dialog font and
 * recorded in controls_ by id for control and listView to look up. Every link to outside logic
 * goes through the Callbacks. Push buttons report their clicks. closeEvent asks closeRequested
 * until consent has been given once. changeEvent reports a minimise or maximise as a system
 * command, deferred to the event loop.
 */
#include "ui/qt/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QTreeWidget>

#include "ui/gui.h"
#include "ui/qt/ansi_text.h"
#include "ui/qt/icons.h"
#include "ui/qt/info_list.h"

namespace zv::ui::qt {

namespace {
QColor toColour(const Rgb& c) {
    return QColor(c.r, c.g, c.b);
}

// The window colour is set and autofill turned on only when a background is given, and the text
// colour only when a foreground is given. With neither, the palette is left as it was.
void paintBackground(QWidget* w, const std::optional<Rgb>& bg, const std::optional<Rgb>& fg) {
    QPalette p = w->palette();
    if (bg) {
        p.setColor(QPalette::Window, toColour(*bg));
        w->setAutoFillBackground(true);
    }
    if (fg) p.setColor(QPalette::WindowText, toColour(*fg));
    w->setPalette(p);
}

// An input picture of nines: that many digits at most.
void applyPicture(QLineEdit* edit, const std::string& picture) {
    // Only pictures made entirely of '9' apply; any other picture is ignored. Example: "999"
    // allows at most 3 characters, and the pattern \d{0,3} also accepts an empty field.
    if (picture.empty() || picture.find_first_not_of('9') != std::string::npos) return;
    const int digits = static_cast<int>(picture.size());
    edit->setMaxLength(digits);
    // The validator is a child of the edit, so the edit owns it.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QString("\\d{0,%1}").arg(digits)), edit));
}
}  // namespace

// With CustomizeWindowHint, only the listed title-bar buttons appear; there is no maximise button
// among them.
MainWindow::MainWindow(const DialogTemplate& dialog, Callbacks callbacks)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      callbacks_(std::move(callbacks)),
      units_(dialogFont(dialog.font)) {
    setObjectName(QString::fromStdString(dialog.name));
    setFont(dialogFont(dialog.font));
    paintBackground(this, dialog.background, std::nullopt);
    for (const ControlTemplate& c : dialog.controls) {
        QWidget* w = build(c);
        w->setObjectName(QString::fromStdString(c.name));
        w->setGeometry(units_.toPixels(c.rect));
        if (c.font) w->setFont(dialogFont(*c.font));
        // A later control with the same id replaces the earlier entry in the map; both widgets
        // stay children of the window.
        controls_[c.id] = w;
    }
    // The window size also comes from dialog units, so the whole layout scales with the dialog
    // font.
    setFixedSize(units_.toPixelsX(dialog.width), units_.toPixelsY(dialog.height));
}

QWidget* MainWindow::build(const ControlTemplate& c) {
    const QString text = toQt(c.text);
    switch (c.kind) {
        case ControlKind::Icon: {
            auto* label = new QLabel(this);
            label->setAlignment(Qt::AlignCenter);
            // Drawn for the screen's scale, so it stays sharp at 144 and 192 dpi.
            label->setPixmap(loadIcon(c.text).pixmap(QSize(32, 32), qApp->devicePixelRatio()));
            paintBackground(label, c.background, c.textColour);
            return label;
        }
        case ControlKind::GroupBox: {
            // The style's own frame is drawn in a shade of the window colour, which on the dark
            // grey background cannot be seen; a light line can.
            auto* group = new QGroupBox(text, this);
            group->setStyleSheet(
                "QGroupBox { border: 1px solid rgb(176, 176, 176); border-radius: 3px; }");
            return group;
        }
        case ControlKind::StaticText: {
            // Labels are as high as the fields beside them; centred, their text lines up with
            // the fields' text instead of sitting above it.
            auto* label = new QLabel(text, this);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            paintBackground(label, c.background, c.textColour);
            return label;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(text, this);
            edit->setAlignment((c.styles & kRightAlign) ? Qt::AlignRight : Qt::AlignLeft);
            edit->setFrame(true);
            applyPicture(edit, c.picture);
            edit->setProperty(kPathProperty, bool(c.styles & kPathText));
            return edit;
        }
        case ControlKind::PushButton: {
            auto* button = new QPushButton(text, this);
            button->setAutoDefault(false);
            // The id is copied, so the lambda keeps no reference into the template after
            // construction.
            const ControlId id = c.id;
            QObject::connect(button, &QPushButton::clicked, this,
                             [this, id] { callbacks_.buttonClicked(id); });
            return button;
        }
        case ControlKind::ListView: {
            auto* list = new QTreeWidget(this);
            // The list starts with no columns; they are added one at a time later, each followed
            // by a refit.
            list->setColumnCount(0);
            list->setRootIsDecorated(false);
            list->setUniformRowHeights(true);
            list->setHeaderHidden(c.styles & kNoColumnHeader);
            list->setSelectionMode((c.styles & kSingleSel) ? QAbstractItemView::SingleSelection
                                                           : QAbstractItemView::ExtendedSelection);
            list->setIconSize(QSize(16, 16));
            list->setFrameShadow((c.styles & kSunken) ? QFrame::Sunken : QFrame::Plain);
            keepColumnsFitted(list);
            // With a custom policy the list only emits customContextMenuRequested, and its owner
            // opens the menu.
            list->setContextMenuPolicy(Qt::CustomContextMenu);
            return list;
        }
    }
    // A kind not handled above still yields a widget, so the constructor always has something to
    // place and record.
    return new QWidget(this);
}

QWidget* MainWindow::control(ControlId id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

// Null when the id is unknown or when its control is not a tree widget.
QTreeWidget* MainWindow::listView(ControlId id) const {
    return qobject_cast<QTreeWidget*>(control(id));
}

void MainWindow::closeWithoutAsking() {
    // This is set before close(), so closeEvent accepts without calling closeRequested.
    consented_ = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Once consent is given it stays true, and every later close is accepted without asking.
    if (consented_ || callbacks_.closeRequested()) {
        consented_ = true;
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const Qt::WindowStates state = windowState();
    uint32_t command = 0;
    if (state & Qt::WindowMinimized)
        command = kScMinimize;
    else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        command = kScMaximize;
    // A return to the normal state gives command 0 and is not reported.
    if (!command) return;
    // The state has already changed; the hook runs once the change is complete. A handled
    // command hides the window, and the hide itself leaves the minimised state first (QtGui).
    QTimer::singleShot(0, this, [this, command] { callbacks_.systemCommand(command); });
}

}  // namespace zv::ui::qt
