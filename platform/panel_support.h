// What the tool panels share beyond the dialog itself: their labels, the address field that
// shows letters in upper case, the pairs of plain radio buttons (Serial/NAND, USB/UART) that
// the handlers set by hand, and how Enter is read.
#pragma once

#include <QString>
#include <QValidator>
#include <Qt>

class QKeyEvent;
class QLabel;
class QWidget;

namespace vantor::platform {

class CPlainRadioButton;

// A static text, vertically centred.
QLabel* panelLabel(const char* caption, Qt::Alignment align = Qt::AlignLeft);

// An edit that shows the letters typed into it in upper case.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& position) const override;
};

// Checks `chosen` and clears `other`: one button of a pair is always the choice.
void checkOneOf(CPlainRadioButton* chosen, CPlainRadioButton* other);

// Enter (either key) while the focus is not on a push button, which takes Enter itself.
bool isEnterOutsideAPushButton(const QKeyEvent* event, const QWidget* focus);

}  // namespace vantor::platform
