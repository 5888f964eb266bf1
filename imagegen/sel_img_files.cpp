/*
 * Builds and runs the image files panel. buildControls lays out the controls, and OnInitDialog
 * restores the stored choices and adds the list columns. The add, delete and move buttons edit the
 * list, and OK hands the list's paths and the fields to a conversion job on the shared runner. The
 * job reaches the panel only through a SelImgJobLink, which calls back the ImageJobView overrides
 * at the end on the panel's thread. m_link holds the last job started: its finished flag gates a
 * new start, and the destructor asks that job to stop once the window is gone.
 */
#include "imagegen/sel_img_files.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "common/input_file.h"
#include "common/path_helpers.h"
#include "imagegen/convert_images_job.h"
#include "imagegen/sel_img_preview.h"
#include "platform/check_exchange.h"
#include "platform/list_ctrl.h"

namespace vantor::imagegen {
namespace {

// Pairs of a label and a pattern, each part ended by '|'.
constexpr const char* kImageFilter = "Image(*.bmp)|*.bmp|All File(*.*)|*.*|";
constexpr const char* kJobRunningMessage = "An image conversion job is still running.\nWait until it has finished.";
// Column indexes shared by InsertColumn and the item text calls, so the three must stay in step.
constexpr int kColName = 0;
constexpr int kColSize = 1;
constexpr int kColDir = 2;

}  // namespace

// With no runner given the panel makes its own, so m_runner is never null from here on.
CSelImgFiles::CSelImgFiles(platform::UiServices services, std::shared_ptr<common::JobRunner> runner)
    : CJobPanel(546, 282, 8, services, "ImageFiles"),
      m_runner(runner ? std::move(runner) : std::make_shared<common::JobRunner>()) {
  setWindowTitle(QStringLiteral("Select Image Files"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  buildControls();
}

CSelImgFiles::~CSelImgFiles() {
  // The window goes first, so nothing the job sends or posts reaches the panel any more; the
  // job ends on its own at its next picture or wait, on the runner that outlives the panel.
  DestroyMessageWindow();
  if (m_link) m_link->requestStop();
}

void CSelImgFiles::buildControls() {
  // Each button sits on the top row at y 7, is 40 wide and 12 high, and is placed at the x it is
  // given.
  auto button = [this](int id, const char* caption, int x, const char* tip) {
    auto* b = addControl(id, new QPushButton(QString::fromLatin1(caption)), x, 7, 40, 12);
    b->setToolTip(QString::fromLatin1(tip));
    return b;
  };
  button(IDC_SI_ADD_FILES, "AddFiles", 146, "Add BMP pictures to the list (or drop them on the list)");
  button(IDC_SI_DELETE, "Delete", 198, "Remove the selected pictures from the list");
  button(IDC_SI_MOVE_UP, "MoveUp", 250, "Move the selected pictures up one place");
  button(IDC_SI_MOVE_DOWN, "MoveDown", 302, "Move the selected pictures down one place");
  m_btnOk = button(IDC_SI_OK, "OK", 354, "Convert the listed pictures into the image data package");
  m_btnOk->setDefault(true);
  button(IDC_SI_CANCEL, "Cancel", 406, "Close this panel (a running conversion is stopped)");
  addAddressBlock(IDC_SI_ADDRESS);
  addControl(-1, platform::panelLabel("Source Wave Files:"), 7, 10, 62, 8);
  m_list = addControl(IDC_SI_LIST, new platform::CListCtrl, 7, 26, 439, 221);
  // Drops on the list's viewport are taken like picked files.
  takeDroppedFiles(m_list->viewport());
  m_progress = addControl(IDC_SI_PROGRESS, new QProgressBar, 7, 253, 439, 7);
  m_progress->setTextVisible(false);
  m_preview = addControl(IDC_SI_PREVIEW, new SelImgPreview, 452, 172, 15, 13);
  addFlashPortBlock();
  addControl(IDC_SI_TEMP_CLEAN, new QCheckBox(QStringLiteral("Temp file clean")), 7, 267, 63, 10)
      ->setToolTip(QStringLiteral("Remove each picture's record file once the package is written"));
  addControl(-1, platform::panelLabel("Display speed:"), 98, 268, 48, 8);
  auto* speed = addControl(IDC_SI_DISPLAY_SPEED, new QLineEdit, 146, 266, 51, 12);
  // Digits only, and an empty field is allowed, so the speed can hold no sign or letter; the
  // validator is parented to the field and goes with it.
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
  // The stored choices replace the member defaults first, so that UpdateData(false) below puts
  // them into the controls.
  restoreJobChoices(m_strAddress, m_bTempFileClean, m_strOutputFile);
  m_strDisplaySpeed = m_settings.text("displaySpeed", m_strDisplaySpeed);
  CDialog::OnInitDialog();
  m_list->InsertColumn(kColName, "Name", platform::kColumnLeft, 150);
  m_list->InsertColumn(kColSize, "Size", platform::kColumnRight, 70);
  m_list->InsertColumn(kColDir, "Dir", platform::kColumnLeft, 350);
  // The range is 0 to 100 because the job reports its progress as a percent.
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  m_radios.restore(m_settings);
  UpdateData(false);
  return true;
}

void CSelImgFiles::keepSettings() {
  // Reads the controls into the fields first, so what is kept is what the operator last typed or
  // ticked.
  UpdateData(true);
  keepJobChoices(m_strAddress, m_bTempFileClean, m_strOutputFile);
  m_settings.setText("displaySpeed", m_strDisplaySpeed);
}

void CSelImgFiles::OnCommand(int id) {
  switch (id) {
    case IDC_SI_OK: OnOK(); break;
    case IDC_SI_CANCEL: reject(); break;
    case IDC_SI_ADD_FILES: OnAddFiles(); break;
    case IDC_SI_DELETE: OnDelete(); break;
    case IDC_SI_MOVE_UP: OnMoveUp(); break;
    case IDC_SI_MOVE_DOWN: OnMoveDown(); break;
    // Any other id is passed on to the radio buttons' handler.
    default: m_radios.OnCommand(id); break;
  }
}

void CSelImgFiles::OnAddFiles() { pickFiles("Select Image Files", kImageFilter); }

void CSelImgFiles::addFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    // A FIFO or a device is refused by name without being opened, so nothing waits on it.
    common::FileError error;
    const std::optional<std::uint64_t> length = common::inputFileLength(path, error);
    if (!length) {
      AfxMessageBox(path + " : File could not be opened: " + error.reason() + ".");
      // A file that cannot be opened ends the loop: later paths of the same pick are not added,
      // and rows added before it stay.
      break;
    }
    // Rows are appended at the end, with the name in the first column and the full path in Dir,
    // which is the column the job reads.
    const int row = m_list->InsertItem(m_list->GetItemCount(), common::GetPathFileName(path, true));
    m_list->SetItemText(row, kColSize, std::to_string(*length));
    m_list->SetItemText(row, kColDir, path);
  }
}

void CSelImgFiles::OnDelete() {
  m_list->DeleteSelectedRows();
}

void CSelImgFiles::SwapRows(int a, int b) { m_list->SwapRows(a, b); }

void CSelImgFiles::OnMoveUp() { m_list->MoveSelectedRowsUp(1); }

void CSelImgFiles::OnMoveDown() { m_list->MoveSelectedRowsDown(1); }

void CSelImgFiles::OnStartJob() {
  // One job at a time: OK is pressed again before the job has disabled it.
  if (m_link && !m_link->finished()) return;
  if (m_link) {
    // The earlier job has marked itself finished, so this wait only lets the runner's thread end
    // before a new start.
    m_runner->wait();  // this panel's job has ended: its thread is leaving
  } else if (m_runner->running()) {
    AfxMessageBox(kJobRunningMessage);  // the job of a panel closed before is still ending
    return;
  }
  // Pulls the controls into the fields before the inputs are copied from them.
  UpdateData(true);
  ImageJobInputs inputs;
  // Paths go in list order, the order the operator set with the move buttons.
  for (int row = 0; row < m_list->GetItemCount(); ++row) inputs.pictures.push_back(m_list->GetItemText(row, kColDir));
  inputs.address = m_strAddress;
  inputs.displaySpeed = m_strDisplaySpeed;
  inputs.tempFileClean = m_bTempFileClean != 0;
  inputs.outputFile = m_strOutputFile;
  inputs.nand = m_radios.nand();
  inputs.uart = m_radios.uart();
  // The link gets the window handle, this panel as its view, its own copy of the inputs and the
  // preview's background for drawing records.
  m_link = std::make_shared<SelImgJobLink>(GetSafeHwnd(), static_cast<ImageJobView*>(this), std::move(inputs), m_preview->background());
  m_runner->start(
      [link = m_link](const std::atomic<bool>&) {
        const int result = ConvertImagesThread(*link);
        // Marked after the job returns, so a later OK sees finished() true and may start again.
        link->markFinished(result);
        return result;
      },
      [link = m_link] { link->requestStop(); });
}

// These run on the panel's thread, from calls the link posts or sends to the panel's window.
void CSelImgFiles::jobOkEnabled(bool enabled) { m_btnOk->setEnabled(enabled); }
void CSelImgFiles::jobProgress(int percent) { m_progress->setValue(percent); }
void CSelImgFiles::jobMessage(const std::string& text) { AfxMessageBox(text); }
void CSelImgFiles::jobPicture(const QImage& picture) { m_preview->SetImage(picture); }
void CSelImgFiles::jobEraseArea(int width, int height) { m_preview->EraseArea(width, height); }

}  // namespace vantor::imagegen
