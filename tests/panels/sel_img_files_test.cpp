// The image files panel: opening state, adding, moving and deleting rows, and OK running the
// image job with the preview (the picture while it is read, the decoded record for the
// display speed, then the background), progress and the OK button driven by the job.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "format/download_header.h"
#include "imagegen/sel_img_files.h"
#include "imagegen/sel_img_preview.h"
#include "platform/list_ctrl.h"
#include "platform/plain_radio_button.h"
#include "tests/panels/panels_fixture.h"

namespace vantor::panels_test {
namespace {

using namespace imagegen;

class ImagePanel : public ::testing::Test {
 protected:
  ImagePanel() {
    panel = std::make_unique<CSelImgFiles>(services.ui());
    panel->Create();
  }
  ~ImagePanel() override {
    if (auto link = panel ? panel->jobLink() : nullptr) {
      EXPECT_TRUE(pumpUntil([&] { return link->finished(); }, 60000)) << "the job ends";
    }
  }

  platform::CListCtrl& list() { return *panel->list(); }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int r = 0; r < list().GetItemCount(); ++r) out.push_back(list().GetItemText(r, 0));
    return out;
  }
  std::string bmp(const std::string& name, int w = 12, int h = 9, std::uint32_t seed = 1) {
    const std::string path = dir / name;
    writeBandedBmp(path, w, h, seed);
    return path;
  }
  void add(const std::vector<std::string>& paths) {
    services.files.multiple.push_back(paths);
    click(IDC_SI_ADD_FILES);
  }
  void click(int id) { QTest::mouseClick(panel->GetDlgItem(id), Qt::LeftButton); }
  bool checked(int id) { return panel->item<platform::CPlainRadioButton>(id)->isChecked(); }
  void select(const std::vector<int>& rows) {
    list().clearSelection();
    for (int r : rows) list().SetItemState(r, true, false);
  }
  void setText(int id, const QString& text) {
    auto* edit = panel->item<QLineEdit>(id);
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  bool previewIsBackground() {
    const QImage& shown = panel->preview()->picture();
    if (shown.isNull()) return true;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if (shown.pixel(x, y) != panel->preview()->background()) return false;
    return true;
  }

  Services services;
  TempDir dir;
  std::unique_ptr<CSelImgFiles> panel;
};

TEST_F(ImagePanel, OpensEmptyWithItsDefaults) {
  EXPECT_EQ(panel->windowTitle().toStdString(), "Select Image Files");
  EXPECT_EQ(list().GetItemCount(), 0);
  const char* headings[] = {"Name", "Size", "Dir"};
  const int widths[] = {150, 70, 350};
  ASSERT_EQ(list().GetColumnCount(), 3);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(list().headerItem()->text(c).toStdString(), headings[c]);
    EXPECT_EQ(list().columnWidth(c), widths[c]);
  }
  EXPECT_EQ(panel->item<QLineEdit>(IDC_SI_ADDRESS)->text().toStdString(), "0");
  EXPECT_EQ(panel->item<QLineEdit>(IDC_SI_DISPLAY_SPEED)->text().toStdString(), "100");
  EXPECT_EQ(panel->item<QLineEdit>(IDC_SI_OUTPUT)->text().toStdString(), "Image.hdr");
  EXPECT_TRUE(panel->item<QCheckBox>(IDC_SI_TEMP_CLEAN)->isChecked());
  EXPECT_TRUE(checked(IDC_SI_SERIAL));
  EXPECT_FALSE(checked(IDC_SI_NAND));
  EXPECT_TRUE(checked(IDC_SI_USB));
  EXPECT_FALSE(checked(IDC_SI_UART));
  EXPECT_EQ(panel->progress()->minimum(), 0);
  EXPECT_EQ(panel->progress()->maximum(), 100);
  EXPECT_EQ(panel->progress()->value(), 0);
  EXPECT_EQ(test::layoutFaults(*panel->GetDlgItem(IDC_SI_OK)->parentWidget()), std::vector<std::string>{});

  setText(IDC_SI_DISPLAY_SPEED, "12a5");
  EXPECT_EQ(panel->item<QLineEdit>(IDC_SI_DISPLAY_SPEED)->text().toStdString(), "125") << "digits only";
  setText(IDC_SI_ADDRESS, "ff");
  EXPECT_EQ(panel->item<QLineEdit>(IDC_SI_ADDRESS)->text().toStdString(), "FF");
}

TEST_F(ImagePanel, AddMoveAndDeleteRows) {
  const std::string a = bmp("a.bmp"), b = bmp("b.bmp"), c = bmp("c.bmp"), d = bmp("Logo.Bmp");
  add({a, b, c});
  add({d, a});  // the same file again: listed twice
  EXPECT_EQ(names(), (std::vector<std::string>{"a.BMP", "b.BMP", "c.BMP", "Logo.BMP", "a.BMP"}));
  EXPECT_EQ(list().GetItemText(0, 1), std::to_string(std::filesystem::file_size(a)));
  EXPECT_EQ(list().GetItemText(3, 2), d);
  EXPECT_EQ(services.files.titles.front(), "Select Image Files");
  EXPECT_EQ(services.files.filters.front(), "Image(*.bmp)|*.bmp|All File(*.*)|*.*|");

  select({0, 2});
  click(IDC_SI_MOVE_UP);  // includes row 0: nothing moves
  EXPECT_EQ(names(), (std::vector<std::string>{"a.BMP", "b.BMP", "c.BMP", "Logo.BMP", "a.BMP"}));
  select({1, 2});
  click(IDC_SI_MOVE_DOWN);  // adjacent rows move together and stay selected
  EXPECT_EQ(names(), (std::vector<std::string>{"a.BMP", "Logo.BMP", "b.BMP", "c.BMP", "a.BMP"}));
  EXPECT_EQ(list().GetSelectedRows(), (std::vector<int>{2, 3}));
  EXPECT_EQ(list().GetItemText(1, 2), d) << "all columns move";
  select({4});
  click(IDC_SI_MOVE_DOWN);  // the last row: nothing
  EXPECT_EQ(names().back(), "a.BMP");

  list().clearSelection();
  click(IDC_SI_DELETE);
  EXPECT_EQ(list().GetItemCount(), 5);
  select({0, 4});
  click(IDC_SI_DELETE);
  EXPECT_EQ(names(), (std::vector<std::string>{"Logo.BMP", "b.BMP", "c.BMP"}));

  add({dir / "missing.bmp", a});  // reported by name and reason; the adding ends
  EXPECT_EQ(list().GetItemCount(), 3);
  EXPECT_EQ(services.boxes.texts(),
            std::vector<std::string>{dir / "missing.bmp : File could not be opened: No such file or directory."});
  // A FIFO is refused without being opened: the panel does not wait for a writer.
  ASSERT_EQ(::mkfifo((dir / "pipe.bmp").c_str(), 0644), 0);
  add({dir / "pipe.bmp"});
  EXPECT_EQ(list().GetItemCount(), 3);
  EXPECT_EQ(services.boxes.texts().back(),
            dir / "pipe.bmp : File could not be opened: it is a named pipe (FIFO), not a regular file.");
}

TEST_F(ImagePanel, OkWithAnEmptyListShowsNoImageFilesAndEnablesOkAgain) {
  click(IDC_SI_OK);
  ASSERT_TRUE(pumpUntil([&] { return panel->jobLink()->finished(); }));
  pump(20);
  EXPECT_EQ(services.boxes.texts(), std::vector<std::string>{"No Image Files"});
  EXPECT_TRUE(panel->IsDlgItemEnabled(IDC_SI_OK));
}

// The job shows each decoded record for the display speed and clears it, drives the bar and
// the OK button, and writes the package with the panel's settings.
TEST_F(ImagePanel, JobDrawsThePreviewDrivesProgressAndOkAndWritesThePackage) {
  const std::string a = bmp("first.bmp", 40, 30, 3), b = bmp("second.bmp", 24, 16, 7);
  add({a, b});
  setText(IDC_SI_DISPLAY_SPEED, "700");
  setText(IDC_SI_ADDRESS, "2000");
  setText(IDC_SI_OUTPUT, (dir / "Font_imgRe.hdr").c_str());
  click(IDC_SI_NAND);
  click(IDC_SI_UART);
  click(IDC_SI_OK);
  ASSERT_TRUE(pumpUntil([&] { return !panel->IsDlgItemEnabled(IDC_SI_OK); })) << "the job disables OK";

  // The first record drawn, decoded, once the table is written (progress 55 and on): 40 x 30,
  // the picture's colours as 5-6-5 values give them.
  ASSERT_TRUE(pumpUntil([&] { return panel->progress()->value() >= 55 &&
                                     panel->preview()->picture().size() == QSize(40, 30); }, 20000));
  const QImage drawn = panel->preview()->picture();
  const QImage source(QString::fromStdString(a));
  for (const QPoint p : {QPoint(0, 0), QPoint(39, 29), QPoint(17, 11)}) {
    const QRgb want = source.pixel(p), got = drawn.pixel(p);
    EXPECT_EQ(qRed(got), qRed(want) & 0xF8);
    EXPECT_EQ(qGreen(got), qGreen(want) & 0xFC);
    EXPECT_EQ(qBlue(got), qBlue(want) & 0xF8);
  }
  EXPECT_LT(panel->progress()->value(), 100);
  saveScreenshot(*panel, "image_files_panel_preview_while_job_runs");

  ASSERT_TRUE(pumpUntil([&] { return panel->jobLink()->finished(); }, 30000));
  pump(20);
  EXPECT_EQ(services.boxes.texts(), std::vector<std::string>{"Finish up converting!!\n\n2 file(s) has been converted to \"" +
                                                             (dir / "Font_imgRe.hdr") + "\"\n\nImage data file: " +
                                                             (dir / "Font_imgRe.hdr") + "\nC source table: " +
                                                             (dir / "Font_imgRe.h")});
  EXPECT_EQ(panel->progress()->value(), 100);
  EXPECT_TRUE(panel->IsDlgItemEnabled(IDC_SI_OK));
  EXPECT_TRUE(previewIsBackground()) << "each record is cleared after its display time";
  EXPECT_TRUE(panel->isVisible()) << "the panel stays open";

  const Bytes package = readBytes(dir / "Font_imgRe.hdr");
  const auto header = format::parseHeader(package.data(), package.size());
  ASSERT_EQ(header.status, format::ParseStatus::Ok);
  EXPECT_EQ(header.header.flashKind, 3);
  EXPECT_EQ(header.header.port, 0) << "UART";
  EXPECT_EQ(header.header.startAddress, 0x2000u >> 9);
  EXPECT_EQ(Bytes(package.begin() + 1024, package.begin() + 1026), (Bytes{0, 2})) << "two pictures";
  EXPECT_TRUE(std::filesystem::exists(dir / "Font_imgRe.h"));
  EXPECT_FALSE(std::filesystem::exists(dir / "first.bin")) << "Temp file clean";
}

// Closing the panel while the job waits out a display time: the job stops at once and never
// reaches the destroyed panel.
TEST_F(ImagePanel, ClosingThePanelWhileItsJobRunsStopsTheJob) {
  add({bmp("a.bmp", 20, 20, 1), bmp("b.bmp", 20, 20, 2)});
  setText(IDC_SI_DISPLAY_SPEED, "30000");
  setText(IDC_SI_OUTPUT, (dir / "Image.hdr").c_str());
  click(IDC_SI_OK);
  ASSERT_TRUE(pumpUntil([&] { return panel->preview()->picture().size() == QSize(20, 20) &&
                                     panel->progress()->value() >= 55; }, 20000));
  const std::shared_ptr<SelImgJobLink> link = panel->jobLink();
  const auto closed = std::chrono::steady_clock::now();
  click(IDC_SI_CANCEL);
  EXPECT_EQ(panel->result(), QDialog::Rejected);
  panel.reset();
  ASSERT_TRUE(link->waitFinished(std::chrono::seconds(10)));
  EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(10)) << "not the 30 s display time";
  EXPECT_EQ(link->result(), 0);
  pump(20);
  EXPECT_TRUE(services.boxes.texts().empty());
  // Nothing of the job is left: no package with a header claiming more than it holds, no C
  // source table, no record file, no temporary.
  EXPECT_EQ(vantor::test::entriesOf(dir.path()), (std::vector<std::string>{"a.bmp", "b.bmp"}));
}

}  // namespace
}  // namespace vantor::panels_test
