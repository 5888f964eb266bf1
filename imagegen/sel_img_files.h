// CSelImgFiles: the image files panel (dialog 146, "Select Image Files"). The operator lists the
// BMP pictures of an image data package, orders them, sets the package options and starts the
// image conversion job with OK; the panel stays open while the job runs, shows each picture in
// the preview while the job reads it and each decoded record for the display speed, and the
// job's progress.
//
// The list (1036) has three columns: "Name", "Size", "Dir"; the job reads "Dir". A chosen file
// that cannot be opened is reported by name and ends the adding (no row for it). Every
// opening starts with an empty list, address "0", display speed "100", "Temp file clean"
// ticked, output "Image.hdr", Serial and USB.
//
// Closing the panel while its job runs asks the job to stop: its messages are refused from
// then on and it ends at its next picture or wait (its files stay as far as written).
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "imagegen/sel_img_job_link.h"
#include "platform/dialog.h"

namespace vantor::platform {
class CListCtrl;
class CPlainRadioButton;
}  // namespace vantor::platform
class QProgressBar;
class QPushButton;

namespace vantor::imagegen {

class SelImgPreview;

inline constexpr int IDD_SEL_IMG_FILES = 146;
inline constexpr int IDC_SI_OK = 1;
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
inline constexpr int IDC_SI_NAND = 1038;
inline constexpr int IDC_SI_TEMP_CLEAN = 1039;
inline constexpr int IDC_SI_PREVIEW = 1043;
inline constexpr int IDC_SI_SERIAL = 1053;
inline constexpr int IDC_SI_UART = 1055;
inline constexpr int IDC_SI_USB = 1056;

class CSelImgFiles : public platform::CDialog, private ImageJobView {
 public:
  explicit CSelImgFiles(platform::UiServices services = platform::defaultUiServices());
  ~CSelImgFiles() override;

  bool OnInitDialog() override;
  void OnCommand(int id) override;

  void OnAddFiles();
  void OnDelete();
  void OnMoveUp();
  void OnMoveDown();
  void SwapRows(int a, int b);
  void OnOK();  // starts the job
  void OnSerial();
  void OnNand();
  void OnUsb();
  void OnUart();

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
  // Hands the job's thread over to whoever waits for the job after the panel has gone (the
  // panel still asks the job to stop when it closes). Not joinable when no job was started.
  std::thread releaseWorker() { return std::move(m_worker); }

 protected:
  void DoDataExchange(platform::CDataExchange* pDX) override;
  void keyPressEvent(QKeyEvent* e) override;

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
  platform::CPlainRadioButton* m_btnSerial = nullptr;
  platform::CPlainRadioButton* m_btnNand = nullptr;
  platform::CPlainRadioButton* m_btnUsb = nullptr;
  platform::CPlainRadioButton* m_btnUart = nullptr;
  std::shared_ptr<SelImgJobLink> m_link;
  std::thread m_worker;
};

}  // namespace vantor::imagegen
