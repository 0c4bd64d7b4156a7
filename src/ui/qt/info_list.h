#pragma once
// The information list on a QTreeWidget: columns that fit what they show, a tooltip with a
// line's whole text, and the list's context menu.
//
// Columns: every column but the last is at least as wide as its widest cell (so the time stamp
// is always readable, at any font size and screen scale); the last fills the rest of the list's
// width, or is as wide as its widest cell when that is more (only then a horizontal scrollbar).
#include <QObject>
#include <QString>
#include <memory>

class QMenu;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;

namespace zv::ui::qt {

// Keeps the columns of `list` fitted as the list is resized; owned by the list.
void keepColumnsFitted(QTreeWidget* list);
// Gives the row its tooltip (the whole text of `fullText`, all its lines), records the widths its
// cells need and fits the columns again.
void rowAdded(QTreeWidget* list, QTreeWidgetItem* row, const QString& fullText);
// Fits the columns to the rows there are now (after a row was removed, a font or size changed).
void fitColumns(QTreeWidget* list);

// The context menu for a click at `pos` (viewport coordinates): Copy line (the row there, else
// the current one), Copy all, and Open log folder (disabled without a folder).
std::unique_ptr<QMenu> infoListMenu(QTreeWidget* list, const QPoint& pos, const QString& logFolder);

// The text a copy puts on the clipboard for one row: time, two blanks, the whole line.
QString rowText(const QTreeWidgetItem* row);

}  // namespace zv::ui::qt
