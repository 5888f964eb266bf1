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

class CDialog;
class CPlainRadioButton;
class PanelSettings;

// A static text, vertically centred.
QLabel* panelLabel(const char* caption, Qt::Alignment align = Qt::AlignLeft);

// An edit that shows the letters typed into it in upper case.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& position) const override;
};

// The ids every tool panel gives its "Flash Select" and "Port Select" radio buttons.
inline constexpr int IDC_NAND = 1038;
inline constexpr int IDC_SERIAL = 1053;
inline constexpr int IDC_UART = 1055;
inline constexpr int IDC_USB = 1056;

// The handlers of a panel's Serial/NAND and USB/UART pairs: the clicked button is checked and
// its partner cleared. The buttons are found in the panel by their ids when used.
class FlashPortRadios {
 public:
  explicit FlashPortRadios(const CDialog& panel) : panel_(panel) {}

  // Runs the handler of a click on `id`; false when `id` is none of the four buttons.
  bool OnCommand(int id);
  void OnSerial();
  void OnNand();
  void OnUsb();
  void OnUart();
  // Serial and USB, as every opening starts.
  void reset();
  // The choices stored for the panel (Serial and USB where none is stored), and storing them.
  void restore(const PanelSettings& settings);
  void keep(PanelSettings& settings) const;

  bool nand() const;
  bool uart() const;

 private:
  CPlainRadioButton* button(int id) const;
  const CDialog& panel_;
};

// Enter (either key) while the focus is not on a push button, which takes Enter itself.
bool isEnterOutsideAPushButton(const QKeyEvent* event, const QWidget* focus);

}  // namespace vantor::platform
