/*
 * Measures, records and applies column widths for a QTreeWidget information list, and builds the
 * list's context menu. When a row is added, rowAdded stores each cell's needed pixel width under a
 * custom item role, so fitColumns only reads those stored values and never measures text itself.
 * An event filter, installed by keepColumnsFitted on the list and on its viewport, fits the
 * columns again on resize and on font change; on a font change it measures every cell again first.
 * The menu's copy actions use rowText, which prefers the full text that rowAdded stored in column
 * 0.
 */
#include "ui/qt/info_list.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>

namespace zv::ui::qt {

namespace {
// Item data role holding the text width a cell needs, in pixels.
constexpr int kWidthRole = Qt::UserRole + 1;
// Item data role holding the row's whole text.
constexpr int kFullTextRole = Qt::UserRole + 2;

// Space around a cell's text (and its icon) that the view's style adds.
int cellPadding(const QTreeWidget* list, bool withIcon) {
    // The margin is the style's horizontal focus-frame margin plus one. With a margin of 2 the
    // padding is 8; a 16-pixel icon adds 16 + 4, giving 28.
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    int padding = 2 * margin + 4;
    if (withIcon) padding += list->iconSize().width() + 2 * margin;
    return padding;
}

// A multi-line cell is as wide as its widest line: for "ab\nabcdef" only "abcdef" is measured. The
// icon space is added only when this cell has an icon.
int neededWidth(const QTreeWidget* list, const QTreeWidgetItem* row, int column) {
    const QFontMetrics metrics(list->font());
    int widest = 0;
    for (const QString& line : row->text(column).split(QChar('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest + cellPadding(list, !row->icon(column).isNull());
}

class ColumnFitter : public QObject {
  public:
    explicit ColumnFitter(QTreeWidget* list) : QObject(list), list_(list) {}

  protected:
    // Both Resize and FontChange lead to fitColumns. Returning false lets the list and the
    // viewport still handle every event themselves.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FontChange) {
            // The widths the rows need were measured in the old font.
            for (int r = 0; r < list_->topLevelItemCount(); ++r) {
                QTreeWidgetItem* row = list_->topLevelItem(r);
                for (int c = 0; c < list_->columnCount(); ++c)
                    row->setData(c, kWidthRole, neededWidth(list_, row, c));
            }
        }
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
            fitColumns(list_);
        return false;
    }

  private:
    QTreeWidget* list_;
};
}  // namespace

void keepColumnsFitted(QTreeWidget* list) {
    // fitColumns sizes the last column itself, so the header must not stretch it as well.
    list->header()->setStretchLastSection(false);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The fitter is a child of the list, so it is deleted with the list. One object watches both
    // the list and its viewport.
    auto* fitter = new ColumnFitter(list);
    list->viewport()->installEventFilter(fitter);
    list->installEventFilter(fitter);
}

// The row's texts must already be set, because neededWidth reads them. The full text goes into
// column 0, where rowText looks for it, and it becomes the tooltip of every column.
void rowAdded(QTreeWidget* list, QTreeWidgetItem* row, const QString& fullText) {
    row->setData(0, kFullTextRole, fullText);
    for (int c = 0; c < list->columnCount(); ++c) {
        row->setToolTip(c, fullText);
        row->setData(c, kWidthRole, neededWidth(list, row, c));
    }
    fitColumns(list);
}

// Columns other than the last only ever grow. Example: the viewport is 500 wide, column 0 is 100
// wide and needs 120, so it becomes 120 and used is 120. If the last column needs 300, it gets
// max(380, 300) = 380. If it needs 450, it gets 450, and the list scrolls sideways.
void fitColumns(QTreeWidget* list) {
    const int columns = list->columnCount();
    // With no columns, needed.back() would have no element to read.
    if (columns == 0) return;
    std::vector<int> needed(static_cast<size_t>(columns), 0);
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* row = list->topLevelItem(r);
        for (int c = 0; c < columns; ++c)
            needed[static_cast<size_t>(c)] =
                std::max(needed[static_cast<size_t>(c)], row->data(c, kWidthRole).toInt());
    }
    int used = 0;
    for (int c = 0; c + 1 < columns; ++c) {
        if (list->columnWidth(c) < needed[static_cast<size_t>(c)])
            list->setColumnWidth(c, needed[static_cast<size_t>(c)]);
        used += list->columnWidth(c);
    }
    const int rest = list->viewport()->width() - used;
    list->setColumnWidth(columns - 1, std::max(rest, needed.back()));
}

// Example: "12:00" + "  " + "Started". A row that never went through rowAdded falls back to the
// text of column 1.
QString rowText(const QTreeWidgetItem* row) {
    const QVariant full = row->data(0, kFullTextRole);
    return row->text(0) + "  " + (full.isValid() ? full.toString() : row->text(1));
}

// The menu is a child of the list, but the returned pointer owns it. The row is the one under the
// click, else the current one, else there is none.
std::unique_ptr<QMenu> infoListMenu(QTreeWidget* list, const QPoint& pos, const QString& logFolder) {
    auto menu = std::make_unique<QMenu>(list);
    QTreeWidgetItem* row = list->itemAt(pos);
    if (!row) row = list->currentItem();

    // Taken now: a cycle can remove rows while the menu is open.
    const QString line = row ? rowText(row) : QString();
    QAction* copyLine = menu->addAction("Copy line");
    copyLine->setEnabled(row != nullptr);
    QObject::connect(copyLine, &QAction::triggered, list,
                     [line] { QGuiApplication::clipboard()->setText(line); });

    QAction* copyAll = menu->addAction("Copy all");
    copyAll->setEnabled(list->topLevelItemCount() > 0);
    // Copy all reads the rows when it is triggered, joins them with newlines and ends with a
    // newline as well.
    QObject::connect(copyAll, &QAction::triggered, list, [list] {
        QStringList rows;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            rows << rowText(list->topLevelItem(r));
        QGuiApplication::clipboard()->setText(rows.join('\n') + '\n');
    });

    menu->addSeparator();
    QAction* openLogs = menu->addAction("Open log folder");
    // The URL is built once and captured by value, so the action does not depend on the caller's
    // string later.
    const QUrl folder = QUrl::fromLocalFile(logFolder);
    openLogs->setData(folder);
    openLogs->setEnabled(!logFolder.isEmpty());
    QObject::connect(openLogs, &QAction::triggered, list,
                     [folder] { QDesktopServices::openUrl(folder); });
    return menu;
}

}  // namespace zv::ui::qt
