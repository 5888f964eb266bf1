// A multi-line edit that keeps its text exactly as given, carriage returns included, the way
// an edit control counts its characters; the view shows each CR LF (or lone LF) as a line break.
#pragma once

#include <QPlainTextEdit>
#include <string>

namespace vantor::platform {

class CTextEdit : public QPlainTextEdit {
 public:
  explicit CTextEdit(QWidget* parent = nullptr);

  int GetWindowTextLength() const { return static_cast<int>(text_.size()); }
  const std::string& GetWindowText() const { return text_; }
  void SetWindowText(const std::string& text);
  // Caret to the end, scrolled into view, then `text` inserted there.
  void AppendAtEnd(const std::string& text);

 private:
  std::string text_;
};

}  // namespace vantor::platform
