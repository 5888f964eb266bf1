#include "platform/panel_support.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "platform/plain_radio_button.h"

namespace vantor::platform {

QLabel* panelLabel(const char* caption, Qt::Alignment align) {
  auto* l = new QLabel(QString::fromLatin1(caption));
  l->setAlignment(align | Qt::AlignVCenter);
  return l;
}

QValidator::State UpperCaseValidator::validate(QString& input, int&) const {
  input = input.toUpper();
  return Acceptable;
}

void checkOneOf(CPlainRadioButton* chosen, CPlainRadioButton* other) {
  chosen->SetCheck(true);
  other->SetCheck(false);
}

bool isEnterOutsideAPushButton(const QKeyEvent* event, const QWidget* focus) {
  return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
         dynamic_cast<const QPushButton*>(focus) == nullptr;
}

}  // namespace vantor::platform
