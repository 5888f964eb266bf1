#include "imagegen/sel_img_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <cstdio>

#include "common/input_file.h"
#include "common/path_helpers.h"
#include "common/running_jobs.h"
#include "imagegen/convert_images_job.h"
#include "imagegen/sel_img_preview.h"
#include "platform/check_exchange.h"
#include "platform/list_ctrl.h"
#include "platform/panel_support.h"
#include "platform/plain_radio_button.h"

namespace vantor::imagegen {
namespace {

using platform::CPlainRadioButton;

constexpr const char* kImageFilter = "Image(*.bmp)|*.bmp|All File(*.*)|*.*|";
constexpr int kColName = 0;
constexpr int kColSize = 1;
constexpr int kColDir = 2;


// The length of a regular file that can be opened for reading, or -1 with the reason (a FIFO
// or a device is not opened, so nothing waits on it).
long long readableLength(const std::string& path, std::string& reason) {
  common::FileError error;
  const int fd = common::openInputFile(path, &error);
  reason = error.reason();
  if (fd < 0) return -1;
  struct stat info {};
  const bool ok = ::fstat(fd, &info) == 0;
  ::close(fd);
  return ok ? static_cast<long long>(info.st_size) : -1;
}

}  // namespace

CSelImgFiles::CSelImgFiles(platform::UiServices services) : CDialog(546, 282, 8, services) {
  setWindowTitle(QStringLiteral("Select Image Files"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  buildControls();
}

CSelImgFiles::~CSelImgFiles() {
  // The window goes first, so nothing the job sends or posts reaches the panel any more; the
  // job ends on its own at its next picture or wait.
  DestroyMessageWindow();
  if (m_link) m_link->requestStop();
  if (m_worker.joinable()) m_worker.detach();
}

void CSelImgFiles::buildControls() {
  addControl(-1, new QGroupBox(QStringLiteral("Flash Select")), 452, 26, 54, 40);
  addControl(-1, new QGroupBox(QStringLiteral("Port Select")), 452, 82, 54, 40);

  addControl(IDC_SI_ADD_FILES, new QPushButton(QStringLiteral("AddFiles")), 146, 7, 40, 12);
  addControl(IDC_SI_DELETE, new QPushButton(QStringLiteral("Delete")), 198, 7, 40, 12);
  addControl(IDC_SI_MOVE_UP, new QPushButton(QStringLiteral("MoveUp")), 250, 7, 40, 12);
  addControl(IDC_SI_MOVE_DOWN, new QPushButton(QStringLiteral("MoveDown")), 302, 7, 40, 12);
  m_btnOk = addControl(IDC_SI_OK, new QPushButton(QStringLiteral("OK")), 354, 7, 40, 12);
  m_btnOk->setDefault(true);
  addControl(IDC_SI_CANCEL, new QPushButton(QStringLiteral("Cancel")), 406, 7, 40, 12);
  addControl(-1, platform::panelLabel("Address"), 101, 0, 27, 8);
  addControl(-1, platform::panelLabel("0x", Qt::AlignRight), 91, 10, 9, 8);
  auto* address = addControl(IDC_SI_ADDRESS, new QLineEdit, 101, 8, 33, 12);
  address->setValidator(new platform::UpperCaseValidator(address));
  addControl(-1, platform::panelLabel("Source Wave Files:"), 7, 10, 62, 8);
  m_list = addControl(IDC_SI_LIST, new platform::CListCtrl, 7, 26, 439, 221);
  m_progress = addControl(IDC_SI_PROGRESS, new QProgressBar, 7, 253, 439, 7);
  m_progress->setTextVisible(false);
  m_preview = addControl(IDC_SI_PREVIEW, new SelImgPreview, 452, 172, 15, 13);
  m_btnSerial = addControl(IDC_SI_SERIAL, new CPlainRadioButton(QStringLiteral("Serial")), 460, 39, 33, 10);
  m_btnNand = addControl(IDC_SI_NAND, new CPlainRadioButton(QStringLiteral("NAND")), 460, 52, 35, 10);
  m_btnUsb = addControl(IDC_SI_USB, new CPlainRadioButton(QStringLiteral("USB")), 460, 95, 29, 10);
  m_btnUart = addControl(IDC_SI_UART, new CPlainRadioButton(QStringLiteral("UART")), 460, 108, 34, 10);
  addControl(IDC_SI_TEMP_CLEAN, new QCheckBox(QStringLiteral("Temp file clean")), 7, 267, 63, 10);
  addControl(-1, platform::panelLabel("Display speed:"), 98, 268, 48, 8);
  auto* speed = addControl(IDC_SI_DISPLAY_SPEED, new QLineEdit, 146, 266, 51, 12);
  speed->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), speed));
  addControl(-1, platform::panelLabel("Output file name:"), 235, 268, 57, 8);
  addControl(IDC_SI_OUTPUT, new QLineEdit, 293, 266, 125, 12);
}

void CSelImgFiles::DoDataExchange(platform::CDataExchange* pDX) {
  platform::DDX_Text(pDX, IDC_SI_ADDRESS, m_strAddress);
  platform::DDX_Text(pDX, IDC_SI_DISPLAY_SPEED, m_strDisplaySpeed);
  platform::DDX_Check(pDX, IDC_SI_TEMP_CLEAN, m_bTempFileClean);
  platform::DDX_Text(pDX, IDC_SI_OUTPUT, m_strOutputFile);
}

bool CSelImgFiles::OnInitDialog() {
  CDialog::OnInitDialog();
  m_list->InsertColumn(kColName, "Name", platform::kColumnLeft, 150);
  m_list->InsertColumn(kColSize, "Size", platform::kColumnRight, 70);
  m_list->InsertColumn(kColDir, "Dir", platform::kColumnLeft, 350);
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  m_btnSerial->SetCheck(true);
  m_btnUsb->SetCheck(true);
  m_btnNand->SetCheck(false);
  m_btnUart->SetCheck(false);
  UpdateData(false);
  return true;
}

void CSelImgFiles::OnCommand(int id) {
  switch (id) {
    case IDC_SI_OK: OnOK(); break;
    case IDC_SI_CANCEL: reject(); break;
    case IDC_SI_ADD_FILES: OnAddFiles(); break;
    case IDC_SI_DELETE: OnDelete(); break;
    case IDC_SI_MOVE_UP: OnMoveUp(); break;
    case IDC_SI_MOVE_DOWN: OnMoveDown(); break;
    case IDC_SI_SERIAL: OnSerial(); break;
    case IDC_SI_NAND: OnNand(); break;
    case IDC_SI_USB: OnUsb(); break;
    case IDC_SI_UART: OnUart(); break;
    default: break;
  }
}

void CSelImgFiles::keyPressEvent(QKeyEvent* e) {
  // Enter outside a push button is OK (which starts the job), Esc is Cancel.
  if (platform::isEnterOutsideAPushButton(e, focusWidget())) {
    if (m_btnOk->isEnabled()) OnOK();
    return;
  }
  QDialog::keyPressEvent(e);
}

void CSelImgFiles::OnAddFiles() {
  UpdateData(true);
  if (const auto chosen = services().files->openFiles(this, "Select Image Files", kImageFilter)) {
    for (const std::string& path : *chosen) {
      std::string reason;
      const long long length = readableLength(path, reason);
      if (length < 0) {
        AfxMessageBox(path + " : File could not be opened: " + reason + ".");
        break;
      }
      const int row = m_list->InsertItem(m_list->GetItemCount(), common::GetPathFileName(path, true));
      m_list->SetItemText(row, kColSize, std::to_string(length));
      m_list->SetItemText(row, kColDir, path);
    }
  }
  UpdateData(false);
}

void CSelImgFiles::OnDelete() {
  m_list->DeleteSelectedRows();
}

void CSelImgFiles::SwapRows(int a, int b) { m_list->SwapRows(a, b); }

void CSelImgFiles::OnMoveUp() { m_list->MoveSelectedRowsUp(1); }

void CSelImgFiles::OnMoveDown() { m_list->MoveSelectedRowsDown(1); }

void CSelImgFiles::OnSerial() {
  platform::checkOneOf(m_btnSerial, m_btnNand);
}

void CSelImgFiles::OnNand() {
  platform::checkOneOf(m_btnNand, m_btnSerial);
}

void CSelImgFiles::OnUsb() {
  platform::checkOneOf(m_btnUsb, m_btnUart);
}

void CSelImgFiles::OnUart() {
  platform::checkOneOf(m_btnUart, m_btnUsb);
}

void CSelImgFiles::OnOK() {
  // One job at a time: OK is pressed again before the job has disabled it.
  if (m_link && !m_link->finished()) return;
  UpdateData(true);
  ImageJobInputs inputs;
  for (int row = 0; row < m_list->GetItemCount(); ++row) inputs.pictures.push_back(m_list->GetItemText(row, kColDir));
  inputs.address = m_strAddress;
  inputs.displaySpeed = m_strDisplaySpeed;
  inputs.tempFileClean = m_bTempFileClean != 0;
  inputs.outputFile = m_strOutputFile;
  inputs.nand = m_btnNand->GetCheck();
  inputs.uart = m_btnUart->GetCheck();
  if (m_worker.joinable()) m_worker.join();  // the job before has ended
  m_link = std::make_shared<SelImgJobLink>(GetSafeHwnd(), static_cast<ImageJobView*>(this), std::move(inputs), m_preview->background());
  // The end of the program stops the job and waits for it, so it removes its temporaries; the
  // job counts from before its thread starts, so an end that comes first still waits for it.
  auto registration = std::make_unique<common::RunningJob>([link = m_link] { link->requestStop(); });
  m_worker = std::thread([link = m_link, registration = std::move(registration)]() mutable {
    const int result = ConvertImagesThread(*link);
    registration.reset();
    link->markFinished(result);
  });
}

void CSelImgFiles::jobOkEnabled(bool enabled) { m_btnOk->setEnabled(enabled); }
void CSelImgFiles::jobProgress(int percent) { m_progress->setValue(percent); }
void CSelImgFiles::jobMessage(const std::string& text) { AfxMessageBox(text); }
void CSelImgFiles::jobPicture(const QImage& picture) { m_preview->SetImage(picture); }
void CSelImgFiles::jobEraseArea(int width, int height) { m_preview->EraseArea(width, height); }

}  // namespace vantor::imagegen
