// A list view in report mode (the framework's CListCtrl): columns with headings, rows of texts,
// several rows selectable, full-row selection, headings that can be dragged to another place,
// and a tip with the whole text of a cut-off item. Rows and columns are counted from 0;
// columns keep their index when the operator drags their headings.
#pragma once

#include <QTreeWidget>
#include <QVariant>
#include <functional>
#include <string>
#include <vector>

namespace vantor::platform {

inline constexpr int kColumnLeft = 0;
inline constexpr int kColumnRight = 1;

class CListCtrl : public QTreeWidget {
 public:
  explicit CListCtrl(QWidget* parent = nullptr);

  // Appends a column with its heading, alignment and width in pixels; returns its index.
  int InsertColumn(int index, const std::string& heading, int format, int width);
  int GetColumnCount() const { return columnCount(); }

  // Inserts a row at `index` (clamped to the end) with `text` in column 0; returns its index.
  int InsertItem(int index, const std::string& text);
  int GetItemCount() const { return topLevelItemCount(); }
  bool DeleteItem(int row);
  void DeleteAllItems() { clear(); }
  // Deletes every selected row.
  void DeleteSelectedRows();
  bool SetItemText(int row, int column, const std::string& text);
  // Empty for a row or column that does not exist.
  std::string GetItemText(int row, int column) const;
  // A value the caller keeps with a row, as it was given (the texts are for showing): it moves
  // with the row's texts and goes with the row. Null for a row without one.
  bool SetItemValue(int row, const QVariant& value);
  QVariant GetItemValue(int row) const;

  // The selected rows in ascending order.
  std::vector<int> GetSelectedRows() const;
  int GetSelectedCount() const { return static_cast<int>(GetSelectedRows().size()); }
  // Sets or clears the selected and focused marks of a row.
  void SetItemState(int row, bool selected, bool focused);
  // Exchanges the whole texts of two rows, every column, and their values.
  void SwapRows(int a, int b);
  // Moves each selected row `step` rows up (from the top one) or down (from the bottom one),
  // stopping at the first row that would leave the list; the moved rows stay selected.
  void MoveSelectedRowsUp(int step);
  void MoveSelectedRowsDown(int step);
  bool IsItemSelected(int row) const;
  // The row that holds the focus mark, or -1.
  int GetFocusedRow() const;

  // The row and column hit by a double click (row -1 when it hit no row).
  void onDoubleClick(std::function<void(int row, int column)> handler) { doubleClick_ = std::move(handler); }

 protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  bool viewportEvent(QEvent* e) override;

 private:
  std::function<void(int, int)> doubleClick_;
};

}  // namespace vantor::platform
