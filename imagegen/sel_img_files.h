// CSelImgFiles: the image files panel (dialog 146, "Select Image Files"). The operator lists the
// BMP pictures of an image data package, orders them, sets the package options and starts the
// image conversion job with OK; the panel stays open while the job runs, shows each picture in
// the preview while the job reads it and each decoded record for the display speed, and the
// job's progress.
//
// The list (1036) has three columns: "Name", "Size", "Dir"; the job reads "Dir". A chosen file
// that cannot be opened is reported by name and ends the adding (no row for it); pictures
// dropped on the list are added as picked ones are. Every opening starts with an empty list;
// the address, display speed, "Temp file clean", output file name, Flash and Port start as the
// last opening left them, and with nothing stored as address "0", display speed "100", "Temp
// file clean" ticked, output "Image.hdr", Serial and USB.
//
// The job runs on the runner the panel is given (the main panel keeps one for the program's
// life, so a job outlives the panel that started it). Closing the panel while its job runs asks
// the job to stop: its messages are refused from then on and it ends at its next picture or wait
// (nothing is left under an output's name).
#pragma once

#include <memory>
#include <string>

#include "common/job_runner.h"
#include "imagegen/sel_img_job_link.h"
#include "platform/job_panel.h"

namespace vantor::platform {
class CListCtrl;
}  // namespace vantor::platform
class QProgressBar;
class QPushButton;

namespace vantor::imagegen {

class SelImgPreview;

inline constexpr int IDD_SEL_IMG_FILES = 146;
inline constexpr int IDC_SI_OK = platform::IDOK;
inline constexpr int IDC_SI_CANCEL = 2;
inline constexpr int IDC_SI_DELETE = 1017;
inline constexpr int IDC_SI_MOVE_UP = 1021;
inline constexpr int IDC_SI_MOVE_DOWN = 1022;
inline constexpr int IDC_SI_ADD_FILES = 1024;
inline constexpr int IDC_SI_ADDRESS = 1026;
inline constexpr int IDC_SI_DISPLAY_SPEED = 1028;
inline constexpr int IDC_SI_OUTPUT = 1035;
inline constexpr int IDC_SI_LIST = 1036;
inline constexpr int IDC_SI_PROGRESS = 1037;
inline constexpr int IDC_SI_NAND = platform::IDC_NAND;
inline constexpr int IDC_SI_TEMP_CLEAN = 1039;
inline constexpr int IDC_SI_PREVIEW = 1043;
inline constexpr int IDC_SI_SERIAL = platform::IDC_SERIAL;
inline constexpr int IDC_SI_UART = platform::IDC_UART;
inline constexpr int IDC_SI_USB = platform::IDC_USB;

class CSelImgFiles : public platform::CJobPanel, private ImageJobView {
 public:
  // `runner`: where the job runs (nullptr: a runner of this opening's own, which waits for its
  // job when the panel goes).
  explicit CSelImgFiles(platform::UiServices services = platform::defaultUiServices(),
                        std::shared_ptr<common::JobRunner> runner = nullptr);
  ~CSelImgFiles() override;

  bool OnInitDialog() override;
  void OnCommand(int id) override;

  void OnAddFiles();
  void OnDelete();
  void OnMoveUp();
  void OnMoveDown();
  void SwapRows(int a, int b);
  void OnOK() { OnStartJob(); }

  // Fields exchanged with the controls.
  std::string m_strAddress = "0";
  std::string m_strDisplaySpeed = "100";
  int m_bTempFileClean = 1;
  std::string m_strOutputFile = "Image.hdr";

  platform::CListCtrl* list() const { return m_list; }
  QProgressBar* progress() const { return m_progress; }
  SelImgPreview* preview() const { return m_preview; }
  // The link to the job started last (nullptr before the first).
  std::shared_ptr<SelImgJobLink> jobLink() const { return m_link; }

 protected:
  void DoDataExchange(platform::CDataExchange* pDX) override;
  void addFiles(const std::vector<std::string>& paths) override;
  void keepSettings() override;
  // OK: takes the fields and starts the job.
  void OnStartJob() override;

 private:
  void buildControls();
  // What the job shows (ImageJobView).
  void jobOkEnabled(bool enabled) override;
  void jobProgress(int percent) override;
  void jobMessage(const std::string& text) override;
  void jobPicture(const QImage& picture) override;
  void jobEraseArea(int width, int height) override;

  platform::CListCtrl* m_list = nullptr;
  QProgressBar* m_progress = nullptr;
  SelImgPreview* m_preview = nullptr;
  QPushButton* m_btnOk = nullptr;
  std::shared_ptr<SelImgJobLink> m_link;
  std::shared_ptr<common::JobRunner> m_runner;
};

}  // namespace vantor::imagegen
