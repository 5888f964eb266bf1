/*
 * The Header Generation panel builds its controls, keeps the option, address and radio choices in
 * settings, and turns Convert into a ConversionWorker whose news arrives on the panel's thread.
 * The report text, address, path and Step 3 caption are kept in members and copied to or from the
 * controls by DoDataExchange, so each change calls UpdateData in the right direction. While a
 * conversion runs, the steps are locked, and a close only stops the worker; the close completes
 * when the worker's end arrives.
 */
#include "headergen/header_gen_dlg.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

#include "headergen/address_text.h"
#include "headergen/conversion.h"
#include "headergen/conversion_worker.h"
#include "headergen/header_gen_dlg_widgets.h"
#include "platform/panel_support.h"
#include "platform/plain_radio_button.h"

namespace vantor::headergen {
namespace {

using platform::CPlainRadioButton;

// The offset -C shows, and the panel's first address text ("0x1000").
constexpr unsigned kDefaultOffset = 0x1000;
constexpr const char* kOffsetCaption = "Step 3. Offset";
constexpr const char* kAddressCaption = "Step 3. Download Address";
constexpr const char* kFileFilter = "All File(*.*) |*.*||";
constexpr platform::BoxKind kRefusalBox{platform::BoxButtons::Ok, platform::BoxIcon::Warning};

// One row per option: its radio, whether the address and flash choices are enabled, the Step 3
// caption, and whether the input is Intel HEX turned into an image first.
struct OptionRow {
  Option option;
  int radio;
  bool addressEnabled;
  bool flashEnabled;
  const char* step3;
  bool convert;
};

// Only -I disables the address, only -S enables the flash choice, and only -C and -I convert.
constexpr OptionRow kOptions[] = {
    {Option::C, IDC_HG_OPTION_C, true, false, kOffsetCaption, true},
    {Option::I, IDC_HG_OPTION_I, false, false, kAddressCaption, true},
    {Option::N, IDC_HG_OPTION_N, true, false, kAddressCaption, false},
    {Option::S, IDC_HG_OPTION_S, true, true, kAddressCaption, false},
    {Option::M, IDC_HG_OPTION_M, true, false, kOffsetCaption, false},
};

const OptionRow& rowOf(Option option) {
  for (const OptionRow& row : kOptions) {
    if (row.option == option) return row;
  }
  // An option missing from the table is treated as -C.
  return kOptions[0];
}

std::string offsetLine(const char* pattern, unsigned offset) {
  char line[96];
  // snprintf cuts the line at 95 characters.
  std::snprintf(line, sizeof line, pattern, offset);
  return line;
}

// The report line an option announces itself with.
std::string reportLineOf(Option option, unsigned shownOffset) {
  // Only -C and -M print the offset; for example, -C with 0x1000 gives "... With Offset 0x1000".
  switch (option) {
    case Option::C:
      return offsetLine(" >> IHX 2 BIN Conversion\t[Enable] With Offset 0x%X\r\n", shownOffset);
    case Option::I:
      return " >> IHX 2 BIN Conversion\t[Enable] Without Offset\r\n";
    case Option::N:
    case Option::S:
      return " >> IHX 2 BIN Conversion\t[Disable]\r\n";
    case Option::M:
      return offsetLine(" >> IHX 2 BIN Conversion\t[Disable] With Offset 0x%X\r\n", shownOffset);
  }
  return {};
}

std::string hexText(unsigned value) {
  char text[16];
  // Upper-case digits: 0xab gives "0xAB".
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace

// The panel starts as -C; these members reach the controls at the next UpdateData(false).
CHeaderGenDlg::CHeaderGenDlg(platform::UiServices services) : CDialog(350, 250, 8, services) {
  setWindowTitle(QStringLiteral("Header Generation"));
  m_strReport = reportLineOf(Option::C, kDefaultOffset);
  m_strAddress = hexText(kDefaultOffset);
  m_strStep3 = kOffsetCaption;
  buildControls();
}

CHeaderGenDlg::~CHeaderGenDlg() {
  // The worker's news is refused from now on; it is stopped and waited for with its object.
  DestroyMessageWindow();
}

void CHeaderGenDlg::buildControls() {
  auto group = [this](int id, const char* caption, int x, int y, int cx, int cy) {
    return addControl(id, new QGroupBox(QString::fromLatin1(caption)), x, y, cx, cy);
  };
  auto radioButton = [this](int id, const char* caption, int x, int y, int cx, int cy) {
    addControl(id, new CPlainRadioButton(QString::fromLatin1(caption)), x, y, cx, cy);
  };
  // Group boxes first, so the controls inside them lie above them.
  group(-1, "Step 1. File selection", 7, 7, 336, 34);
  group(-1, "Step 2. Option", 7, 44, 218, 68);
  // The only group with an id, because DoDataExchange retitles it with the chosen option's
  // caption.
  group(IDC_HG_STEP3, kOffsetCaption, 229, 44, 113, 34);
  group(-1, "Step 4. Start convert", 229, 79, 113, 34);
  group(-1, "Flash Select", 7, 219, 82, 24);
  group(-1, "Port Select", 105, 219, 82, 24);

  auto* path = addControl(IDC_HG_INPUT_PATH, new PathLabel, 13, 20, 267, 10);
  path->setText(QString());
  auto* fileOpen = addControl(IDC_HG_FILE_OPEN, new QPushButton(QStringLiteral("File Open")), 285, 18, 50, 14);
  fileOpen->setToolTip(QStringLiteral("Choose the firmware build to convert (Intel HEX or binary)"));
  radioButton(IDC_HG_OPTION_C, "-C Convert to Binary data With Offset. [Code Area]", 13, 54, 182, 10);
  radioButton(IDC_HG_OPTION_I, "-I Convert to Binary data Without Offset.[Code Area]", 13, 65, 189, 10);
  radioButton(IDC_HG_OPTION_N, "-N Don't Convert to Binary data.[Code Area]", 13, 76, 159, 10);
  radioButton(IDC_HG_OPTION_S, "-S Don't Convert to Binary data.[External Flash Area]", 13, 87, 187, 10);
  radioButton(IDC_HG_OPTION_M, "-M Don't Convert to Binary data With Offset.[Code Area]", 13, 98, 199, 10);
  // Its text comes from m_strAddress through DoDataExchange.
  addControl(IDC_HG_ADDRESS, new QLineEdit, 235, 58, 99, 12);
  auto* convert = addControl(IDC_HG_CONVERT, new QPushButton(QStringLiteral("Convert")), 236, 91, 100, 16);
  convert->setToolTip(QStringLiteral("Write the download file of the chosen build with the option and address above"));
  addControl(-1, new QLabel(QStringLiteral("Report:")), 12, 119, 26, 8);
  // Kept as a member because DoDataExchange and appendReport read and write it directly.
  m_report = addControl(IDC_HG_REPORT, new ReportEdit, 7, 129, 336, 87);
  radioButton(IDC_HG_SERIAL, "Serial", 15, 230, 33, 10);
  radioButton(IDC_HG_NAND, "NAND", 52, 230, 35, 10);
  radioButton(IDC_HG_USB, "USB", 113, 230, 29, 10);
  radioButton(IDC_HG_UART, "UART", 147, 230, 34, 10);
  auto* end = addControl(IDC_HG_END, new QPushButton(QStringLiteral("End")), 249, 223, 94, 20);
  end->setDefault(true);
  end->setToolTip(QStringLiteral("Close this panel"));
}

CPlainRadioButton* CHeaderGenDlg::radio(int id) const { return item<CPlainRadioButton>(id); }

void CHeaderGenDlg::DoDataExchange(platform::CDataExchange* pDX) {
  platform::DDX_Text(pDX, IDC_HG_INPUT_PATH, m_strInputPath);
  platform::DDX_Text(pDX, IDC_HG_ADDRESS, m_strAddress);
  auto* step3 = item<QGroupBox>(IDC_HG_STEP3);
  // True copies the controls into the members, false copies the members into the controls. The
  // Step 3 caption passes through the local 8-bit encoding both ways.
  if (pDX->m_bSaveAndValidate) {
    m_strReport = m_report->text();
    m_strStep3 = step3->title().toLocal8Bit().toStdString();
  } else {
    m_report->setText(m_strReport);
    step3->setTitle(QString::fromLocal8Bit(m_strStep3.c_str()));
  }
}

bool CHeaderGenDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Matches the -C state the constructor set up; -C's row disables the flash choice below.
  for (const OptionRow& row : kOptions) radio(row.radio)->SetCheck(row.option == Option::C);
  m_radios.reset();
  EnableDlgItem(IDC_HG_SERIAL, false);
  EnableDlgItem(IDC_HG_NAND, false);
  // Runs after the defaults, so a stored choice overrides them.
  restoreSettings();

  // Tab follows the control table; the report passes it on.
  static constexpr int kTabOrder[] = {IDC_HG_FILE_OPEN, IDC_HG_OPTION_C, IDC_HG_OPTION_I, IDC_HG_OPTION_N,
                                      IDC_HG_OPTION_S,  IDC_HG_OPTION_M, IDC_HG_ADDRESS,  IDC_HG_CONVERT,
                                      IDC_HG_REPORT,    IDC_HG_SERIAL,   IDC_HG_NAND,     IDC_HG_USB,
                                      IDC_HG_UART,      IDC_HG_END};
  // Links each id to the next: fourteen ids give thirteen links.
  for (std::size_t i = 0; i + 1 < std::size(kTabOrder); ++i)
    QWidget::setTabOrder(GetDlgItem(kTabOrder[i]), GetDlgItem(kTabOrder[i + 1]));
  // Tab in the report moves the focus instead of inserting a tab.
  m_report->setTabChangesFocus(true);
  // Step 1 first; the focus set here, the framework leaves it.
  GetDlgItem(IDC_HG_FILE_OPEN)->setFocus();
  return false;
}

void CHeaderGenDlg::restoreSettings() {
  // The stored option runs its handler, as a click would (so its report line says so); then the
  // address typed for it comes back.
  const std::optional<Option> option = parseOption(m_settings.text("option", std::string(optionText(Option::C))));
  // -C is already shown, so only another option runs OnOption. This avoids a second -C report
  // line, and an unreadable stored option leaves -C.
  if (option && *option != Option::C) OnOption(*option);
  m_radios.restore(m_settings);
  // -I keeps its own default address, because a stored address is restored only for an option that
  // takes one.
  if (rowOf(m_option).addressEnabled) {
    m_strAddress = m_settings.text("address", m_strAddress);
    UpdateData(false);
  }
}

void CHeaderGenDlg::keepSettings() {
  // Reads the controls first, so the stored address is the one typed.
  UpdateData(true);
  m_settings.setText("option", std::string(optionText(m_option)));
  m_settings.setText("address", m_strAddress);
  m_radios.keep(m_settings);
}

void CHeaderGenDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) {
    // Enter is accepted without reaching QDialog::keyPressEvent, so it never presses the default
    // End button.
    QDialog::keyPressEvent(e);  // Esc closes the panel
    return;
  }
  // A push button with the focus has taken Enter itself.
  if (focusWidget() == GetDlgItem(IDC_HG_ADDRESS)) OnConvert();
  e->accept();
}

void CHeaderGenDlg::OnCommand(int id) {
  switch (id) {
    case IDC_HG_FILE_OPEN: OnFileOpen(); break;
    case IDC_HG_CONVERT: OnConvert(); break;
    case IDC_HG_OPTION_C: OnOption(Option::C); break;
    case IDC_HG_OPTION_I: OnOption(Option::I); break;
    case IDC_HG_OPTION_N: OnOption(Option::N); break;
    case IDC_HG_OPTION_S: OnOption(Option::S); break;
    case IDC_HG_OPTION_M: OnOption(Option::M); break;
    case IDC_HG_END: OnOK(); break;
    // Any other id, such as a flash or port radio, goes to m_radios.
    default: m_radios.OnCommand(id); break;
  }
}

void CHeaderGenDlg::OnOption(Option option) {
  const OptionRow& chosen = rowOf(option);
  for (const OptionRow& row : kOptions) radio(row.radio)->SetCheck(row.option == option);
  EnableDlgItem(IDC_HG_SERIAL, chosen.flashEnabled);
  EnableDlgItem(IDC_HG_NAND, chosen.flashEnabled);
  // Choosing an option replaces the typed address with that option's default.
  const std::string_view address = defaultAddressText(option);
  item<QLineEdit>(IDC_HG_ADDRESS)->setText(QString::fromLatin1(address.data(), static_cast<qsizetype>(address.size())));
  // Also copies the report's current text into m_strReport, so text typed there is kept when the
  // new line is appended.
  UpdateData(true);
  m_option = option;
  m_bConvert = chosen.convert;
  if (option == Option::C) {
    m_nShownOffset = kDefaultOffset;
  } else if (option == Option::M) {
    unsigned offset = 0;
    // -M shows the offset in its default text; for example, "0x2000" shows 0x2000. Text that
    // sscanf cannot read keeps the previous offset.
    if (std::sscanf(m_strAddress.c_str(), "0x%x", &offset) == 1) m_nShownOffset = offset;
  } else {
    m_nShownOffset = 0;
  }
  m_strReport += reportLineOf(option, m_nShownOffset);
  m_strStep3 = chosen.step3;
  EnableDlgItem(IDC_HG_ADDRESS, chosen.addressEnabled);
  // Pushes the new report line and Step 3 caption to the controls.
  showReportEnd();
}

void CHeaderGenDlg::OnFileOpen() {
  // Copies the controls in first, so typed report text and address survive the UpdateData(false)
  // in showReportEnd; a cancelled dialog changes nothing but the refresh.
  UpdateData(true);
  if (const std::optional<std::string> chosen = services().files->openFile(this, kFileFilter, m_settings.folder())) {
    m_settings.keepFolderOf(*chosen);
    m_strInputPath = *chosen;
    m_strReport += *chosen + " Selected ...\r\n";
  }
  showReportEnd();
}

void CHeaderGenDlg::OnConvert() {
  if (m_conversion) return;  // one conversion at a time
  UpdateData(true);
  // A typo ("0x", "0x10O0", a ninth digit) would aim the download at another address.
  if (hasHexPrefix(m_strAddress)) {
    if (std::string problem = addressProblem(m_strAddress); !problem.empty()) {
      // Every problem begins with "the address", so this turns it into the start of a sentence.
      problem[0] = 'T';
      MessageBox(problem + ".\nType the address again; nothing has been converted.", "Header Generation",
                 kRefusalBox);
      return;
    }
  }
  ConversionInputs inputs;
  inputs.inputPath = m_strInputPath;
  inputs.option = m_option;
  inputs.convert = m_bConvert;
  inputs.addressText = m_strAddress;
  // UART only when its radio is checked; otherwise USB.
  inputs.port = radio(IDC_HG_UART)->GetCheck() ? format::DownloadPort::Uart : format::DownloadPort::Usb;
  inputs.flash = radio(IDC_HG_NAND)->GetCheck() ? FlashSelection::Nand : FlashSelection::Serial;
  ConversionWorker::Panel panel;
  // A source or download file that cannot be opened ends the conversion like any other
  // failure: its line goes to the report and the panel stays open.
  panel.report = [this](const std::string& line) { appendReport(line); };
  // An image file that holds other data (a toolchain's own flat binary) is replaced only when
  // the operator says so.
  panel.replaceImage = [this](const std::string& imagePath) {
    const std::string question = "The image file\n" + imagePath +
                                 "\nalready exists and holds other data.\n\nReplace it?";
    return MessageBox(question, "Header Generation", platform::kWarningQuestionBox) == platform::BoxAnswer::Yes;
  };
  // The status is not needed here, because the report's last line already tells how the conversion
  // ended.
  panel.ended = [this](ConversionStatus) { onConversionEnded(); };
  // Remembered because lockSteps disables the control that may hold the focus.
  m_focusBeforeConversion = focusWidget();
  lockSteps(true);
  // The worker starts here and sends its news to this window.
  m_conversion = std::make_unique<ConversionWorker>(GetSafeHwnd(), std::move(inputs), std::move(panel));
}

void CHeaderGenDlg::onConversionEnded() {
  m_conversion.reset();  // its end was its last news: the worker is leaving
  lockSteps(false);
  // A control that stays disabled after unlocking, such as the address edit under -I, does not get
  // the focus back.
  if (m_focusBeforeConversion && m_focusBeforeConversion->isEnabled()) m_focusBeforeConversion->setFocus();
  // A close asked for during the conversion finishes now, with the result done() saved.
  if (m_nCloseResult >= 0) CDialog::done(m_nCloseResult);
}

void CHeaderGenDlg::lockSteps(bool locked) {
  const OptionRow& row = rowOf(m_option);
  // End is never disabled, so the panel can still be closed, which stops the conversion.
  for (const OptionRow& option : kOptions) EnableDlgItem(option.radio, !locked);
  for (int id : {IDC_HG_FILE_OPEN, IDC_HG_CONVERT, IDC_HG_USB, IDC_HG_UART}) EnableDlgItem(id, !locked);
  // Unlocking enables the address and flash choices only as far as the current option's row
  // allows, matching OnOption.
  EnableDlgItem(IDC_HG_ADDRESS, !locked && row.addressEnabled);
  EnableDlgItem(IDC_HG_SERIAL, !locked && row.flashEnabled);
  EnableDlgItem(IDC_HG_NAND, !locked && row.flashEnabled);
}

void CHeaderGenDlg::done(int result) {
  // The worker checks for a stop only while it writes the download file, so the close waits for
  // the end it posts.
  if (m_conversion) {
    m_nCloseResult = result;
    m_conversion->requestStop();
    return;
  }
  CDialog::done(result);
}

void CHeaderGenDlg::OnOK() {
  // accept() goes through done(), so End during a conversion stops it first.
  UpdateData(true);
  accept();
}

void CHeaderGenDlg::appendReport(const std::string& line) {
  // Text typed into the report since the last change stays.
  m_strReport = m_report->text();
  m_strReport += line;
  showReportEnd();
}

void CHeaderGenDlg::showReportEnd() {
  // Rewrites every exchanged control from the members, so callers bring the members up to date
  // first.
  UpdateData(false);
  m_report->scrollToEnd();
}

}  // namespace vantor::headergen
