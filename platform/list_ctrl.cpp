/*
 * Implements CListCtrl on QTreeWidget using only top-level items, so a row is a top-level item and
 * its index is the row number. Each accessor looks the row up with topLevelItem and answers false,
 * empty or null when the row is missing. Reordering exchanges contents rather than items: SwapRows
 * copies every column's text and the row's UserRole value between two rows. The move methods swap
 * each selected row with the row `step` away and move the selection and focus marks with it.
 */
#include "platform/list_ctrl.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace vantor::platform {

CListCtrl::CListCtrl(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);  // full-row selection
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTextElideMode(Qt::ElideRight);
  // The list starts with no columns; InsertColumn adds them one at a time.
  setColumnCount(0);
  header()->setSectionsMovable(true);  // headings may be dragged
  header()->setStretchLastSection(false);
  setFrameShape(QFrame::StyledPanel);
}

int CListCtrl::InsertColumn(int index, const std::string& heading, int format, int width) {
  // The panels append their columns in order; any other index appends too.
  (void)index;
  // Always appends. With 2 columns, the new one is column 2 whatever `index` says.
  const int column = columnCount();
  setColumnCount(column + 1);
  QTreeWidgetItem* head = headerItem();
  head->setText(column, QString::fromLocal8Bit(heading.c_str()));
  // InsertItem copies each column's heading alignment into a new row, so a row takes the alignment
  // its columns had when the row was made.
  head->setTextAlignment(column, (format == kColumnRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  setColumnWidth(column, width);
  return column;
}

int CListCtrl::InsertItem(int index, const std::string& text) {
  const int count = topLevelItemCount();
  // Any index that is negative or past the end appends. With 3 rows, index 7 becomes 3.
  if (index < 0 || index > count) index = count;
  auto* item = new QTreeWidgetItem();
  for (int c = 0; c < columnCount(); ++c) item->setTextAlignment(c, Qt::Alignment(headerItem()->textAlignment(c)));
  item->setText(0, QString::fromLocal8Bit(text.c_str()));
  insertTopLevelItem(index, item);
  return index;
}

bool CListCtrl::DeleteItem(int row) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (item == nullptr) return false;
  // takeTopLevelItem removes the item from the widget and leaves it to the caller, hence the
  // delete.
  delete takeTopLevelItem(row);
  return true;
}

void CListCtrl::DeleteSelectedRows() {
  const std::vector<int> rows = GetSelectedRows();
  // Bottom up, so a deletion never shifts the rows still to delete. Deleting rows 1 and 3 top-down
  // would remove row 1 and then the old row 4.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) DeleteItem(*it);
}

bool CListCtrl::SetItemText(int row, int column, const std::string& text) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (item == nullptr || column < 0 || column >= columnCount()) return false;
  item->setText(column, QString::fromLocal8Bit(text.c_str()));
  return true;
}

std::string CListCtrl::GetItemText(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  if (item == nullptr || column < 0 || column >= columnCount()) return {};
  return item->text(column).toLocal8Bit().toStdString();
}

bool CListCtrl::SetItemValue(int row, const QVariant& value) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (item == nullptr) return false;
  // The value lives in column 0 under Qt::UserRole, apart from the shown texts.
  item->setData(0, Qt::UserRole, value);
  return true;
}

QVariant CListCtrl::GetItemValue(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item != nullptr ? item->data(0, Qt::UserRole) : QVariant();
}

std::vector<int> CListCtrl::GetSelectedRows() const {
  std::vector<int> rows;
  for (int r = 0; r < topLevelItemCount(); ++r) {
    if (topLevelItem(r)->isSelected()) rows.push_back(r);
  }
  return rows;
}

void CListCtrl::SetItemState(int row, bool selected, bool focused) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (item == nullptr) return;
  item->setSelected(selected);
  if (focused) {
    // NoUpdate makes the row current without touching the selection.
    setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
  } else if (currentItem() == item) {
    // Taking the focus mark off the row that holds it leaves no current item, so GetFocusedRow
    // then returns -1.
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
}

bool CListCtrl::IsItemSelected(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item != nullptr && item->isSelected();
}

int CListCtrl::GetFocusedRow() const {
  QTreeWidgetItem* item = currentItem();
  return item == nullptr ? -1 : indexOfTopLevelItem(item);
}

void CListCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
  QTreeWidget::mouseDoubleClickEvent(e);
  if (!doubleClick_) return;
  const QModelIndex index = indexAt(e->position().toPoint());
  // The base handling runs first; a double click on empty space reports -1 for both row and
  // column.
  doubleClick_(index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1);
}

bool CListCtrl::viewportEvent(QEvent* e) {
  // Label tips: the whole text of an item that its column cuts off.
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid()) {
      const QString text = index.data().toString();
      const QRect cell = visualRect(index);
      // A tip shows only when the text plus 8 pixels is wider than the cell. For example, a
      // 120-pixel text in a 125-pixel cell gets one.
      if (fontMetrics().horizontalAdvance(text) + 8 > cell.width()) {
        QToolTip::showText(help->globalPos(), text, viewport(), cell);
        return true;
      }
    }
    // No item, or an item that fits, hides any tip already shown. The event is still consumed, so
    // the base class shows no tip of its own.
    QToolTip::hideText();
    e->ignore();
    return true;
  }
  return QTreeWidget::viewportEvent(e);
}

void CListCtrl::SwapRows(int a, int b) {
  if (a == b) return;
  // Whole texts: a path cut short would name another file.
  for (int column = 0; column < GetColumnCount(); ++column) {
    const std::string textA = GetItemText(a, column);
    const std::string textB = GetItemText(b, column);
    SetItemText(a, column, textB);
    SetItemText(b, column, textA);
  }
  const QVariant valueA = GetItemValue(a);
  SetItemValue(a, GetItemValue(b));
  SetItemValue(b, valueA);
}

void CListCtrl::MoveSelectedRowsUp(int step) {
  // Ascending order. With step 1 and rows {2,3} selected, row 2 goes to 1, then row 3 goes to 2,
  // leaving rows 1 and 2 selected.
  for (int d : GetSelectedRows()) {
    const int e = d - step;
    // break, not continue: once the top selected row cannot move, none below it moves either, so
    // the selected rows keep their order and spacing.
    if (e < 0) break;
    SwapRows(e, d);
    SetItemState(e, true, true);
    SetItemState(d, false, false);
  }
  // Gives the keyboard focus back to the list after the buttons that usually trigger a move.
  setFocus();
}

void CListCtrl::MoveSelectedRowsDown(int step) {
  const std::vector<int> rows = GetSelectedRows();
  const int count = GetItemCount();
  // From the bottom selected row, mirroring MoveSelectedRowsUp; a bottom row at the last index
  // stops every move.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const int e = *it + step;
    if (e >= count) break;
    SwapRows(e, *it);
    SetItemState(e, true, true);
    SetItemState(*it, false, false);
  }
  setFocus();
}

}  // namespace vantor::platform
