#include "app/rs232_test_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <cstdio>
#include <filesystem>

#include "app/about_dlg.h"
#include "app/pictures.h"
#include "app/resource_ids.h"
#include "app/tool_panels.h"
#include "platform/bitmap_button.h"
#include "platform/file_drop.h"
#include "platform/program_folder.h"
#include "platform/status_list.h"
#include "platform/text_edit.h"
#include "release/station_settings.h"
#include "widgets/gradient_progress_ctrl.h"

namespace vantor::app {

using platform::MessageValue;
using platform::MessageResult;
using platform::MessageCode;
using platform::MessageParam;

namespace {

constexpr const char* kBundleFilter = "Release bundle (*.zip) |*.zip|All files (*) |*||";
constexpr const char* kBundleFolder = "bundleFolder";  // where its dialog was last left
constexpr platform::BoxKind kWarningBox{platform::BoxButtons::Ok, platform::BoxIcon::Warning};

QLineEdit* pathEdit() {
  auto* e = new QLineEdit;
  e->setReadOnly(true);
  return e;
}

QPushButton* button(const char* caption, const char* tip = nullptr) {
  auto* b = new QPushButton(QString::fromLatin1(caption));
  if (tip != nullptr) b->setToolTip(QString::fromLatin1(tip));
  return b;
}
QLabel* label(const char* caption) { return new QLabel(QString::fromLatin1(caption)); }

}  // namespace

// The slots' rows, top to bottom; the texts that go with them are the slot table's.
const CRS232TestDlg::SlotRow CRS232TestDlg::kSlotRows[download::kSlotCount] = {
    {&CRS232TestDlg::m_strFwPath, IDC_FW_PATH, IDC_FW_BROWSE, IDC_FW_PROGRESS,
     {21, 47, 19, 8}, {47, 39, 213, 20}, {284, 37, 61, 21}, {46, 61, 300, 14}},
    {&CRS232TestDlg::m_strDbPath, IDC_DB_PATH, IDC_DB_BROWSE, IDC_DB_PROGRESS,
     {13, 89, 30, 12}, {47, 82, 213, 19}, {285, 79, 61, 21}, {47, 103, 300, 14}},
    {&CRS232TestDlg::m_strVoicePath, IDC_VOICE_PATH, IDC_VOICE_BROWSE, IDC_VOICE_PROGRESS,
     {19, 130, 26, 14}, {48, 126, 214, 18}, {285, 123, 61, 20}, {46, 145, 300, 14}},
    {&CRS232TestDlg::m_strFontPath, IDC_FONT_PATH, IDC_FONT_BROWSE, IDC_FONT_PROGRESS,
     {21, 173, 19, 8}, {46, 167, 213, 20}, {284, 165, 61, 21}, {47, 189, 300, 14}},
};

CRS232TestDlg::CRS232TestDlg(PanelOptions options)
    : CDialog(363, 363, 9, options.ui),
      options_(std::move(options)),
      m_dlgSetCom(options_.ui),
      m_comm(options_.comPorts),
      m_presence(GetSafeHwnd(), [this](const PresenceAnswer& answer) { OnPresence(answer); }),
      m_consoleReader(GetSafeHwnd(), *this, m_presence,
                      [this](const std::string& reason) { readUsbRefused(reason); }),
      m_toolJobs(options_.ui),
      m_quit(*this, [this] { return stillRunning(); }) {
  setWindowTitle(QString::fromLatin1(kMainPanelCaption));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowIcon(applicationIcon());
  buildControls();
}

CRS232TestDlg::~CRS232TestDlg() {
  // Workers first: no message reaches the panel from now on. The console reader and the
  // presence poll end with their objects, the reader before the poll whose flag it reads; the
  // reader's pending read returns within the library's receive time-out.
  DestroyMessageWindow();
  // A download or a bundle's check still running (the panel was not closed the normal way)
  // needs nothing of this thread any more: its calls are refused, and each goes once it has
  // stopped at its next step.
  m_download.reset();
  m_bundleOpening.reset();
  if (m_bSerialConnected) m_comm.ClosePort();
}

void CRS232TestDlg::buildControls() {
  addControl(IDC_HEADER_GEN, button("DB.binTOHDR", "Header Generation: make a download file from a firmware build"), 6,
             13, 77, 14);
  addControl(IDC_RESET, button("Reset", "Empty the four slots, their bars and the status list"), 263, 6, 50, 21);
  m_usbButton = addControl(IDC_USB_STATUS, new platform::CBitmapButton(QStringLiteral("USB")), 316, 6, 40, 21);
  m_usbButton->setEnabled(false);
  m_usbButton->setToolTip(QStringLiteral("No device connected"));
  addControl(-1, new QGroupBox, 6, 30, 350, 326);

  // Each slot's row: its caption, path, Browse button and bar, which take a download file dropped
  // on them.
  for (int slot = 0; slot < download::kSlotCount; ++slot) {
    const SlotRow& row = kSlotRows[slot];
    const download::SlotRowTexts& texts = download::kSlots[static_cast<std::size_t>(slot)].row;
    auto place = [this](int id, QWidget* control, const Place& at) {
      return addControl(id, control, at.x, at.y, at.width, at.height);
    };
    QWidget* caption = place(-1, label(texts.caption), row.caption);
    QWidget* path = place(row.pathId, pathEdit(), row.pathEdit);
    QWidget* browse = place(row.browseId, button(texts.browse, texts.browseTip), row.browse);
    auto* bar = new widgets::CGradientProgressCtrl;
    m_progress[static_cast<std::size_t>(slot)] = bar;
    place(row.progressId, bar, row.bar);
    platform::FileDrop::watch(
        {caption, path, browse, bar}, platform::FileDrop::Count::One,
        [this, slot] { return IsDlgItemEnabled(kSlotRows[slot].browseId); },
        [this, slot](const std::vector<std::string>& paths) {
          chooseSlotFile(slot, paths.front());
          UpdateData(false);
        });
  }

  addControl(IDC_DOWNLOAD, button("Download", "Send the chosen files to the device, slot by slot"), 27, 218, 310, 40);
  addControl(-1, label("Status Monitor Window:"), 17, 260, 77, 8);
  m_statusList = addControl(IDC_STATUS_LIST, new platform::StatusList, 6, 273, 350, 83);

  // Created hidden, parked in tiny sizes near the lower right corner.
  constexpr bool hidden = false;
  addControl(IDC_USB_OK, label("USB: OK"), 357, 357, 1, 1, hidden);
  addControl(IDC_READ_USB, button("Read USB"), 357, 358, 1, 1, hidden);
  addControl(IDC_SELECT_IMAGE_FILES, button("Select Imgae Files"), 358, 357, 1, 1, hidden);
  addControl(-1, new QGroupBox(QStringLiteral("STEP. 2")), 358, 358, 1, 1, hidden);
  addControl(-1, label("BaudRate :"), 359, 357, 1, 1, hidden);
  addControl(IDC_CONNECT, button("Connect"), 359, 358, 1, 1, hidden);
  m_speedCombo = addControl(IDC_COM_SPEED, new QComboBox, 360, 357, 1, 1, hidden);
  m_portCombo = addControl(IDC_COM_PORT, new QComboBox, 360, 358, 1, 1, hidden);
  addControl(-1, label("COM Port :"), 361, 357, 1, 1, hidden);
  addControl(-1, label("Console Output : "), 361, 358, 1, 1, hidden);
  m_console = addControl(IDC_CONSOLE, new platform::CTextEdit, 362, 357, 1, 1, hidden);
  addControl(IDC_EDIT_1026, new QLineEdit, 362, 358, 1, 1, hidden);
  addControl(IDC_BUTTON4, button("Button4"), 361, 359, 1, 1, hidden);

  QObject::connect(m_portCombo, &QComboBox::activated, this, [this] { OnSelchangeComPort(); });
  QObject::connect(m_speedCombo, &QComboBox::activated, this, [this] { OnSelchangeComSpeed(); });
}

void CRS232TestDlg::DoDataExchange(platform::CDataExchange* pDX) {
  for (const SlotRow& row : kSlotRows) platform::DDX_Text(pDX, row.pathId, this->*row.path);
}

bool CRS232TestDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  SetUsbFace(IDB_USB_ABSENT_B);
  m_usbButton->SizeToContent();

  // The window's menus: a release bundle in place of the four files, the tool panels that no
  // control of the panel opens, and the About item (when string 101 is not empty).
  addMenuCommand(menu(QStringLiteral("&File")), QStringLiteral("Open &Bundle..."), ID_OPEN_BUNDLE);
  QMenu* tools = menu(QStringLiteral("&Tools"));
  addMenuCommand(tools, QStringLiteral("&Header Generation..."), IDC_HEADER_GEN);
  addMenuCommand(tools, QStringLiteral("&Voice Data..."), ID_VOICE_DATA_PANEL);
  addMenuCommand(tools, QStringLiteral("&Image Files..."), IDC_SELECT_IMAGE_FILES);
  addMenuCommand(tools, QStringLiteral("&Production Station..."), ID_STATION_PANEL);
  if (!options_.aboutMenuText.empty()) {
    QMenu* help = menu(QStringLiteral("&Help"));
    QAction* about = help->addAction(QString::fromStdString(options_.aboutMenuText));
    QObject::connect(about, &QAction::triggered, this,
                     [this] { WindowProc(platform::WM_SYSCOMMAND, IDM_ABOUTBOX, 0); });
  }

  for (widgets::CGradientProgressCtrl* bar : m_progress) {
    bar->SetRange(0, 100);
    bar->SetPos(0);
    bar->m_clrStart = platform::rgb(0, 0, 0);
    bar->m_clrEnd = platform::rgb(0, 0, 255);
    bar->m_clrText = platform::rgb(255, 255, 255);
    bar->m_bShowPercent = true;
  }

  EnableDlgItem(IDC_DOWNLOAD, true);
  EnableDlgItem(IDC_READ_USB, false);
  setWindowIcon(applicationIcon());
  InitSerialSettings();
  SetTimer(kPresenceTimer, kPollFastMs);
  return true;
}

MessageResult CRS232TestDlg::WindowProc(MessageCode msg, MessageParam wParam, MessageValue lParam) {
  switch (msg) {
    case platform::WM_PANEL_UPDATE:
      if (const std::optional<PanelUpdate> update = panelUpdateOf(wParam, lParam)) OnPanelUpdate(*update);
      return 0;
    case platform::WM_COMM_TEXT:
      return OnCommText();
    case platform::WM_TIMER:
      OnTimer(static_cast<unsigned>(wParam));
      return 0;
    case platform::WM_SYSCOMMAND:
      OnSysCommand(static_cast<unsigned>(wParam));
      return 0;
    default:
      return CDialog::WindowProc(msg, wParam, lParam);
  }
}

void CRS232TestDlg::OnCommand(int id) {
  for (int slot = 0; slot < download::kSlotCount; ++slot) {
    if (id == kSlotRows[slot].browseId) return OnBrowse(slot);
  }
  switch (id) {
    case IDC_RESET: OnReset(); break;
    case IDC_DOWNLOAD: OnDownload(); break;
    case ID_OPEN_BUNDLE: OnOpenBundle(); break;
    case IDC_HEADER_GEN: runToolPanel([this] { runHeaderGenPanel(*this); }); break;
    case IDC_SELECT_IMAGE_FILES: runToolPanel([this] { runImageFilesPanel(*this, m_toolJobs); }); break;
    case ID_VOICE_DATA_PANEL: runToolPanel([this] { runVoiceDataPanel(*this, m_toolJobs); }); break;
    case ID_STATION_PANEL: runToolPanel([this] { runStationPanel(*this, stationSettings(), m_station); }); break;
    case IDC_READ_USB: OnReadUsb(); break;
    case IDC_CONNECT: OnConnect(); break;
    default: break;  // the status list, the path edits and the USB button: nothing
  }
}

template <typename Run>
void CRS232TestDlg::runToolPanel(Run run) {
  if (m_quit.quitting()) return;
  ++m_nToolPanelsOpen;
  run();
  --m_nToolPanelsOpen;
}

void CRS232TestDlg::OnSysCommand(unsigned id) {
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about(services());
    about.DoModal();
  }
}

std::string& CRS232TestDlg::slotField(int slot) { return this->*kSlotRows[slot].path; }

void CRS232TestDlg::OnReset() {
  leaveBundle();
  m_statusList->clear();
  for (int slot = 0; slot < download::kSlotCount; ++slot) slotField(slot).clear();
  for (widgets::CGradientProgressCtrl* bar : m_progress) {
    bar->SetPos(0);
    bar->SetFailed(false);
  }
  m_console->SetWindowText("");
  UpdateData(false);
  PostPanelUpdate(GetSafeHwnd(), *this, DownloadButtonUpdate{false});
}

void CRS232TestDlg::OnBrowse(int slot) {
  leaveBundle();  // a file of its own in one slot: the bundle's release no longer holds
  slotField(slot).clear();
  const download::SlotRowTexts& row = download::kSlots[static_cast<std::size_t>(slot)].row;
  if (const auto chosen = services().files->openFile(this, row.filter, m_settings.folder(row.folderKey)))
    chooseSlotFile(slot, *chosen);
  UpdateData(false);
}

void CRS232TestDlg::chooseSlotFile(int slot, const std::string& path) {
  leaveBundle();
  const download::SlotRowTexts& row = download::kSlots[static_cast<std::size_t>(slot)].row;
  slotField(slot) = path;
  m_settings.keepFolderOf(path, row.folderKey);
  appendStatusLine(path + row.chosenSuffix);
  EnableDlgItem(IDC_DOWNLOAD, true);
}

void CRS232TestDlg::OnOpenBundle() {
  if (m_download || m_bundleOpening || m_quit.quitting()) return;
  const auto chosen = services().files->openFile(this, kBundleFilter, m_settings.folder(kBundleFolder));
  if (!chosen) return;  // the slots stay as they are
  m_settings.keepFolderOf(*chosen, kBundleFolder);
  m_focusBeforeCheck = focusWidget();  // the panel's, not the menu's that ran the command
  m_bDownloadBeforeCheck = IsDlgItemEnabled(IDC_DOWNLOAD);
  lockCommands(true);
  m_titleBeforeCheck = windowTitle();
  setWindowTitle(m_titleBeforeCheck + QStringLiteral(" - checking ") +
                 QString::fromStdString(std::filesystem::path(*chosen).filename().string()) + QStringLiteral("..."));
  m_bundleOpening = std::make_unique<BundleOpening>(
      GetSafeHwnd(), *chosen, [this](std::shared_ptr<const bundle::Bundle> bundle, const bundle::BundleCheck& check) {
        bundleChecked(std::move(bundle), check);
      });
}

void CRS232TestDlg::bundleChecked(std::shared_ptr<const bundle::Bundle> bundle, const bundle::BundleCheck& check) {
  m_bundleOpening.reset();  // its last call: the check has ended
  if (m_quit.quitting()) return m_quit.check();
  setWindowTitle(m_titleBeforeCheck);
  EnableDlgItem(IDC_DOWNLOAD, m_bDownloadBeforeCheck);
  // The locked controls lost the focus meanwhile: the keyboard goes on where the operator left it.
  resumeCommands(m_focusBeforeCheck);
  if (!bundle) {
    MessageBox("The bundle cannot be used, nothing was changed:\n\n" + check.failure().message(), "Open Bundle",
               kWarningBox);
    return;
  }
  leaveBundle();
  m_bundle = std::make_shared<bundle::BundleSlots>(bundle);
  const auto names = bundle::slotNames(*bundle);
  for (int slot = 0; slot < download::kSlotCount; ++slot) {
    const std::string& name = names[static_cast<std::size_t>(slot)];
    slotField(slot) = name;
    // As a confirmed Browse says it.
    if (!name.empty()) appendStatusLine(name + download::kSlots[static_cast<std::size_t>(slot)].row.chosenSuffix);
  }
  setWindowTitle(QString::fromLatin1(kMainPanelCaption) + QStringLiteral(" - ") +
                 QString::fromStdString(bundle->label()));
  EnableDlgItem(IDC_DOWNLOAD, true);
  UpdateData(false);
}

void CRS232TestDlg::leaveBundle() {
  if (!m_bundle) return;
  m_bundle.reset();
  for (int slot = 0; slot < download::kSlotCount; ++slot) slotField(slot).clear();
  setWindowTitle(QString::fromLatin1(kMainPanelCaption));
  UpdateData(false);
}

void CRS232TestDlg::OnDownload() {
  if (m_download || m_bundleOpening || m_quit.quitting()) return;  // one download at a time
  for (widgets::CGradientProgressCtrl* bar : m_progress) bar->SetFailed(false);
  lockCommands(true);
  m_download = std::make_unique<DownloadRun>(GetSafeHwnd(), *this, slotPaths(), m_presence, m_bundle);
  m_download->start();
}

void CRS232TestDlg::runEnded(const std::vector<std::string>& results) {
  m_download.reset();  // its last call: the run has ended
  if (m_quit.quitting()) {
    // The window is about to go: what the device holds is said where it stays readable, and
    // shown to the operator who closed it (the panel closes once the box is answered).
    std::string summary = "The program was closed during a download; its slots ended so:\n";
    std::fprintf(stderr, "vantor: the program was closed during a download; its slots ended so:\n");
    for (const std::string& line : results) {
      std::fprintf(stderr, "vantor:   %s\n", line.c_str());
      summary += "\n" + line;
    }
    if (!m_quit.terminating() && !results.empty()) {
      m_bSummaryOpen = true;
      MessageBox(summary, kMainPanelCaption, platform::kInformationBox);
      m_bSummaryOpen = false;
    }
    m_quit.check();
    return;
  }
  // The keyboard goes to the status list, which has just said how the download went: a stray
  // Return or Space there starts nothing (on Download it would send everything again).
  resumeCommands(m_statusList);
}

void CRS232TestDlg::resumeCommands(QWidget* focus) {
  lockCommands(false);
  if (focus && focus->isEnabled()) focus->setFocus();
}

void CRS232TestDlg::lockCommands(bool locked) {
  // The commands the operator can reach; the Download button follows the engine's rules.
  for (int id : {IDC_HEADER_GEN, IDC_RESET}) EnableDlgItem(id, !locked);
  for (const SlotRow& row : kSlotRows) EnableDlgItem(row.browseId, !locked);
  if (locked) EnableDlgItem(IDC_DOWNLOAD, false);
  if (QMenuBar* bar = menuBar()) bar->setEnabled(!locked);
}

void CRS232TestDlg::OnPanelUpdate(const PanelUpdate& update) {
  if (const auto* button = std::get_if<DownloadButtonUpdate>(&update)) {
    EnableDlgItem(IDC_DOWNLOAD, button->enable && !m_quit.quitting());
    UpdateData(false);
  } else if (const auto* text = std::get_if<ConsoleTextUpdate>(&update)) {
    if (m_console->GetWindowTextLength() > kConsoleLimit) m_console->SetWindowText("");
    m_console->AppendAtEnd(text->text.c_str());  // as a C text: up to a NUL the device sent
  } else if (const auto* progress = std::get_if<SlotProgressUpdate>(&update)) {
    if (progress->slot >= 0 && progress->slot < download::kSlotCount)
      m_progress[static_cast<std::size_t>(progress->slot)]->SetPos(static_cast<int>(progress->position));
  }
}

download::station::StationSettings CRS232TestDlg::stationSettings() const {
  // The station downloads the release chosen here, each device by a `vantor download` of its own:
  // the bundle's members (which those downloads take as checked here), or the files.
  return release::stationSettings(release::chosenSlots(slotPaths(), m_bundle), platform::siblingProgramPath("vantor"));
}

std::string CRS232TestDlg::slotPath(int slot) const { return this->*kSlotRows[slot].path; }

std::array<std::string, download::kSlotCount> CRS232TestDlg::slotPaths() const {
  std::array<std::string, download::kSlotCount> paths;
  for (int slot = 0; slot < download::kSlotCount; ++slot) paths[static_cast<std::size_t>(slot)] = slotPath(slot);
  return paths;
}

void CRS232TestDlg::appendStatusLine(const std::string& line) {
  auto* item = new QListWidgetItem(QString::fromLocal8Bit(line.c_str()));
  item->setToolTip(item->text());  // the whole line, however narrow the list
  platform::appendFollowing(*m_statusList, item);
}

// ---- The download run's requests ----

void CRS232TestDlg::runMessageBox(const std::string& text) { AfxMessageBox(text); }

void CRS232TestDlg::runErrorBox(const std::string& text) {
  MessageBox(text, "Error", platform::kInformationBox);
}

void CRS232TestDlg::enableDownloadButton(bool enable) {
  // While the panel quits, its commands stay locked.
  EnableDlgItem(IDC_DOWNLOAD, enable && !m_quit.quitting());
}

void CRS232TestDlg::setProgressRange(int slot, int lower, int upper) {
  m_progress[slot]->SetRange(lower, upper);
}

void CRS232TestDlg::setProgressPos(int slot, int position) { m_progress[slot]->SetPos(position); }

void CRS232TestDlg::markSlot(int slot, bool failed) { m_progress[slot]->SetFailed(failed); }

}  // namespace vantor::app
