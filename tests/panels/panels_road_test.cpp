// Whole roads through the tool panels into the device simulator: the main panel opens each tool
// panel (modally, as the operator does), the tool panel makes a download file, the main panel
// downloads it, and the simulator's journal and flash hold exactly the file's payload.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "app/resource_ids.h"
#include "app/rs232_test_dlg.h"
#include "format/download_header.h"
#include "headergen/header_gen_dlg.h"
#include "imagegen/sel_img_files.h"
#include "platform/list_ctrl.h"
#include "tests/panels/panels_fixture.h"
#include "tests/support/sim_process.h"
#include "voicegen/sel_wav_files.h"
#include "voicegen/sel_wav_job_link.h"
#include "widgets/gradient_progress_ctrl.h"

namespace vantor::panels_test {
namespace {

using test::SimProcess;

// Each test gets a simulator process, recording doubles, a scratch folder and a created main panel
// with no serial ports mapped.
class PanelRoad : public ::testing::Test {
 protected:
  PanelRoad() {
    app::PanelOptions options;
    options.ui = services.ui();
    options.comPorts = serial::ComPortMap();
    main = std::make_unique<app::CRS232TestDlg>(std::move(options));
    main->Create();
  }

  // Opens a tool panel from the main panel and drives it while it runs modally; the panel is
  // closed by the driver (or, should the driver fail, cancelled) so the test cannot hang.
  template <typename Panel>
  void throughPanel(int command, const std::function<void(Panel&)>& drive) {
    // Set once the driver has found the panel; still false means no visible panel of that type
    // appeared while OnCommand ran.
    bool driven = false;
    // Queued with zero delay so it runs inside the modal loop that OnCommand enters, while
    // OnCommand has not yet returned.
    QTimer::singleShot(0, [&] {
      Panel* panel = nullptr;
      pumpUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
          // Scans every top-level widget; the last visible one of the wanted type is taken.
          if (auto* p = dynamic_cast<Panel*>(w); p != nullptr && p->isVisible()) panel = p;
        }
        return panel != nullptr;
      });
      // pumpUntil gave up: the panel is left alone and driven stays false for the check after
      // OnCommand.
      if (panel == nullptr) return;
      driven = true;
      drive(*panel);
      // Rejecting ends the modal loop, so OnCommand returns even when the driver left the panel
      // open.
      if (panel->isVisible()) panel->reject();
    });
    main->OnCommand(command);
    EXPECT_TRUE(driven) << "the panel opened modally";
  }

  void click(platform::CDialog& panel, int id) { QTest::mouseClick(panel.GetDlgItem(id), Qt::LeftButton); }
  void setText(platform::CDialog& panel, int id, const std::string& text) {
    auto* edit = panel.item<QLineEdit>(id);
    // selectAll makes the typed keys replace the current text; keys are typed rather than set, so
    // the edit's input filtering applies as for an operator.
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(text));
  }

  // Picks `file` for a slot and downloads it; returns the simulator's one transfer.
  test::SimTransfer download(int browseButton, const std::string& file) {
    // The scripted file dialog answers the browse button with this path.
    services.files.single.push_back(file);
    main->item<QAbstractButton>(browseButton)->click();
    // The main panel finds the simulated device by polling, so Download is clicked only once the
    // device is present.
    EXPECT_TRUE(pumpUntil([&] { return main->usbPresent(); })) << "the poll finds the device";
    main->item<QAbstractButton>(app::IDC_DOWNLOAD)->click();
    // Blocks until the simulator has logged one transfer.
    const auto transfers = sim.waitForTransfers(1);
    return transfers.at(0);
  }

  // The journal and the flash model hold exactly what follows the file's header area.
  void expectDelivered(const test::SimTransfer& transfer, const Bytes& file) {
    ASSERT_GT(file.size(), format::kHeaderAreaSize);
    // Only the bytes after the header area count as payload; the file's first 20 bytes are
    // expected as the preamble.
    const Bytes payload(file.begin() + format::kHeaderAreaSize, file.end());
    const auto header = format::parseHeader(file.data(), file.size());
    ASSERT_EQ(header.status, format::ParseStatus::Ok);
    EXPECT_EQ(transfer.kind, "download");
    EXPECT_EQ(transfer.end, "closed");
    EXPECT_EQ(transfer.preamble, Bytes(file.begin(), file.begin() + 20));
    EXPECT_EQ(transfer.payloadLength, payload.size());
    EXPECT_EQ(transfer.sha256, test::sha256Hex(payload.data(), payload.size()));
    // The flash model is read back where the header points: its flash kind, from its start
    // address, for the payload's length.
    EXPECT_EQ(sim.readFlash(header.header.flashKind, header.header.startAddress, payload.size()), payload);
  }

  // Members are destroyed in reverse order, so main goes before the simulator it talks to.
  SimProcess sim;  // first: the main panel's USB library talks to it
  Services services;
  TempDir dir;
  std::unique_ptr<app::CRS232TestDlg> main;
};

TEST_F(PanelRoad, WavFilesThroughTheVoicePanelIntoTheVoiceSlot) {
  const std::string snd = dir / "snd";
  std::filesystem::create_directories(snd);
  // sox synthesises a 0.6 s sweep from 600 to 1800 Hz at 8000 Hz, 16 bit, mono; the test needs sox
  // and espeak-ng installed.
  ASSERT_TRUE(runIn(snd, "sox -n -r 8000 -b 16 -c 1 chime.wav synth 0.6 sine 600:1800 vol 0.6"));
  ASSERT_TRUE(runIn(snd, "espeak-ng -w turn_left.wav \"Turn left in two hundred metres\""));
  // Resampled to 16000 Hz and given an upper-case extension; the third row is expected to show
  // 16000.
  ASSERT_TRUE(runIn(snd, "espeak-ng -w arrive_raw.wav \"You have arrived\" && "
                         "sox arrive_raw.wav -r 16000 Arrive.WAV && rm arrive_raw.wav"));
  // This order fixes the row numbers the driver uses: 0 chime, 1 turn_left, 2 Arrive.
  const std::vector<std::string> waves = {snd + "/chime.wav", snd + "/turn_left.wav", snd + "/Arrive.WAV"};

  throughPanel<voicegen::CSelWavFiles>(app::ID_VOICE_DATA_PANEL, [&](voicegen::CSelWavFiles& panel) {
    services.files.multiple.push_back(waves);
    click(panel, voicegen::IDC_SW_ADD_FILES);
    click(panel, voicegen::IDC_SW_FREQ_NBIT_SAVE);
    // Selects row 1 so the bits change applies to turn_left.wav; the check after it expects 3
    // there.
    panel.m_listWave->SetItemState(1, true, true);
    click(panel, voicegen::IDC_SW_NBIT_CHANGE);
    // Typed as hex: the header is expected to start at 0x4000. A bare output name lands beside the
    // wave files, as the box text shows.
    setText(panel, voicegen::IDC_SW_ADDRESS, "4000");
    setText(panel, voicegen::IDC_SW_OUTPUT, "Vo_promptsRe.hdr");
    saveScreenshot(panel, "voice_data_panel_files_listed");
    EXPECT_EQ(panel.m_listWave->GetItemText(1, voicegen::kColNbit), "3");
    EXPECT_EQ(panel.m_listWave->GetItemText(2, voicegen::kColFreq), "16000");
    click(panel, voicegen::IDC_SW_OK);
    // The voice panel closes itself once its job ends; 60 s leaves time for encoding three files.
    EXPECT_TRUE(pumpUntil([&] { return !panel.isVisible(); }, 60000)) << "the job ends and the panel closes";
  });
  // Exactly one box: the finish message naming the package and its C source table.
  ASSERT_EQ(services.boxes.texts(),
            std::vector<std::string>{"Finish up converting!!\n\n 3 file(s) has been converted to \"Vo_promptsRe.hdr\"" +
                                     std::string("\n\nPackage: ") + snd + "/Vo_promptsRe.hdr\nC source table: " + snd +
                                     "/Vo_promptsRe.h"});
  // The panel has closed, but the job kept by the main panel may still be winding down.
  EXPECT_TRUE(pumpUntil([this] { return !main->toolJobs().voice()->running(); }));

  const Bytes package = readBytes(snd + "/Vo_promptsRe.hdr");
  const auto header = format::parseHeader(package.data(), package.size());
  ASSERT_EQ(header.status, format::ParseStatus::Ok);
  EXPECT_EQ(header.header.startAddress, 0x4000u);
  EXPECT_EQ(header.header.flashKind, 2);
  // The position table: 3 files, with rate and bits per code (the second at 3 bits).
  EXPECT_EQ(package[1024], 3);

  // Through the voice slot the package goes across unchanged after its header area.
  expectDelivered(download(app::IDC_VOICE_BROWSE, snd + "/Vo_promptsRe.hdr"), package);
  // The download added no box; on failure the last box text is printed.
  EXPECT_EQ(services.boxes.texts().size(), 1u) << services.boxes.texts().back();
}

TEST_F(PanelRoad, BmpPicturesThroughTheImagePanelIntoTheFontSlot) {
  std::vector<std::string> pictures;
  for (int i = 0; i < 3; ++i) {
    pictures.push_back(dir / ("icon" + std::to_string(i) + ".bmp"));
    // Pictures of 30x20, 40x25 and 50x30 px with seeds 1 to 3.
    writeBandedBmp(pictures.back(), 30 + 10 * i, 20 + 5 * i, static_cast<std::uint32_t>(i + 1));
  }
  const std::string magick = dir / "gradient.bmp";
  // ImageMagick adds a fourth, gradient picture when convert is installed; without it the test
  // goes on with three.
  if (runIn(dir.path().string(), "convert -size 48x32 gradient:navy-gold BMP3:gradient.bmp")) pictures.push_back(magick);
  const std::string output = dir / "Font_iconsRe.hdr";

  throughPanel<imagegen::CSelImgFiles>(app::IDC_SELECT_IMAGE_FILES, [&](imagegen::CSelImgFiles& panel) {
    services.files.multiple.push_back(pictures);
    click(panel, imagegen::IDC_SI_ADD_FILES);
    setText(panel, imagegen::IDC_SI_DISPLAY_SPEED, "20");
    // Read as hex: start address 0x10000 is expected.
    setText(panel, imagegen::IDC_SI_ADDRESS, "10000");
    setText(panel, imagegen::IDC_SI_OUTPUT, output);
    saveScreenshot(panel, "image_files_panel_files_listed");
    click(panel, imagegen::IDC_SI_OK);
    // The image panel stays open after its job, so the driver waits for the job, lets the finish
    // box through, then cancels.
    EXPECT_TRUE(pumpUntil([&] { return panel.jobLink()->finished(); }, 60000));
    pump(20);
    click(panel, imagegen::IDC_SI_CANCEL);
  });
  ASSERT_EQ(services.boxes.texts().size(), 1u);
  EXPECT_EQ(services.boxes.texts()[0].rfind("Finish up converting!!", 0), 0u) << services.boxes.texts()[0];

  const Bytes package = readBytes(output);
  const auto header = format::parseHeader(package.data(), package.size());
  ASSERT_EQ(header.status, format::ParseStatus::Ok);
  EXPECT_EQ(header.header.startAddress, 0x10000u);
  // Byte 1025 holds the low byte of the picture count.
  EXPECT_EQ(package[1025], pictures.size());
  expectDelivered(download(app::IDC_FONT_BROWSE, output), package);
}

TEST_F(PanelRoad, HexFileThroughHeaderGenerationIntoTheFirmwareSlot) {
  Bytes firmware(0x2345);
  // 0x2345 = 9029 bytes from 0x1000 end at 0x3345, inside the first 64 KB intelHex needs: 565
  // records of up to 16 bytes.
  for (std::size_t i = 0; i < firmware.size(); ++i) firmware[i] = static_cast<std::uint8_t>(i * 31 + (i >> 8));
  const std::string hex = dir / "Q8_fwRe.hex";
  std::ofstream(hex, std::ios::binary) << intelHex(firmware, 0x1000);

  throughPanel<headergen::CHeaderGenDlg>(app::IDC_HEADER_GEN, [&](headergen::CHeaderGenDlg& panel) {
    services.files.single.push_back(hex);
    click(panel, headergen::IDC_HG_FILE_OPEN);
    click(panel, headergen::IDC_HG_CONVERT);
    EXPECT_TRUE(pumpUntil([&] { return !panel.converting(); })) << "the conversion ends";
    EXPECT_NE(panel.m_strReport.find(" >> All Process is Done !!!!\r\n"), std::string::npos) << panel.m_strReport;
    saveScreenshot(panel, "header_gen_panel_files_listed");
    click(panel, headergen::IDC_HG_END);
  });

  const Bytes file = readBytes(dir / "Q8_fwRe.hdr");
  const auto header = format::parseHeader(file.data(), file.size());
  ASSERT_EQ(header.status, format::ParseStatus::Ok);
  EXPECT_EQ(header.header.startAddress, 0x1000u);
  EXPECT_EQ(header.header.flashKind, 1);
  // The firmware bytes sit unchanged from offset 1024 on.
  EXPECT_EQ(Bytes(file.begin() + 1024, file.begin() + 1024 + static_cast<long>(firmware.size())), firmware);
  expectDelivered(download(app::IDC_FW_BROWSE, dir / "Q8_fwRe.hdr"), file);
  // A header conversion and download that succeed raise no message box.
  EXPECT_TRUE(services.boxes.texts().empty());
}

// The voice job after the voice data panel's Cancel: a panel opened again from the main panel
// shows it running; closing the main panel asks (No keeps everything), and after Yes the job
// stops after its current file, leaves no package and no encoded file, and the program closes.
TEST_F(PanelRoad, ClosingTheMainPanelWhileTheVoiceJobRunsAsksAndTheJobCleansUp) {
  std::vector<std::string> waves;
  for (int i = 0; i < 60; ++i) {
    waves.push_back(dir / ("prompt" + std::to_string(i) + ".wav"));
    // 60 files of 240000 samples at 8000 Hz, 30 s of sound each, so the job is still running when
    // Cancel is clicked.
    writeBytes(waves.back(), pcmWave(1, 8000, 240000));
  }
  throughPanel<voicegen::CSelWavFiles>(app::ID_VOICE_DATA_PANEL, [&](voicegen::CSelWavFiles& panel) {
    services.files.multiple.push_back(waves);
    click(panel, voicegen::IDC_SW_ADD_FILES);
    click(panel, voicegen::IDC_SW_OK);
    EXPECT_TRUE(pumpUntil([&] { return panel.m_progress->GetPos() > 0; })) << "the job runs";
    click(panel, voicegen::IDC_SW_CANCEL);
  });
  // Cancel only closed the panel; the job stays with the main panel.
  ASSERT_TRUE(main->toolJobs().voice()->running()) << "Cancel leaves the job running";
  throughPanel<voicegen::CSelWavFiles>(app::ID_VOICE_DATA_PANEL, [&](voicegen::CSelWavFiles& panel) {
    // The reopened panel started no job of its own; it shows the running one.
    EXPECT_FALSE(panel.startedJob());
    EXPECT_FALSE(panel.m_btnOk->isEnabled()) << "the reopened panel shows the running job";
    EXPECT_GT(panel.m_progress->GetPos(), 0);
    click(panel, voicegen::IDC_SW_CANCEL);
  });

  // With no scripted answer the question is not accepted, so the main panel stays open and the job
  // runs on.
  main->close();
  ASSERT_EQ(services.boxes.boxes.size(), 1u);
  EXPECT_NE(services.boxes.texts()[0].find("a voice conversion job"), std::string::npos) << services.boxes.texts()[0];
  EXPECT_EQ(services.boxes.boxes[0].kind, platform::kQuestionBox);
  EXPECT_TRUE(main->isVisible()) << "No keeps the program";
  EXPECT_TRUE(main->toolJobs().voice()->running());

  // Yes lets the close go ahead; the main panel hides only once the job has stopped after its
  // current file.
  services.boxes.answers = {platform::BoxAnswer::Yes};
  main->close();
  ASSERT_TRUE(pumpUntil([&] { return !main->isVisible(); }, 60000)) << "closes once the job has stopped";
  EXPECT_FALSE(main->toolJobs().voice()->running());
  // Exit code 0 marks a job that was stopped rather than one that completed.
  EXPECT_EQ(main->toolJobs().voice()->job().wait(), 0) << "stopped, not completed";
  EXPECT_FALSE(std::filesystem::exists(dir / "TAVO_DATA.HDR"));
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_NE(entry.path().extension(), ".enc") << entry.path();
  const auto* list = main->statusList();
  EXPECT_EQ(list->item(list->count() - 1)->text().toStdString(), "-> Closing: stopping a voice conversion job");
}

}  // namespace
}  // namespace vantor::panels_test
