// Two controls of the Header Generation panel that the toolkit has no direct match for.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <string>

namespace vantor::headergen {

// The report window: a multi-line edit whose text keeps its "\r\n" line ends. Text the operator
// types there counts too: read back, each of its line breaks is "\r\n".
class ReportEdit : public QPlainTextEdit {
 public:
  explicit ReportEdit(QWidget* parent = nullptr);

  // The text as the window holds it: exactly the text last set while the operator has not
  // changed it.
  std::string text() const;
  void setText(const std::string& text);
  // Scrolls down to the last line.
  void scrollToEnd();

 private:
  std::string shadow_;
};

// A bordered static text that shows a long path with an ellipsis in its middle, so both the
// start of the path and the file name stay visible. text() is always the whole path.
class PathLabel : public QLabel {
 public:
  explicit PathLabel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;
};

}  // namespace vantor::headergen
