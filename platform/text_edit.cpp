/*
 * Keeps the exact text in text_, while the view gets a copy with every carriage return removed;
 * length and reads come from text_, never from the widget.
 */
#include "platform/text_edit.h"

#include <QScrollBar>
#include <QTextCursor>

namespace vantor::platform {
namespace {

QString forView(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (char c : text)
    if (c != '\r') shown += c;
  // Latin-1 maps each byte to one character, so no byte is lost or merged.
  return QString::fromLatin1(shown.data(), static_cast<int>(shown.size()));
}

}  // namespace

CTextEdit::CTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

void CTextEdit::SetWindowText(const std::string& text) {
  text_ = text;
  setPlainText(forView(text_));
}

void CTextEdit::AppendAtEnd(const std::string& text) {
  moveCursor(QTextCursor::End);
  ensureCursorVisible();
  text_ += text;
  insertPlainText(forView(text));
}

}  // namespace vantor::platform
