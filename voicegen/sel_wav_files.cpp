#include "voicegen/sel_wav_files.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "common/archive_exception.h"
#include "voicegen/wave_sample_rate.h"
#include "platform/bitmap_button.h"
#include "platform/check_exchange.h"
#include "platform/list_ctrl.h"
#include "platform/panel_support.h"
#include "platform/plain_radio_button.h"
#include "voicegen/sel_wav_job_link.h"
#include "voicegen/voice_package_writer.h"
#include "voicegen/wave_stereo_check.h"
#include "widgets/gradient_progress_ctrl.h"

namespace vantor::voicegen {
namespace {

using platform::CPlainRadioButton;

constexpr const char* kWavFilter = "Wav(*.wav) |*.wav| All File(*.*) |*.*||";


}  // namespace

CSelWavFiles::CSelWavFiles(platform::UiServices services, std::string codecLibrary)
    : CSelWavFiles(services, std::make_shared<VoiceJobSession>(services, std::move(codecLibrary))) {}

CSelWavFiles::CSelWavFiles(platform::UiServices services, std::shared_ptr<VoiceJobSession> session)
    : CDialog(514, 288, 8, services), m_session(std::move(session)) {
  setWindowTitle(QStringLiteral("TAVO Data Generation"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  buildControls();
}

CSelWavFiles::~CSelWavFiles() {
  // From now on the job's notifications reach no panel and its boxes belong to no window; a
  // job still running goes on to its end.
  m_session->detach(GetSafeHwnd());
  DestroyMessageWindow();
}

VoiceConversionJob& CSelWavFiles::job() { return m_session->job(); }

void CSelWavFiles::buildControls() {
  // Group boxes first, so the radio buttons lie above them.
  addControl(-1, new QGroupBox(QStringLiteral("Flash Select")), 452, 26, 54, 40);
  addControl(-1, new QGroupBox(QStringLiteral("Port Select")), 452, 82, 54, 40);

  m_btnOk = addControl(IDC_SW_OK, new QPushButton(QStringLiteral("OK")), 354, 7, 40, 12);
  m_btnOk->setDefault(true);
  addControl(IDC_SW_CANCEL, new QPushButton(QStringLiteral("Cancel")), 406, 7, 40, 12);
  addControl(-1, platform::panelLabel("Source Wave Files:"), 7, 10, 62, 8);
  m_listWave = addControl(IDC_SW_LIST, new platform::CListCtrl, 7, 26, 439, 221);
  m_btnDelete = addControl(IDC_SW_DELETE, new platform::CBitmapButton(QStringLiteral("Delete")), 198, 7, 40, 12);
  m_btnMoveUp = addControl(IDC_SW_MOVE_UP, new platform::CBitmapButton(QStringLiteral("MoveUp")), 250, 7, 40, 12);
  m_btnMoveDown = addControl(IDC_SW_MOVE_DOWN, new platform::CBitmapButton(QStringLiteral("MoveDown")), 302, 7, 40, 12);
  addControl(IDC_SW_ADD_FILES, new QPushButton(QStringLiteral("AddFiles")), 146, 7, 40, 12);
  auto* address = addControl(IDC_SW_ADDRESS, new QLineEdit, 101, 8, 33, 12);
  address->setValidator(new platform::UpperCaseValidator(address));
  addControl(-1, platform::panelLabel("Address"), 101, 0, 27, 8);
  addControl(-1, platform::panelLabel("0x", Qt::AlignRight), 91, 10, 9, 8);
  m_progress = addControl(IDC_SW_PROGRESS, new widgets::CGradientProgressCtrl, 7, 251, 439, 13);
  addControl(IDC_SW_TEMP_CLEAN, new QCheckBox(QStringLiteral("Temp file clean")), 7, 272, 63, 10);
  m_btnNbitChange = addControl(IDC_SW_NBIT_CHANGE, new QPushButton(QStringLiteral("N bit Comp change")), 372, 270, 74, 14);
  addControl(IDC_SW_FREQ_NBIT_SAVE, new QCheckBox(QStringLiteral("Freq, N bit Comp save")), 273, 272, 87, 10);
  addControl(IDC_SW_OUTPUT, new QLineEdit, 138, 271, 125, 12);
  addControl(-1, platform::panelLabel("Output file name:"), 80, 273, 57, 8);
  m_btnSerial = addControl(IDC_SW_SERIAL, new CPlainRadioButton(QStringLiteral("Serial")), 460, 39, 33, 10);
  m_btnNand = addControl(IDC_SW_NAND, new CPlainRadioButton(QStringLiteral("NAND")), 460, 52, 35, 10);
  m_btnUsb = addControl(IDC_SW_USB, new CPlainRadioButton(QStringLiteral("USB")), 460, 95, 29, 10);
  m_btnUart = addControl(IDC_SW_UART, new CPlainRadioButton(QStringLiteral("UART")), 460, 108, 34, 10);

  m_listWave->onDoubleClick([this](int row, int column) { OnListDblClk(row, column); });
}

void CSelWavFiles::DoDataExchange(platform::CDataExchange* pDX) {
  platform::DDX_Text(pDX, IDC_SW_ADDRESS, m_strAddress);
  platform::DDX_Check(pDX, IDC_SW_TEMP_CLEAN, m_bTempFileClean);
  platform::DDX_Check(pDX, IDC_SW_FREQ_NBIT_SAVE, m_bFreqNbitSave);
  platform::DDX_Text(pDX, IDC_SW_OUTPUT, m_strOutputFile);
}

bool CSelWavFiles::OnInitDialog() {
  CDialog::OnInitDialog();
  CWaveInfo info;
  info.SetPathName("");
  m_listWave->InsertColumn(kColName, "Name", platform::kColumnLeft, 200);
  m_listWave->InsertColumn(kColFreq, "Freq", platform::kColumnRight, 50);
  m_listWave->InsertColumn(kColNbit, "N bit Comp", platform::kColumnRight, 70);
  m_listWave->InsertColumn(kColSize, "Size", platform::kColumnRight, 70);
  m_listWave->InsertColumn(kColDir, "Dir", platform::kColumnLeft, 300);

  // The files of the last job started; one that can no longer be read has been reported by
  // AddWaveItem and is left out.
  for (const std::string& path : m_session->settings().WavPaths) {
    info.SetPathName(path);
    AddWaveItem(info);
  }

  m_progress->SetRange(0, 100);
  m_progress->SetPos(0);
  m_progress->m_clrStart = platform::rgb(0, 128, 128);
  m_progress->m_clrEnd = platform::rgb(0, 0, 128);
  m_progress->m_clrText = platform::rgb(0, 128, 0);
  m_progress->m_bShowPercent = true;

  m_btnNbitChange->setEnabled(false);
  UpdateData(false);

  // The panel's window becomes the voice panel; a job started by an earlier opening that still
  // runs is shown as it stands.
  const VoiceJobSession::Shown shown = m_session->attach(GetSafeHwnd(), this);
  m_progress->SetPos(shown.progress);
  m_btnOk->setEnabled(shown.okEnabled);

  platform::checkOneOf(m_btnSerial, m_btnNand);
  m_session->settings().FlashNand = 0;
  platform::checkOneOf(m_btnUsb, m_btnUart);
  m_session->settings().PortUart = 0;
  return true;
}

platform::MessageResult CSelWavFiles::WindowProc(platform::MessageCode msg, platform::MessageParam wParam,
                                           platform::MessageValue lParam) {
  if (msg == platform::WM_VOICE_JOB_NOTIFY) return OnVoiceJobNotify(wParam, lParam);
  return CDialog::WindowProc(msg, wParam, lParam);
}

void CSelWavFiles::OnCommand(int id) {
  switch (id) {
    case IDC_SW_OK: OnStartJob(); break;
    case IDC_SW_CANCEL: OnCancel(); break;
    case IDC_SW_ADD_FILES: OnAddFiles(); break;
    case IDC_SW_DELETE: OnDelete(); break;
    case IDC_SW_MOVE_UP: OnMoveUp(); break;
    case IDC_SW_MOVE_DOWN: OnMoveDown(); break;
    case IDC_SW_NBIT_CHANGE: OnNbitChange(); break;
    case IDC_SW_FREQ_NBIT_SAVE: OnFreqNbitSave(); break;
    case IDC_SW_SERIAL: OnSerial(); break;
    case IDC_SW_NAND: OnNand(); break;
    case IDC_SW_USB: OnUsb(); break;
    case IDC_SW_UART: OnUart(); break;
    default: break;
  }
}

void CSelWavFiles::keyPressEvent(QKeyEvent* e) {
  // Enter outside a push button is OK (which starts the job), Esc is Cancel.
  if (platform::isEnterOutsideAPushButton(e, focusWidget())) {
    if (m_btnOk->isEnabled()) OnStartJob();
    return;
  }
  QDialog::keyPressEvent(e);
}

CSelWavFiles::AddResult CSelWavFiles::AddWaveItem(CWaveInfo& info) {
  const std::string& path = info.m_strPathName;
  const WaveFileLook look = LookAtWaveFile(path);
  switch (look.look) {
    case WaveLook::CannotOpen:
      AfxMessageBox(cannotOpenMessage(path, look.reason));
      return AddResult::Failed;
    case WaveLook::TooShort:
      AfxMessageBox(tooShortMessage(info.m_strFileName));
      return AddResult::Refused;
    case WaveLook::Stereo:
      AfxMessageBox(stereoMessage(info.m_strFileName));
      return AddResult::Refused;
    case WaveLook::Readable:
      break;
  }
  // The sampling rate is read before the row is made, so a file whose rate cannot be read
  // leaves no half-filled row.
  std::int64_t rate = -1;
  std::string reason = "The file has no complete \"fmt \" chunk.";
  try {
    rate = voicegen::ReadWaveSampleRate(path);
  } catch (const common::ArchiveException& e) {
    reason = e.what();
  }
  if (rate < 0) {
    AfxMessageBox(noSampleRateMessage(path, reason));
    return AddResult::Failed;
  }
  info.m_nFs = static_cast<int>(rate);
  const int row = m_listWave->InsertItem(m_listWave->GetItemCount(), info.m_strFileName);
  m_listWave->SetItemText(row, kColFreq, std::to_string(info.m_nFs));
  m_listWave->SetItemText(row, kColNbit, std::to_string(info.m_nNbit));
  m_listWave->SetItemText(row, kColSize, std::to_string(look.length));
  m_listWave->SetItemText(row, kColDir, info.m_strPathName);
  return AddResult::Added;
}

void CSelWavFiles::OnAddFiles() {
  UpdateData(true);
  if (const auto chosen = services().files->openFiles(this, "Select Wave Files", kWavFilter)) {
    CWaveInfo info;
    for (const std::string& path : *chosen) {
      info.SetPathName(path);
      if (AddWaveItem(info) == AddResult::Failed) break;
    }
  }
  UpdateData(false);
}

void CSelWavFiles::OnDelete() {
  m_listWave->DeleteSelectedRows();
}

void CSelWavFiles::SwapRows(int a, int b) { m_listWave->SwapRows(a, b); }

void CSelWavFiles::MoveRowsUp(int step) { m_listWave->MoveSelectedRowsUp(step); }

void CSelWavFiles::MoveRowsDown(int step) { m_listWave->MoveSelectedRowsDown(step); }

void CSelWavFiles::toggleNbit(int row) {
  const bool four = m_listWave->GetItemText(row, kColNbit) == "4";
  m_listWave->SetItemText(row, kColNbit, four ? "3" : "4");
}

void CSelWavFiles::OnNbitChange() {
  const std::vector<int> rows = m_listWave->GetSelectedRows();
  if (rows.empty()) return;
  UpdateData(true);
  for (int row : rows) toggleNbit(row);
}

void CSelWavFiles::OnFreqNbitSave() {
  UpdateData(true);
  m_btnNbitChange->setEnabled(m_bFreqNbitSave != 0);
}

void CSelWavFiles::OnListDblClk(int row, int column) {
  if (m_bFreqNbitSave != 0 && row >= 0 && column == kColNbit) toggleNbit(row);
}

void CSelWavFiles::OnSerial() {
  platform::checkOneOf(m_btnSerial, m_btnNand);
  m_session->settings().FlashNand = 0;
}

void CSelWavFiles::OnNand() {
  platform::checkOneOf(m_btnNand, m_btnSerial);
  m_session->settings().FlashNand = 1;
}

void CSelWavFiles::OnUsb() {
  platform::checkOneOf(m_btnUsb, m_btnUart);
  m_session->settings().PortUart = 0;
}

void CSelWavFiles::OnUart() {
  platform::checkOneOf(m_btnUart, m_btnUsb);
  m_session->settings().PortUart = 1;
}

void CSelWavFiles::OnStartJob() {
  VoiceJobSettings settings = m_session->settings();  // the radios' choices
  settings.WavPaths.clear();
  settings.FreqTexts.clear();
  settings.NbitTexts.clear();
  for (int row = 0; row < m_listWave->GetItemCount(); ++row) {
    settings.WavPaths.push_back(m_listWave->GetItemText(row, kColDir));
    settings.FreqTexts.push_back(m_listWave->GetItemText(row, kColFreq));
    settings.NbitTexts.push_back(m_listWave->GetItemText(row, kColNbit));
  }
  UpdateData(true);
  settings.TempFileClean = m_bTempFileClean;
  settings.OutputName = m_strOutputFile;
  settings.SaveFreqNbit = m_bFreqNbitSave;
  // The job works on its own copy; the record keeps the list of the last job started.
  if (m_session->start(settings, m_strAddress)) {
    m_session->settings() = settings;
    m_bStartedJob = true;
  }
}

platform::MessageResult CSelWavFiles::OnVoiceJobNotify(platform::MessageParam wParam, platform::MessageValue lParam) {
  switch (wParam) {
    case VOICE_JOB_FINISHED: {
      // Where the outputs went: the names as typed say little when the folder is the last
      // WAV file's.
      const VoiceOutputPaths out =
          voiceOutputPaths(m_session->settings().WavPaths.empty() ? std::string() : m_session->settings().WavPaths.back(),
                           m_session->settings().OutputName);
      const std::string text = "Finish up converting!!\n\n " + std::to_string(lParam) +
                               " file(s) has been converted to \"" + m_session->settings().OutputName + "\"" +
                               "\n\nPackage: " + out.package + "\nC source table: " + out.table;
      AfxMessageBox(text);
      // Only the opening that started the job closes at its end.
      if (m_bStartedJob) {
        UpdateData(true);
        accept();
      }
      break;
    }
    case VOICE_JOB_PROGRESS:
      m_progress->SetPos(static_cast<int>(lParam));
      break;
    case VOICE_JOB_ENABLE_OK:
      m_btnOk->setEnabled(lParam != 0);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace vantor::voicegen
