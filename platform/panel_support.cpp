/*
 * Builds the pieces the tool panels share: labels, an upper-casing validator, and the handlers of
 * the two pairs of plain radio buttons. FlashPortRadios looks each button up in its panel by id on
 * every use and keeps no pointer of its own. A click passed through OnCommand checks one button of
 * a pair and clears its partner. restore starts from reset and then applies the stored flags, and
 * keep writes back only the NAND and UART states.
 */
#include "platform/panel_support.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "platform/dialog.h"
#include "platform/panel_settings.h"
#include "platform/plain_radio_button.h"

namespace vantor::platform {
namespace {

// Checks `chosen` and clears `other`: one button of a pair is always the choice.
void checkOneOf(CPlainRadioButton* chosen, CPlainRadioButton* other) {
  chosen->SetCheck(true);
  other->SetCheck(false);
}

}  // namespace

QLabel* panelLabel(const char* caption, Qt::Alignment align) {
  auto* l = new QLabel(QString::fromLatin1(caption));
  l->setAlignment(align | Qt::AlignVCenter);
  return l;
}

QValidator::State UpperCaseValidator::validate(QString& input, int&) const {
  // Rewriting `input` in place shows the typed letters in upper case; every input is Acceptable,
  // and the cursor position is left untouched.
  input = input.toUpper();
  return Acceptable;
}


CPlainRadioButton* FlashPortRadios::button(int id) const { return panel_.item<CPlainRadioButton>(id); }

bool FlashPortRadios::OnCommand(int id) {
  // True only for the four radio ids, so the caller can pass any other command on.
  switch (id) {
    case IDC_SERIAL: OnSerial(); return true;
    case IDC_NAND: OnNand(); return true;
    case IDC_USB: OnUsb(); return true;
    case IDC_UART: OnUart(); return true;
    default: return false;
  }
}

void FlashPortRadios::OnSerial() { checkOneOf(button(IDC_SERIAL), button(IDC_NAND)); }
void FlashPortRadios::OnNand() { checkOneOf(button(IDC_NAND), button(IDC_SERIAL)); }
void FlashPortRadios::OnUsb() { checkOneOf(button(IDC_USB), button(IDC_UART)); }
void FlashPortRadios::OnUart() { checkOneOf(button(IDC_UART), button(IDC_USB)); }

void FlashPortRadios::reset() {
  // Both pairs go to their first choice: Serial and USB checked, NAND and UART cleared.
  OnSerial();
  OnUsb();
}

void FlashPortRadios::restore(const PanelSettings& settings) {
  // Resetting first means a false or missing flag leaves Serial or USB checked; a true flag then
  // moves the check, so nand=true, uart=false gives NAND and USB.
  reset();
  if (settings.flag("nand", false)) OnNand();
  if (settings.flag("uart", false)) OnUart();
}

void FlashPortRadios::keep(PanelSettings& settings) const {
  // Only NAND and UART are stored; their partners follow from them on restore.
  settings.setFlag("nand", nand());
  settings.setFlag("uart", uart());
}

bool FlashPortRadios::nand() const { return button(IDC_NAND)->GetCheck(); }
bool FlashPortRadios::uart() const { return button(IDC_UART)->GetCheck(); }

bool isEnterOutsideAPushButton(const QKeyEvent* event, const QWidget* focus) {
  // Return and the keypad Enter both count; a null focus gives true, since dynamic_cast of a null
  // pointer yields null.
  return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
         dynamic_cast<const QPushButton*>(focus) == nullptr;
}

}  // namespace vantor::platform
