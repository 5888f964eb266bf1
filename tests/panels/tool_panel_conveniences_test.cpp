// What the tool panels do for the operator beyond their jobs: they open with the choices and the
// file folder the last opening left, take files dropped on their lists as picked ones, and say
// what each button does.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "headergen/header_gen_dlg.h"
#include "headergen/header_gen_dlg_widgets.h"
#include "imagegen/sel_img_files.h"
#include "platform/list_ctrl.h"
#include "platform/plain_radio_button.h"
#include "tests/panels/panels_fixture.h"
#include "voicegen/sel_wav_files.h"

namespace vantor::panels_test {
namespace {

// Clicks the control with that id with the left mouse button, so the panel handles it as an
// operator's click.
void click(platform::CDialog& panel, int id) { QTest::mouseClick(panel.GetDlgItem(id), Qt::LeftButton); }
// Selects the edit's whole text first so the typed keys replace it rather than add to it; typing
// "2000" into an edit showing "0" gives "2000", not "02000".
void type(platform::CDialog& panel, int id, const QString& text) {
  auto* edit = panel.item<QLineEdit>(id);
  edit->selectAll();
  QTest::keyClicks(edit, text);
}
std::string text(const platform::CDialog& panel, int id) { return panel.item<QLineEdit>(id)->text().toStdString(); }
// Reads radios and check boxes alike through their common button base.
bool checked(const platform::CDialog& panel, int id) { return panel.item<QAbstractButton>(id)->isChecked(); }

// The first panel is destroyed at the end of the inner block, after End. The second opening, made
// from the same Services, must show what the first one left.
TEST(ToolPanelMemory, HeaderGenerationOpensWithTheLastOptionAddressSelectionsAndFolder) {
  using namespace headergen;
  Services services;
  {
    CHeaderGenDlg panel(services.ui());
    panel.Create();
    click(panel, IDC_HG_OPTION_S);
    type(panel, IDC_HG_ADDRESS, "0x40000");
    click(panel, IDC_HG_NAND);
    click(panel, IDC_HG_UART);
    // Queues the path that the test file service hands to the next single-file pick.
    services.files.single.push_back(std::string("/builds/fw/app.bin"));
    click(panel, IDC_HG_FILE_OPEN);
    click(panel, IDC_HG_END);
  }
  CHeaderGenDlg next(services.ui());
  next.Create();
  // Exactly one of the five option radios may be checked, and only -S is.
  for (int id : {IDC_HG_OPTION_C, IDC_HG_OPTION_I, IDC_HG_OPTION_N, IDC_HG_OPTION_S, IDC_HG_OPTION_M})
    EXPECT_EQ(checked(next, id), id == IDC_HG_OPTION_S) << id;
  EXPECT_EQ(text(next, IDC_HG_ADDRESS), "0x40000");
  EXPECT_TRUE(checked(next, IDC_HG_NAND) && checked(next, IDC_HG_UART));
  EXPECT_FALSE(checked(next, IDC_HG_SERIAL) || checked(next, IDC_HG_USB));
  EXPECT_TRUE(next.IsDlgItemEnabled(IDC_HG_NAND)) << "as -S leaves it";
  EXPECT_EQ(next.item<QGroupBox>(IDC_HG_STEP3)->title().toStdString(), "Step 3. Download Address");
  const std::string report = next.item<ReportEdit>(IDC_HG_REPORT)->text();
  EXPECT_EQ(report.substr(report.rfind(" >> ")), " >> IHX 2 BIN Conversion\t[Disable]\r\n") << "the report says so";
  // Only the folder of the picked file carries over, not the file itself.
  EXPECT_EQ(next.m_strInputPath, "") << "the file is chosen anew";
  click(next, IDC_HG_FILE_OPEN);
  // The file service records the start folder of each pick: empty for the first opening, then the
  // folder of the file picked there.
  EXPECT_EQ(services.files.folders, (std::vector<std::string>{"", "/builds/fw"}));
}

// The first opening ends with Cancel and no job is run, yet its choices and the folder of the
// added file are still there at the next opening.
TEST(ToolPanelMemory, VoiceDataOpensWithTheLastChoicesAndFolder) {
  using namespace voicegen;
  TempDir dir;
  const std::string wave = dir / "hello.wav";
  writeBytes(wave, pcmWave(1, 8000, 800));
  Services services;
  {
    CSelWavFiles panel(services.ui());
    panel.Create();
    type(panel, IDC_SW_ADDRESS, "2000");
    type(panel, IDC_SW_OUTPUT, "VOICE.HDR");
    click(panel, IDC_SW_TEMP_CLEAN);
    click(panel, IDC_SW_FREQ_NBIT_SAVE);
    click(panel, IDC_SW_NAND);
    click(panel, IDC_SW_UART);
    // Queues one list of paths for the next multi-file pick, the one that Add Files opens.
    services.files.multiple.push_back(std::vector<std::string>{wave});
    click(panel, IDC_SW_ADD_FILES);
    click(panel, IDC_SW_CANCEL);
  }
  CSelWavFiles next(services.ui());
  next.Create();
  EXPECT_EQ(text(next, IDC_SW_ADDRESS), "2000");
  EXPECT_EQ(text(next, IDC_SW_OUTPUT), "VOICE.HDR");
  EXPECT_FALSE(checked(next, IDC_SW_TEMP_CLEAN));
  EXPECT_TRUE(checked(next, IDC_SW_FREQ_NBIT_SAVE));
  EXPECT_TRUE(next.IsDlgItemEnabled(IDC_SW_NBIT_CHANGE)) << "as the ticked box enables it";
  EXPECT_TRUE(checked(next, IDC_SW_NAND) && checked(next, IDC_SW_UART));
  EXPECT_FALSE(checked(next, IDC_SW_SERIAL) || checked(next, IDC_SW_USB));
  click(next, IDC_SW_ADD_FILES);
  // The next pick starts in the folder of the WAV file added in the first opening.
  EXPECT_EQ(services.files.folders.back(), dir.path().string());
}

// Here the first opening ends through close() rather than through a button.
TEST(ToolPanelMemory, ImageFilesOpensWithTheLastChoicesAndFolder) {
  using namespace imagegen;
  TempDir dir;
  const std::string picture = dir / "logo.bmp";
  writeBandedBmp(picture, 12, 9, 1);
  Services services;
  {
    CSelImgFiles panel(services.ui());
    panel.Create();
    type(panel, IDC_SI_ADDRESS, "8000");
    type(panel, IDC_SI_DISPLAY_SPEED, "250");
    type(panel, IDC_SI_OUTPUT, "Logo.hdr");
    click(panel, IDC_SI_TEMP_CLEAN);
    click(panel, IDC_SI_NAND);
    services.files.multiple.push_back(std::vector<std::string>{picture});
    click(panel, IDC_SI_ADD_FILES);
    panel.close();
  }
  CSelImgFiles next(services.ui());
  next.Create();
  EXPECT_EQ(text(next, IDC_SI_ADDRESS), "8000");
  EXPECT_EQ(text(next, IDC_SI_DISPLAY_SPEED), "250");
  EXPECT_EQ(text(next, IDC_SI_OUTPUT), "Logo.hdr");
  EXPECT_FALSE(checked(next, IDC_SI_TEMP_CLEAN));
  // Port was never clicked, so it keeps its default while NAND carries over.
  EXPECT_TRUE(checked(next, IDC_SI_NAND) && checked(next, IDC_SI_USB)) << "Port was left at USB";
  EXPECT_EQ(next.list()->GetItemCount(), 0) << "the list starts empty";
  click(next, IDC_SI_ADD_FILES);
  EXPECT_EQ(services.files.folders.back(), dir.path().string());
}

// Files dropped on a list go through the checks of AddFiles: a stereo WAV file is refused with
// its message, the others are listed in the drag's order; a folder is no file to drop.
TEST(ToolPanelDrops, FilesDroppedOnTheListsAreAddedAsPickedOnes) {
  TempDir dir;
  writeBytes(dir / "one.wav", pcmWave(1, 8000, 400));
  writeBytes(dir / "stereo.wav", pcmWave(2, 8000, 400));
  writeBytes(dir / "two.wav", pcmWave(1, 16000, 400));
  Services services;
  voicegen::CSelWavFiles voice(services.ui());
  voice.Create();
  QWidget* voiceList = voice.m_listWave->viewport();
  // The three files are dropped in one drag. The stereo one is refused with its message and the
  // other two keep their order, so row 1 is two.wav at 16000.
  ASSERT_TRUE(test::dropFiles(voiceList, {dir / "one.wav", dir / "stereo.wav", dir / "two.wav"}));
  ASSERT_EQ(voice.m_listWave->GetItemCount(), 2);
  EXPECT_EQ(voice.m_listWave->GetItemText(0, voicegen::kColName), "one.WAV");
  EXPECT_EQ(voice.m_listWave->GetItemText(1, voicegen::kColFreq), "16000");
  ASSERT_EQ(services.boxes.texts(), std::vector<std::string>{"stereo.WAV : Stereo File is not supported.\nUse mono wave file."});
  // A folder alone is not taken as a drop, so dropFiles reports false.
  EXPECT_FALSE(test::dropFiles(voiceList, {dir.path().string()}));

  writeBandedBmp(dir / "a.bmp", 8, 4, 1);
  writeBandedBmp(dir / "b.bmp", 8, 4, 2);
  // The image panel uses the same Services as the voice panel, so any box it showed would join the
  // box texts checked above.
  imagegen::CSelImgFiles image(services.ui());
  image.Create();
  ASSERT_TRUE(test::dropFiles(image.list()->viewport(), {dir / "a.bmp", dir / "b.bmp"}));
  ASSERT_EQ(image.list()->GetItemCount(), 2);
  // Column 2 of the image list holds each file's full path.
  EXPECT_EQ(image.list()->GetItemText(1, 2), dir / "b.bmp");
}

TEST(ToolPanelTips, EveryButtonSaysWhatItDoes) {
  Services services;
  // The three panel types are held through their common dialog base, so one loop creates and
  // checks each of them.
  std::unique_ptr<platform::CDialog> panels[] = {std::make_unique<headergen::CHeaderGenDlg>(services.ui()),
                                                 std::make_unique<voicegen::CSelWavFiles>(services.ui()),
                                                 std::make_unique<imagegen::CSelImgFiles>(services.ui())};
  for (auto& panel : panels) {
    panel->Create();
    // Any button without a tip is listed by the helper, and the window title names the panel in
    // the failure message.
    EXPECT_EQ(test::buttonsWithoutTips(*panel), std::vector<std::string>{}) << panel->windowTitle().toStdString();
  }
}

}  // namespace
}  // namespace vantor::panels_test
