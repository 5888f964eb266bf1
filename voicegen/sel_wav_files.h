// CSelWavFiles: the voice data panel (dialog 132, "TAVO Data Generation"). The operator lists
// the WAV files of a voice data package, orders them, chooses the bits per code of each file
// and the package options, and starts the voice conversion job with OK.
//
// The list (1020) has five columns: "Name", "Freq", "N bit Comp", "Size", "Dir". A new row
// shows "4" bits. A file the codec would not take as a mono wave file (stereo, another channel
// count, not PCM, not 8 or 16 bits per sample, no "data" chunk, shorter than 24 bytes) is
// refused with a message and not listed; a file that cannot be opened or whose sampling rate
// cannot be read is reported by name, ends the adding and leaves no row (admitWaveFile).
//
// On opening the list shows the files of the last job started (VoiceJobSettings keeps them);
// a file that can no longer be read is left out with a message. The options start as the last
// opening left them (address, "Temp file clean", "Freq, N bit Comp save", output file name,
// Flash and Port); with nothing stored, as Serial, USB, "Temp file clean" ticked and "Freq, N bit
// Comp save" not ticked. WAV files dropped on the list are added as picked ones are.
//
// The job's reports arrive as calls on the panel's thread (VoiceJobView): finished (end message,
// then the panel closes as by OK), progress, OK enable. The flash and port radios write
// VoiceJobSettings at once. Each row keeps the file's path, rate and bits as read (the texts only
// show them), and the job is started from those.
//
// The job belongs to the opening of the panel that started it. Cancel leaves it running (the
// session keeps it); a panel opened while it runs shows its progress with OK disabled, and at
// the job's end shows the end message but stays open: only the panel that started a job closes
// at its end.
#pragma once

#include <memory>
#include <string>

#include "platform/job_panel.h"
#include "voicegen/sel_wav_job_link.h"
#include "voicegen/voice_conversion_job.h"
#include "voicegen/wave_info.h"

namespace vantor::platform {
class CBitmapButton;
class CListCtrl;
class CPlainRadioButton;
}  // namespace vantor::platform
namespace vantor::widgets {
class CGradientProgressCtrl;
}
class QPushButton;

namespace vantor::voicegen {

inline constexpr int IDD_SEL_WAV_FILES = 132;
inline constexpr int IDC_SW_OK = platform::IDOK;
inline constexpr int IDC_SW_CANCEL = 2;
inline constexpr int IDC_SW_PROGRESS = 1014;
inline constexpr int IDC_SW_DELETE = 1017;
inline constexpr int IDC_SW_LIST = 1020;
inline constexpr int IDC_SW_MOVE_UP = 1021;
inline constexpr int IDC_SW_MOVE_DOWN = 1022;
inline constexpr int IDC_SW_ADD_FILES = 1024;
inline constexpr int IDC_SW_ADDRESS = 1026;
inline constexpr int IDC_SW_OUTPUT = 1035;
inline constexpr int IDC_SW_NAND = platform::IDC_NAND;
inline constexpr int IDC_SW_TEMP_CLEAN = 1039;
inline constexpr int IDC_SW_FREQ_NBIT_SAVE = 1040;
inline constexpr int IDC_SW_NBIT_CHANGE = 1052;
inline constexpr int IDC_SW_SERIAL = platform::IDC_SERIAL;
inline constexpr int IDC_SW_UART = platform::IDC_UART;
inline constexpr int IDC_SW_USB = platform::IDC_USB;

// List columns.
inline constexpr int kColName = 0;
inline constexpr int kColFreq = 1;
inline constexpr int kColNbit = 2;
inline constexpr int kColSize = 3;
inline constexpr int kColDir = 4;

class CSelWavFiles : public platform::CJobPanel, private VoiceJobView {
 public:
  // `codecLibrary`: the codec library the job loads (by name, through the loader's search).
  // This opening has a session of its own: its job ends with the program or on its own.
  explicit CSelWavFiles(platform::UiServices services = platform::defaultUiServices(),
                        std::string codecLibrary = codec::CodecLibrary::kFileName);
  // An opening that shares `session` (and so a running job) with the openings before it.
  CSelWavFiles(platform::UiServices services, std::shared_ptr<VoiceJobSession> session);
  ~CSelWavFiles() override;

  bool OnInitDialog() override;
  void OnCommand(int id) override;

  // How AddWaveItem ended.
  enum class AddResult { Added, Refused, Failed };
  AddResult AddWaveItem(CWaveInfo& info);
  void SwapRows(int a, int b);
  void MoveRowsUp(int step);
  void MoveRowsDown(int step);

  void OnAddFiles();
  void OnDelete();
  void OnMoveUp() { MoveRowsUp(1); }
  void OnMoveDown() { MoveRowsDown(1); }
  void OnNbitChange();
  void OnFreqNbitSave();
  void OnListDblClk(int row, int column);
  void OnStartJob() override;
  void OnCancel() { reject(); }

  // Members bound to the controls.
  platform::CListCtrl* m_listWave = nullptr;
  platform::CBitmapButton* m_btnDelete = nullptr;
  platform::CBitmapButton* m_btnMoveUp = nullptr;
  platform::CBitmapButton* m_btnMoveDown = nullptr;
  std::string m_strAddress = "0";
  widgets::CGradientProgressCtrl* m_progress = nullptr;
  int m_bTempFileClean = 1;
  int m_bFreqNbitSave = 0;
  QPushButton* m_btnNbitChange = nullptr;
  std::string m_strOutputFile = "TAVO_DATA.HDR";
  platform::CPlainRadioButton* m_btnSerial = nullptr;
  platform::CPlainRadioButton* m_btnNand = nullptr;
  platform::CPlainRadioButton* m_btnUart = nullptr;
  platform::CPlainRadioButton* m_btnUsb = nullptr;
  QPushButton* m_btnOk = nullptr;

  // The job this panel starts or shows (waitable by tests).
  VoiceConversionJob& job();
  // This opening started the job it shows.
  bool startedJob() const { return m_bStartedJob; }

 protected:
  void DoDataExchange(platform::CDataExchange* pDX) override;
  void addFiles(const std::vector<std::string>& paths) override;
  void keepSettings() override;

 private:
  // The job's reports (VoiceJobView).
  void jobOkEnabled(bool enabled) override;
  void jobProgress(int percent) override;
  void jobFinished(int fileCount) override;

  void buildControls();
  // The row's file as listed; `bits` follows the row's N bit toggles.
  WaveRow waveRow(int row) const;
  void toggleNbit(int row);
  // The flash and port radios' choice, written to the job's record at once.
  void keepFlashAndPort();

  std::shared_ptr<VoiceJobSession> m_session;
  bool m_bStartedJob = false;
};

}  // namespace vantor::voicegen
