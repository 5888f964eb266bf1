/*
 * Lets the operator build, order and tune a list of WAV files, then hands that list to a shared
 * VoiceJobSession that converts them into a voice data package. buildControls creates the widgets,
 * and OnInitDialog fills them from the stored options and from the session's record of the last
 * job started. OnCommand then sends each control id to its handler. Each list row keeps a WaveRow
 * as its item value; the cell texts only mirror it, and OnStartJob reads those values in list
 * order. The session outlives this panel, so attach in OnInitDialog and detach in the destructor
 * bound the time during which the job's reports reach it through jobProgress, jobOkEnabled and
 * jobFinished.
 */
#include "voicegen/sel_wav_files.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/bitmap_button.h"
#include "platform/check_exchange.h"
#include "platform/list_ctrl.h"
#include "platform/plain_radio_button.h"
#include "voicegen/voice_package_writer.h"
#include "voicegen/wave_admission.h"
#include "widgets/gradient_progress_ctrl.h"

// The row a list item keeps (CListCtrl::SetItemValue).
Q_DECLARE_METATYPE(vantor::voicegen::WaveRow)

namespace vantor::voicegen {
namespace {

constexpr const char* kWavFilter = "Wav(*.wav) |*.wav| All File(*.*) |*.*||";

}  // namespace

// Delegates with a session made for this opening alone, so no other opening shares its job or its
// record.
CSelWavFiles::CSelWavFiles(platform::UiServices services, std::string codecLibrary)
    : CSelWavFiles(services, std::make_shared<VoiceJobSession>(services, std::move(codecLibrary))) {}

CSelWavFiles::CSelWavFiles(platform::UiServices services, std::shared_ptr<VoiceJobSession> session)
    : CJobPanel(514, 288, 8, services, "VoiceData"), m_session(std::move(session)) {
  setWindowTitle(QStringLiteral("TAVO Data Generation"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // Fills the control pointers that OnInitDialog and every handler dereference, so it runs before
  // the dialog can be initialised.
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
  m_btnOk = addControl(IDC_SW_OK, new QPushButton(QStringLiteral("OK")), 354, 7, 40, 12);
  m_btnOk->setDefault(true);
  m_btnOk->setToolTip(QStringLiteral("Convert the listed WAV files into the voice data package"));
  addControl(IDC_SW_CANCEL, new QPushButton(QStringLiteral("Cancel")), 406, 7, 40, 12)
      ->setToolTip(QStringLiteral("Close this panel (a running conversion goes on)"));
  addControl(-1, platform::panelLabel("Source Wave Files:"), 7, 10, 62, 8);
  m_listWave = addControl(IDC_SW_LIST, new platform::CListCtrl, 7, 26, 439, 221);
  m_btnDelete = addControl(IDC_SW_DELETE, new platform::CBitmapButton(QStringLiteral("Delete")), 198, 7, 40, 12);
  m_btnDelete->setToolTip(QStringLiteral("Remove the selected files from the list"));
  m_btnMoveUp = addControl(IDC_SW_MOVE_UP, new platform::CBitmapButton(QStringLiteral("MoveUp")), 250, 7, 40, 12);
  m_btnMoveUp->setToolTip(QStringLiteral("Move the selected files up one place"));
  m_btnMoveDown = addControl(IDC_SW_MOVE_DOWN, new platform::CBitmapButton(QStringLiteral("MoveDown")), 302, 7, 40, 12);
  m_btnMoveDown->setToolTip(QStringLiteral("Move the selected files down one place"));
  addControl(IDC_SW_ADD_FILES, new QPushButton(QStringLiteral("AddFiles")), 146, 7, 40, 12)
      ->setToolTip(QStringLiteral("Add mono WAV files to the list (or drop them on the list)"));
  addAddressBlock(IDC_SW_ADDRESS);
  m_progress = addControl(IDC_SW_PROGRESS, new widgets::CGradientProgressCtrl, 7, 251, 439, 13);
  addControl(IDC_SW_TEMP_CLEAN, new QCheckBox(QStringLiteral("Temp file clean")), 7, 272, 63, 10)
      ->setToolTip(QStringLiteral("Remove the encoded files once the package is written"));
  m_btnNbitChange = addControl(IDC_SW_NBIT_CHANGE, new QPushButton(QStringLiteral("N bit Comp change")), 372, 270, 74, 14);
  m_btnNbitChange->setToolTip(QStringLiteral("Switch the selected files between 4 and 3 bits per code"));
  addControl(IDC_SW_FREQ_NBIT_SAVE, new QCheckBox(QStringLiteral("Freq, N bit Comp save")), 273, 272, 87, 10)
      ->setToolTip(QStringLiteral("Keep each file's sampling rate and bits per code in the package's table, and "
                                  "let them be changed here"));
  addControl(IDC_SW_OUTPUT, new QLineEdit, 138, 271, 125, 12);
  addControl(-1, platform::panelLabel("Output file name:"), 80, 273, 57, 8);
  addFlashPortBlock();
  // The radios exist only once addFlashPortBlock has added them, so they are looked up by id after
  // it.
  m_btnSerial = item<platform::CPlainRadioButton>(IDC_SW_SERIAL);
  m_btnNand = item<platform::CPlainRadioButton>(IDC_SW_NAND);
  m_btnUsb = item<platform::CPlainRadioButton>(IDC_SW_USB);
  m_btnUart = item<platform::CPlainRadioButton>(IDC_SW_UART);

  // Every double click is forwarded; OnListDblClk decides whether the row and column call for a
  // toggle.
  m_listWave->onDoubleClick([this](int row, int column) { OnListDblClk(row, column); });
  takeDroppedFiles(m_listWave->viewport());
}

// UpdateData(true) copies the controls into these members and UpdateData(false) copies the members
// back, so handlers read the members only after UpdateData(true).
void CSelWavFiles::DoDataExchange(platform::CDataExchange* pDX) {
  platform::DDX_Text(pDX, IDC_SW_ADDRESS, m_strAddress);
  platform::DDX_Check(pDX, IDC_SW_TEMP_CLEAN, m_bTempFileClean);
  platform::DDX_Check(pDX, IDC_SW_FREQ_NBIT_SAVE, m_bFreqNbitSave);
  platform::DDX_Text(pDX, IDC_SW_OUTPUT, m_strOutputFile);
}

bool CSelWavFiles::OnInitDialog() {
  restoreJobChoices(m_strAddress, m_bTempFileClean, m_strOutputFile);
  // The stored flag wins; with nothing stored, the member's current value (0 at construction) is
  // kept.
  m_bFreqNbitSave = m_settings.flag("freqNbitSave", m_bFreqNbitSave != 0) ? 1 : 0;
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
  for (const WaveRow& row : m_session->settings().Waves) {
    info.SetPathName(row.path);
    AddWaveItem(info);
  }

  // The job's encoding loop reports at most 80 * (n - 1) / n, for example 60 after the last of
  // four files, so the rest of the range is left for writing the package.
  m_progress->SetRange(0, 100);
  m_progress->SetPos(0);
  m_progress->m_clrStart = platform::rgb(0, 128, 128);
  m_progress->m_clrEnd = platform::rgb(0, 0, 128);
  m_progress->m_clrText = platform::rgb(0, 128, 0);
  m_progress->m_bShowPercent = true;

  // Bits per code can be changed only while the table keeps them.
  m_btnNbitChange->setEnabled(m_bFreqNbitSave != 0);
  // Pushes the restored options into the controls before attach can change the progress bar and
  // the OK button.
  UpdateData(false);

  // The panel's window becomes the voice panel; a job started by an earlier opening that still
  // runs is shown as it stands.
  const VoiceJobSession::Shown shown = m_session->attach(GetSafeHwnd(), this, this);
  m_progress->SetPos(shown.progress);
  m_btnOk->setEnabled(shown.okEnabled);

  m_radios.restore(m_settings);
  // Writes the restored radio choice into the session's record at once, so a job started without
  // touching the radios still uses it.
  keepFlashAndPort();
  return true;
}

void CSelWavFiles::keepSettings() {
  // Reads the controls first, so the stored options are the ones on screen.
  UpdateData(true);
  keepJobChoices(m_strAddress, m_bTempFileClean, m_strOutputFile);
  m_settings.setFlag("freqNbitSave", m_bFreqNbitSave != 0);
}

void CSelWavFiles::keepFlashAndPort() {
  m_session->settings().FlashNand = m_radios.nand();
  m_session->settings().PortUart = m_radios.uart();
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
    default:
      // Any id not matched above is offered to the flash and port radios; true means one of them
      // took it.
      if (m_radios.OnCommand(id)) keepFlashAndPort();  // the change takes effect at once
      break;
  }
}

// Refused means this file was skipped and adding may go on; Failed means the file could not be
// read, and addFiles stops at it. On success the row is appended and info.m_nFs is updated for the
// caller.
CSelWavFiles::AddResult CSelWavFiles::AddWaveItem(CWaveInfo& info) {
  const WaveAdmission admission = admitWaveFile(info.m_strPathName, info.m_strFileName, info.m_nNbit);
  switch (admission.verdict) {
    case WaveVerdict::Refused:
      AfxMessageBox(admission.message);
      return AddResult::Refused;
    case WaveVerdict::Unreadable:
      AfxMessageBox(admission.message);
      return AddResult::Failed;
    case WaveVerdict::Listed:
      break;
  }
  info.m_nFs = static_cast<int>(admission.row.rate);
  // Appending keeps the list in the order files were added, which is the order the job encodes
  // them.
  const int row = m_listWave->InsertItem(m_listWave->GetItemCount(), info.m_strFileName);
  m_listWave->SetItemText(row, kColFreq, std::to_string(admission.row.rate));
  m_listWave->SetItemText(row, kColNbit, std::to_string(admission.row.bits));
  m_listWave->SetItemText(row, kColSize, std::to_string(admission.length));
  m_listWave->SetItemText(row, kColDir, admission.row.path);
  // Stores the admitted row itself; the job is later built from this value, not from the cell
  // texts.
  m_listWave->SetItemValue(row, QVariant::fromValue(admission.row));
  return AddResult::Added;
}

void CSelWavFiles::OnAddFiles() { pickFiles("Select Wave Files", kWavFilter); }

void CSelWavFiles::addFiles(const std::vector<std::string>& paths) {
  CWaveInfo info;
  for (const std::string& path : paths) {
    info.SetPathName(path);
    // For example, with a stereo file, a missing file and a good file in that order, the first is
    // refused with a message, the second is reported and ends the loop, and the third is never
    // tried.
    if (AddWaveItem(info) == AddResult::Failed) break;
  }
}

void CSelWavFiles::OnDelete() {
  m_listWave->DeleteSelectedRows();
}

void CSelWavFiles::SwapRows(int a, int b) { m_listWave->SwapRows(a, b); }

void CSelWavFiles::MoveRowsUp(int step) { m_listWave->MoveSelectedRowsUp(step); }

void CSelWavFiles::MoveRowsDown(int step) { m_listWave->MoveSelectedRowsDown(step); }

// Needs the Q_DECLARE_METATYPE declaration above to get the WaveRow back out of the QVariant.
WaveRow CSelWavFiles::waveRow(int row) const { return m_listWave->GetItemValue(row).value<WaveRow>(); }

void CSelWavFiles::toggleNbit(int row) {
  WaveRow wave = waveRow(row);
  // 4 becomes 3, and any other value becomes 4, so 3 becomes 4 again.
  wave.bits = wave.bits == 4 ? 3 : 4;
  m_listWave->SetItemText(row, kColNbit, std::to_string(wave.bits));
  // The text and the stored value are changed together, since the job reads only the value.
  m_listWave->SetItemValue(row, QVariant::fromValue(wave));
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
  // m_bFreqNbitSave follows the checkbox because OnFreqNbitSave runs UpdateData(true) on each
  // click; a row below zero means the click hit no row.
  if (m_bFreqNbitSave != 0 && row >= 0 && column == kColNbit) toggleNbit(row);
}

void CSelWavFiles::OnStartJob() {
  // The copy carries FlashNand and PortUart, which keepFlashAndPort has already written.
  VoiceJobSettings settings = m_session->settings();  // the radios' choices
  settings.Waves.clear();
  for (int row = 0; row < m_listWave->GetItemCount(); ++row) settings.Waves.push_back(waveRow(row));
  UpdateData(true);
  settings.TempFileClean = m_bTempFileClean != 0;
  settings.OutputName = m_strOutputFile;
  settings.SaveFreqNbit = m_bFreqNbitSave != 0;
  // The job works on its own copy; the record keeps the list of the last job started.
  if (m_session->start(settings, m_strAddress)) {
    m_session->settings() = settings;
    m_bStartedJob = true;
  }
}

void CSelWavFiles::jobFinished(int fileCount) {
  // Where the outputs went: the names as typed say little when the folder is the last WAV file's.
  const std::vector<WaveRow>& waves = m_session->settings().Waves;
  // Uses the record of the last job started, which holds while that job runs because start refuses
  // a second job; the empty check keeps back() from being called on an empty list.
  const VoiceOutputPaths out =
      voiceOutputPaths(waves.empty() ? std::string() : waves.back().path, m_session->settings().OutputName);
  const std::string text = "Finish up converting!!\n\n " + std::to_string(fileCount) +
                           " file(s) has been converted to \"" + m_session->settings().OutputName + "\"" +
                           "\n\nPackage: " + out.package + "\nC source table: " + out.table;
  AfxMessageBox(text);
  // Only the opening that started the job closes at its end.
  if (m_bStartedJob) {
    UpdateData(true);
    accept();
  }
}

// Reached only through the session's posted calls on the panel's thread, and only while this panel
// is attached.
void CSelWavFiles::jobProgress(int percent) { m_progress->SetPos(percent); }

void CSelWavFiles::jobOkEnabled(bool enabled) { m_btnOk->setEnabled(enabled); }

}  // namespace vantor::voicegen
