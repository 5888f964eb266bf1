// CHeaderGenDlg: the Header Generation panel (dialog 145, "Header Generation"). The operator
// chooses a firmware file (step 1), an option (step 2), checks the offset or download address
// (step 3) and converts (step 4); every report line of the conversion is appended to the
// report window. A new panel starts from the defaults below at every opening.
//
// Option table (each option handler, in this order: checks its radio, sets "Serial"/"NAND",
// puts its default address text into the field, reads the controls back, sets option, convert
// flag and shown offset, appends its report line, sets the step-3 caption, enables the address
// field, writes the controls and scrolls the report to its end):
//
//   option  address  field     Serial/NAND  step 3                     convert  shown offset
//   -C      0x1000   enabled   disabled     "Step 3. Offset"           set      0x1000
//   -I      0x0      disabled  disabled     "Step 3. Download Address" set      0
//   -N      0x0      enabled   disabled     "Step 3. Download Address" clear    0
//   -S      0x0      enabled   enabled      "Step 3. Download Address" clear    0
//   -M      0x1000   enabled   disabled     "Step 3. Offset"           clear    field read "0x%x"
//
// The radio buttons are plain: the handlers set every check state. The report text is read
// back from the window before every change, so text the operator types there stays.
//
// Keys: the panel opens with the focus on "File Open"; Tab goes through the controls in the
// order of the dialog's control table (the report passes Tab on instead of typing it); Enter
// in the address field converts, on a push button presses it, and elsewhere does nothing, so
// it never closes the panel and loses its report by accident. Esc closes it, as "End" does.
//
// What the operator chose last (option, address, Flash and Port selections) and the folder the
// file dialog was left in are remembered for the next opening; with nothing stored the panel
// opens with the defaults above.
//
// The conversion runs on a worker (ConversionWorker): the report lines arrive in order while
// the panel stays responsive, and steps 1 to 4 and the Flash and Port selections are locked
// until it has ended. Closing the panel meanwhile (End, Esc, the close box, the program's end)
// asks the conversion to stop, and the panel closes once it has ended.
#pragma once

#include <QPointer>
#include <memory>
#include <string>

#include "headergen/options.h"
#include "platform/dialog.h"
#include "platform/panel_settings.h"
#include "platform/panel_support.h"

namespace vantor::platform {
class CPlainRadioButton;
}

namespace vantor::headergen {

class ConversionWorker;
class ReportEdit;
enum class ConversionStatus;

inline constexpr int IDD_HEADER_GEN = 145;
inline constexpr int IDC_HG_END = 1;
inline constexpr int IDC_HG_REPORT = 1026;
inline constexpr int IDC_HG_FILE_OPEN = 1017;
inline constexpr int IDC_HG_INPUT_PATH = 1029;
inline constexpr int IDC_HG_CONVERT = 1030;
inline constexpr int IDC_HG_OPTION_C = 1031;
inline constexpr int IDC_HG_OPTION_I = 1032;
inline constexpr int IDC_HG_OPTION_N = 1033;
inline constexpr int IDC_HG_OPTION_S = 1034;
inline constexpr int IDC_HG_ADDRESS = 1035;
inline constexpr int IDC_HG_OPTION_M = 1036;
inline constexpr int IDC_HG_NAND = platform::IDC_NAND;
inline constexpr int IDC_HG_SERIAL = platform::IDC_SERIAL;
inline constexpr int IDC_HG_UART = platform::IDC_UART;
inline constexpr int IDC_HG_USB = platform::IDC_USB;
inline constexpr int IDC_HG_STEP3 = 1061;

class CHeaderGenDlg : public platform::CDialog {
 public:
  explicit CHeaderGenDlg(platform::UiServices services = platform::defaultUiServices());
  ~CHeaderGenDlg() override;

  bool OnInitDialog() override;
  void OnCommand(int id) override;

  void OnFileOpen();
  void OnConvert();
  void OnOption(Option option);
  void OnOK();

  // Panel state, exchanged with the controls by UpdateData.
  std::string m_strInputPath;  // 1029
  std::string m_strReport;     // 1026, lines end in "\r\n"
  std::string m_strAddress;    // 1035
  std::string m_strStep3;      // caption of 1061
  Option m_option = Option::C;
  bool m_bConvert = true;
  unsigned m_nShownOffset = 0x1000;

  platform::CPlainRadioButton* radio(int id) const;
  // A conversion runs; its end has not been handled yet.
  bool converting() const { return m_conversion != nullptr; }

  // Closes the panel, or, while a conversion runs, stops it and closes once it has ended.
  void done(int result) override;

 protected:
  void DoDataExchange(platform::CDataExchange* pDX) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keepSettings() override;

 private:
  void buildControls();
  // The choices of the last opening, where any are stored.
  void restoreSettings();
  void onConversionEnded();
  // Disables steps 1 to 4 and the selections while a conversion runs, and enables again what
  // the chosen option allows.
  void lockSteps(bool locked);
  void appendReport(const std::string& line);
  // Writes the panel state to the controls and scrolls the report to its last line.
  void showReportEnd();

  ReportEdit* m_report = nullptr;
  platform::FlashPortRadios m_radios{*this};  // the Flash Select and Port Select handlers
  platform::PanelSettings m_settings{"HeaderGeneration"};
  std::unique_ptr<ConversionWorker> m_conversion;
  QPointer<QWidget> m_focusBeforeConversion;
  int m_nCloseResult = -1;  // a close asked for while converting: its result
};

}  // namespace vantor::headergen
