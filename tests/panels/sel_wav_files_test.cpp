// The voice data panel: opening state (with the files of the last job started), adding files
// with the stereo and length tests, moving and deleting rows, the N bit toggles, the radios
// writing VoiceJobSettings, and OK running the voice job with the real codec library.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "format/download_header.h"
#include "platform/list_ctrl.h"
#include "platform/plain_radio_button.h"
#include "tests/panels/panels_fixture.h"
#include "voicegen/sel_wav_files.h"
#include "voicegen/sel_wav_job_link.h"
#include "widgets/gradient_progress_ctrl.h"

namespace vantor::panels_test {
namespace {

using namespace voicegen;

class VoicePanel : public ::testing::Test {
 protected:
  ~VoicePanel() override {
    if (panel) finishJob();
    panel.reset();
  }

  void open() {
    panel = std::make_unique<CSelWavFiles>(services.ui(), session());
    panel->Create();
  }
  platform::CListCtrl& list() { return *panel->m_listWave; }
  std::vector<std::string> column(int c) {
    std::vector<std::string> out;
    for (int r = 0; r < list().GetItemCount(); ++r) out.push_back(list().GetItemText(r, c));
    return out;
  }
  std::string wave(const std::string& name, int channels = 1, int rate = 8000, int samples = 800) {
    const std::string path = dir / name;
    writeBytes(path, pcmWave(channels, rate, samples));
    return path;
  }
  void add(const std::vector<std::string>& paths) {
    services.files.multiple.push_back(paths);
    click(IDC_SW_ADD_FILES);
  }
  void click(int id) { QTest::mouseClick(panel->GetDlgItem(id), Qt::LeftButton); }
  void select(const std::vector<int>& rows) {
    list().clearSelection();
    for (int r : rows) list().SetItemState(r, true, false);
  }
  void doubleClick(int row, int column) {
    list().scrollToTop();
    const QRect cell = list().visualRect(list().model()->index(row, column));
    QTest::mouseDClick(list().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  }
  void setText(int id, const QString& text) {
    auto* edit = panel->item<QLineEdit>(id);
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // Lets a started job run to its end (its messages are handled meanwhile).
  void finishJob() {
    EXPECT_TRUE(pumpUntil([this] { return !session()->running(); }, 60000)) << "the job ends";
    panel->job().wait();
    pump(20);
  }

  // What the main panel keeps across openings: the job and the record the panel fills.
  std::shared_ptr<VoiceJobSession> session() {
    if (!session_) session_ = std::make_shared<VoiceJobSession>(services.ui());
    return session_;
  }
  VoiceJobSettings& settings() { return session()->settings(); }

  Services services;
  TempDir dir;
  std::shared_ptr<VoiceJobSession> session_;
  std::unique_ptr<CSelWavFiles> panel;
};

TEST_F(VoicePanel, OpensWithItsDefaultsAndTheFilesOfTheLastJobStarted) {
  const std::string a = wave("Hello.wav", 1, 8000, 100);
  const std::string b = wave("two.wav", 1, 16000, 50);
  settings().Waves = {{a, 8000, 3}, {dir / "gone.wav", 8000, 3}, {b, 16000, 3}};
  settings().FlashNand = true;
  settings().PortUart = true;
  open();

  EXPECT_EQ(panel->windowTitle().toStdString(), "TAVO Data Generation");
  EXPECT_EQ(services.boxes.texts(), std::vector<std::string>{dir / "gone.wav : File could not be opened: No such file or directory."})
      << "a file that can no longer be read is left out with a message";
  EXPECT_EQ(column(kColName), (std::vector<std::string>{"Hello.WAV", "two.WAV"}));
  EXPECT_EQ(column(kColFreq), (std::vector<std::string>{"8000", "16000"}));
  EXPECT_EQ(column(kColNbit), (std::vector<std::string>{"4", "4"})) << "back at 4 bits";
  EXPECT_EQ(column(kColSize), (std::vector<std::string>{"244", "144"}));
  EXPECT_EQ(column(kColDir), (std::vector<std::string>{a, b}));

  const char* headings[] = {"Name", "Freq", "N bit Comp", "Size", "Dir"};
  const int widths[] = {200, 50, 70, 70, 300};
  ASSERT_EQ(list().GetColumnCount(), 5);
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(list().headerItem()->text(c).toStdString(), headings[c]);
    EXPECT_EQ(list().columnWidth(c), widths[c]);
  }
  EXPECT_TRUE(list().header()->sectionsMovable());
  EXPECT_EQ(list().selectionMode(), QAbstractItemView::ExtendedSelection);

  EXPECT_EQ(panel->item<QLineEdit>(IDC_SW_ADDRESS)->text().toStdString(), "0");
  EXPECT_EQ(panel->item<QLineEdit>(IDC_SW_OUTPUT)->text().toStdString(), "TAVO_DATA.HDR");
  EXPECT_TRUE(panel->item<QCheckBox>(IDC_SW_TEMP_CLEAN)->isChecked());
  EXPECT_FALSE(panel->item<QCheckBox>(IDC_SW_FREQ_NBIT_SAVE)->isChecked());
  EXPECT_FALSE(panel->m_btnNbitChange->isEnabled());
  EXPECT_TRUE(panel->m_btnSerial->isChecked());
  EXPECT_FALSE(panel->m_btnNand->isChecked());
  EXPECT_TRUE(panel->m_btnUsb->isChecked());
  EXPECT_FALSE(panel->m_btnUart->isChecked());
  EXPECT_FALSE(settings().FlashNand);
  EXPECT_FALSE(settings().PortUart);
  int lower = -1, upper = -1;
  panel->m_progress->GetRange(lower, upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 100);
  EXPECT_EQ(panel->m_progress->GetPos(), 0);
  EXPECT_EQ(panel->m_progress->m_clrStart, platform::rgb(0, 128, 128));
  EXPECT_EQ(panel->m_progress->m_clrEnd, platform::rgb(0, 0, 128));
  EXPECT_EQ(panel->m_progress->m_clrText, platform::rgb(0, 128, 0));
  EXPECT_TRUE(panel->m_progress->m_bShowPercent);

  EXPECT_EQ(test::layoutFaults(*panel->GetDlgItem(IDC_SW_OK)->parentWidget()), std::vector<std::string>{});
}

// Stereo, 24-bit and too short files are refused and the adding goes on; a file that cannot be
// opened or read ends the adding without a row for it.
TEST_F(VoicePanel, AddFilesRefusesWhatTheCodecDoesNotTakeAndStopsAtAnUnreadableOne) {
  open();
  const std::string mono = wave("mono.wav");
  const std::string stereo = wave("Stereo.wav", 2);
  const std::string deep = dir / "deep.wav";
  Bytes deepBytes = pcmWave(1, 8000, 30);
  deepBytes[34] = 24;  // bits per sample
  writeBytes(deep, deepBytes);
  const std::string shortFile = dir / "tiny.wav";
  writeBytes(shortFile, Bytes(23, 'R'));
  const std::string noFormat = dir / "nofmt.wav";
  Bytes riffOnly = pcmWave(1, 8000, 10);
  riffOnly[12] = 'x';  // no "fmt " chunk any more
  writeBytes(noFormat, riffOnly);
  const std::string after = wave("after.wav");

  add({mono, stereo, deep, shortFile, mono, noFormat, after});
  EXPECT_EQ(column(kColDir), (std::vector<std::string>{mono, mono})) << "the same file twice: two rows";
  const auto texts = services.boxes.texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "Stereo.WAV : Stereo File is not supported.\nUse mono wave file.");
  EXPECT_EQ(texts[1], "deep.WAV : 24 bits per sample are not supported.\nUse a mono PCM wave file of 8 or 16 bits per sample.");
  EXPECT_EQ(texts[2], "tiny.WAV : File is too short for a wave file (less than 24 bytes).");  // no mono advice
  EXPECT_EQ(texts[3], noFormat + " : The file has no complete \"fmt \" chunk.\nNo sampling rate could be read from the file.");
  EXPECT_EQ(services.files.titles, std::vector<std::string>{"Select Wave Files"});
  EXPECT_EQ(services.files.filters, std::vector<std::string>{"Wav(*.wav) |*.wav| All File(*.*) |*.*||"});

  add({dir / "missing.wav", after});
  EXPECT_EQ(list().GetItemCount(), 2) << "no row for the missing file, and the adding ended";
  EXPECT_EQ(services.boxes.texts().back(), dir / "missing.wav : File could not be opened: No such file or directory.");

  services.files.multiple.push_back(std::nullopt);  // cancelled
  click(IDC_SW_ADD_FILES);
  EXPECT_EQ(list().GetItemCount(), 2);
}

TEST_F(VoicePanel, MoveUpAndDownFollowTheStopRules) {
  struct Case {
    std::vector<int> selected;
    int button;
    std::vector<std::string> order;
    std::vector<int> selectedAfter;
  };
  const Case cases[] = {
      {{0, 2}, IDC_SW_MOVE_UP, {"A", "B", "C", "D", "E"}, {0, 2}},    // touches the top: nothing
      {{1, 3}, IDC_SW_MOVE_DOWN, {"A", "C", "B", "E", "D"}, {2, 4}},  // the gap stays
      {{1, 2}, IDC_SW_MOVE_UP, {"B", "C", "A", "D", "E"}, {0, 1}},    // adjacent rows together
      {{3, 4}, IDC_SW_MOVE_DOWN, {"A", "B", "C", "D", "E"}, {3, 4}},  // touches the bottom
      {{}, IDC_SW_MOVE_UP, {"A", "B", "C", "D", "E"}, {}},
  };
  open();
  std::vector<std::string> paths;
  for (const char* name : {"A", "B", "C", "D", "E"}) paths.push_back(wave(std::string(name) + ".wav"));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.selected));
    list().DeleteAllItems();
    add(paths);
    select(c.selected);
    click(c.button);
    std::vector<std::string> order;
    for (const std::string& path : column(kColDir)) order.push_back(std::filesystem::path(path).stem().string());
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(list().GetSelectedRows(), c.selectedAfter);
    // Every column moved with its row.
    for (int r = 0; r < list().GetItemCount(); ++r) {
      EXPECT_EQ(list().GetItemText(r, kColName), order[static_cast<std::size_t>(r)] + ".WAV");
    }
  }
}

TEST_F(VoicePanel, DeleteRemovesTheSelectedRowsAndNothingWithoutSelection) {
  open();
  add({wave("a.wav"), wave("b.wav"), wave("c.wav"), wave("d.wav")});
  list().clearSelection();
  click(IDC_SW_DELETE);
  EXPECT_EQ(list().GetItemCount(), 4);
  select({1, 3});
  click(IDC_SW_DELETE);
  EXPECT_EQ(column(kColName), (std::vector<std::string>{"a.WAV", "c.WAV"}));
}

TEST_F(VoicePanel, NbitTogglesOnlyWithFreqNbitSaveTicked) {
  open();
  add({wave("a.wav"), wave("b.wav"), wave("c.wav")});
  select({0, 2});
  click(IDC_SW_NBIT_CHANGE);  // disabled
  doubleClick(1, kColNbit);
  EXPECT_EQ(column(kColNbit), (std::vector<std::string>{"4", "4", "4"}));

  click(IDC_SW_FREQ_NBIT_SAVE);
  EXPECT_TRUE(panel->m_btnNbitChange->isEnabled());
  select({0, 2});
  click(IDC_SW_NBIT_CHANGE);
  EXPECT_EQ(column(kColNbit), (std::vector<std::string>{"3", "4", "3"}));
  click(IDC_SW_NBIT_CHANGE);
  EXPECT_EQ(column(kColNbit), (std::vector<std::string>{"4", "4", "4"}));
  doubleClick(1, kColNbit);
  EXPECT_EQ(column(kColNbit), (std::vector<std::string>{"4", "3", "4"}));
  doubleClick(1, kColFreq);  // another column: nothing
  EXPECT_EQ(column(kColNbit), (std::vector<std::string>{"4", "3", "4"}));
  list().clearSelection();
  click(IDC_SW_NBIT_CHANGE);  // no selection: nothing
  EXPECT_EQ(column(kColNbit), (std::vector<std::string>{"4", "3", "4"}));

  click(IDC_SW_FREQ_NBIT_SAVE);
  EXPECT_FALSE(panel->m_btnNbitChange->isEnabled());
  doubleClick(1, kColNbit);
  EXPECT_EQ(column(kColNbit), (std::vector<std::string>{"4", "3", "4"}));
}

TEST_F(VoicePanel, RadiosWriteTheJobSettingsAtOnce) {
  open();
  click(IDC_SW_NAND);
  EXPECT_TRUE(settings().FlashNand);
  EXPECT_TRUE(panel->m_btnNand->isChecked());
  EXPECT_FALSE(panel->m_btnSerial->isChecked());
  click(IDC_SW_NAND);  // plain radio: stays checked
  EXPECT_TRUE(panel->m_btnNand->isChecked());
  click(IDC_SW_UART);
  EXPECT_TRUE(settings().PortUart);
  EXPECT_FALSE(panel->m_btnUsb->isChecked());
  click(IDC_SW_SERIAL);
  click(IDC_SW_USB);
  EXPECT_FALSE(settings().FlashNand);
  EXPECT_FALSE(settings().PortUart);
  EXPECT_FALSE(panel->m_btnNand->isChecked());
  EXPECT_FALSE(panel->m_btnUart->isChecked());
}

TEST_F(VoicePanel, AddressEditShowsTypedLettersInUpperCase) {
  open();
  setText(IDC_SW_ADDRESS, "1a0bc");
  EXPECT_EQ(panel->item<QLineEdit>(IDC_SW_ADDRESS)->text().toStdString(), "1A0BC");
}

TEST_F(VoicePanel, OkWithAnEmptyListShowsNoWavFilesAndKeepsOkEnabled) {
  open();
  click(IDC_SW_OK);
  finishJob();
  EXPECT_EQ(services.boxes.texts(), std::vector<std::string>{"No Wav Files"});
  EXPECT_TRUE(panel->m_btnOk->isEnabled());
  EXPECT_TRUE(panel->isVisible());
}

// OK runs the job with the real codec library: the address text is read as hexadecimal with or
// without "0x", the end message names the output as typed, and the panel closes.
TEST_F(VoicePanel, JobEndsWithTheMessageNamingTheOutputAsTypedAndThePanelCloses) {
  for (const char* address : {"1000", "0x1000"}) {
    SCOPED_TRACE(address);
    services.boxes.boxes.clear();
    settings() = VoiceJobSettings{};
    open();
    const std::string a = wave("one.wav", 1, 8000, 4000);
    const std::string b = wave("two.wav", 1, 8000, 2000);
    add({a, b});
    setText(IDC_SW_ADDRESS, address);
    setText(IDC_SW_OUTPUT, "Vo_Test.hdr");
    click(IDC_SW_OK);
    ASSERT_TRUE(pumpUntil([&] { return !panel->isVisible(); }, 60000)) << "the panel closes itself";
    EXPECT_EQ(panel->result(), QDialog::Accepted);
    // The output as typed, then where the files went (the folder of the last WAV file).
    EXPECT_EQ(services.boxes.texts(),
              std::vector<std::string>{"Finish up converting!!\n\n 2 file(s) has been converted to \"Vo_Test.hdr\"" +
                                       std::string("\n\nPackage: ") + (dir / "Vo_Test.hdr") +
                                       "\nC source table: " + (dir / "Vo_Test.h")});
    EXPECT_EQ(panel->m_progress->GetPos(), 100);
    finishJob();

    const Bytes package = readBytes(dir / "Vo_Test.hdr");
    const auto header = format::parseHeader(package.data(), package.size());
    ASSERT_EQ(header.status, format::ParseStatus::Ok);
    EXPECT_EQ(header.header.startAddress, 0x1000u);
    EXPECT_EQ(header.header.flashKind, 2);
    EXPECT_EQ(settings().Waves, (std::vector<WaveRow>{{a, 8000, 4}, {b, 8000, 4}})) << "kept for the next opening";
    EXPECT_EQ(settings().OutputName, "Vo_Test.hdr");
    EXPECT_FALSE(std::filesystem::exists(dir / "one.enc")) << "Temp file clean";
    panel.reset();
  }
}

// The job is started from the rows as they were listed, whatever their texts show: a file name
// that is no UTF-8 text keeps its bytes, and each row's rate and bits move with it.
TEST_F(VoicePanel, TheJobTakesEachRowAsListedNotAsItsTextsShowIt) {
  open();
  const std::string odd = wave("odd\xff.wav", 1, 16000, 2000);
  const std::string plain = wave("plain.wav", 1, 8000, 2000);
  add({odd, plain});
  ASSERT_EQ(list().GetItemCount(), 2);
  click(IDC_SW_FREQ_NBIT_SAVE);
  select({0});
  click(IDC_SW_NBIT_CHANGE);  // the odd file at 3 bits
  click(IDC_SW_MOVE_DOWN);    // and below the plain one
  ASSERT_EQ(column(kColNbit), (std::vector<std::string>{"4", "3"}));
  click(IDC_SW_OK);
  finishJob();
  EXPECT_EQ(settings().Waves, (std::vector<WaveRow>{{plain, 8000, 4}, {odd, 16000, 3}}));
  EXPECT_TRUE(std::filesystem::exists(dir / "TAVO_DATA.HDR")) << ::testing::PrintToString(services.boxes.texts());
  EXPECT_TRUE(pumpUntil([&] { return !panel->isVisible(); })) << "a complete job closes the panel";
}

// Cancel while the job runs: the job goes on to its end, its notifications are lost.
TEST_F(VoicePanel, ClosingThePanelWhileItsJobRunsLeavesTheJobToFinish) {
  open();
  std::vector<std::string> paths;
  for (int i = 0; i < 6; ++i) paths.push_back(wave("w" + std::to_string(i) + ".wav", 1, 8000, 40000));
  add(paths);
  click(IDC_SW_OK);
  click(IDC_SW_CANCEL);
  EXPECT_EQ(panel->result(), QDialog::Rejected);
  panel->job().wait();  // the job shows no box, so it never waits for this thread
  panel.reset();
  pump(50);  // notifications posted to the closed panel are dropped
  EXPECT_TRUE(std::filesystem::exists(dir / "TAVO_DATA.HDR"));
  EXPECT_TRUE(services.boxes.texts().empty());
}

// A job belongs to the opening that started it: Cancel leaves it running, an opening made
// meanwhile shows it (progress, OK disabled), and its end shows the end message there without
// closing that panel, which it did not start.
TEST_F(VoicePanel, AReopenedPanelShowsTheRunningJobAndItsEndDoesNotCloseIt) {
  auto session = std::make_shared<VoiceJobSession>(services.ui());
  panel = std::make_unique<CSelWavFiles>(services.ui(), session);
  panel->Create();
  std::vector<std::string> paths;
  for (int i = 0; i < 24; ++i) paths.push_back(wave("long" + std::to_string(i) + ".wav", 1, 8000, 240000));
  add(paths);
  click(IDC_SW_OK);
  EXPECT_TRUE(panel->startedJob());
  ASSERT_TRUE(pumpUntil([&] { return panel->m_progress->GetPos() > 0; })) << "the job reports progress";
  click(IDC_SW_CANCEL);
  panel.reset();
  ASSERT_TRUE(session->running()) << "Cancel leaves the job running";

  panel = std::make_unique<CSelWavFiles>(services.ui(), session);
  panel->Create();
  EXPECT_FALSE(panel->startedJob());
  EXPECT_FALSE(panel->m_btnOk->isEnabled()) << "the running job keeps OK disabled";
  EXPECT_GT(panel->m_progress->GetPos(), 0) << "shows where the job stands";
  EXPECT_EQ(column(kColDir), paths) << "the files of the running job";
  click(IDC_SW_OK);
  EXPECT_TRUE(services.boxes.texts().empty()) << "a disabled OK starts nothing";

  ASSERT_TRUE(pumpUntil([&] { return !session->running(); }, 120000));
  ASSERT_TRUE(pumpUntil([&] { return !services.boxes.texts().empty(); }, 5000));
  pump(50);
  ASSERT_EQ(services.boxes.texts().size(), 1u);
  EXPECT_EQ(services.boxes.texts()[0].rfind("Finish up converting!!\n\n 24 file(s) has been converted to \"TAVO_DATA.HDR\"", 0), 0u)
      << services.boxes.texts()[0];
  EXPECT_TRUE(panel->isVisible()) << "the job's end does not close a panel it did not start";
  EXPECT_EQ(panel->m_progress->GetPos(), 100);
  EXPECT_TRUE(panel->m_btnOk->isEnabled());
  EXPECT_TRUE(std::filesystem::exists(dir / "TAVO_DATA.HDR"));
}

// A job asked to stop ends after the file it encodes, makes no package and leaves none of its
// encoded files, whatever "Temp file clean" says; its boxes from then on go to standard error.
TEST_F(VoicePanel, AStoppedJobLeavesNoPackageAndNoEncodedFiles) {
  for (int clean : {1, 0}) {
    SCOPED_TRACE(clean);
    auto session = std::make_shared<VoiceJobSession>(services.ui());
    panel = std::make_unique<CSelWavFiles>(services.ui(), session);
    panel->Create();
    std::vector<std::string> paths;
    for (int i = 0; i < 24; ++i) paths.push_back(wave("s" + std::to_string(i) + ".wav", 1, 8000, 240000));
    add(paths);
    if (!clean) click(IDC_SW_TEMP_CLEAN);
    click(IDC_SW_OK);
    ASSERT_TRUE(pumpUntil([&] { return panel->m_progress->GetPos() > 0; }));
    session->requestStop();
    EXPECT_EQ(session->job().wait(), 0);
    pump(50);
    EXPECT_FALSE(std::filesystem::exists(dir / "TAVO_DATA.HDR"));
    EXPECT_FALSE(std::filesystem::exists(dir / "TAVO_DATA.h"));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      EXPECT_NE(entry.path().extension(), ".enc") << entry.path();
    EXPECT_TRUE(services.boxes.texts().empty());
    EXPECT_TRUE(panel->isVisible());
    panel.reset();
  }
}

}  // namespace
}  // namespace vantor::panels_test

