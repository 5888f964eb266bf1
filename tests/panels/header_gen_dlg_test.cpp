// The Header Generation panel: its opening state, the option table, File Open, and Convert
// driving the conversion with each report line appended.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <fstream>

#include "format/download_header.h"
#include "headergen/header_gen_dlg.h"
#include "headergen/header_gen_dlg_widgets.h"
#include "platform/plain_radio_button.h"
#include "tests/panels/panels_fixture.h"

namespace vantor::panels_test {
namespace {

using headergen::CHeaderGenDlg;
using headergen::Option;
using namespace headergen;

constexpr const char* kOpeningLine = " >> IHX 2 BIN Conversion\t[Enable] With Offset 0x1000\r\n";
constexpr int kOptionIds[] = {IDC_HG_OPTION_C, IDC_HG_OPTION_I, IDC_HG_OPTION_N, IDC_HG_OPTION_S,
                              IDC_HG_OPTION_M};

class HeaderGenPanel : public ::testing::Test {
 protected:
  HeaderGenPanel() : panel(services.ui()) { panel.Create(); }

  std::string address() const { return panel.item<QLineEdit>(IDC_HG_ADDRESS)->text().toStdString(); }
  std::string step3() const { return panel.item<QGroupBox>(IDC_HG_STEP3)->title().toStdString(); }
  std::string report() const { return panel.item<ReportEdit>(IDC_HG_REPORT)->text(); }
  bool checked(int id) const { return panel.radio(id)->isChecked(); }
  bool enabled(int id) const { return panel.IsDlgItemEnabled(id); }
  void click(int id) { QTest::mouseClick(panel.GetDlgItem(id), Qt::LeftButton); }
  // Clicks Convert and runs the event loop until the conversion's end has been handled.
  void convert() {
    click(IDC_HG_CONVERT);
    ASSERT_TRUE(pumpUntil([&] { return !panel.converting(); })) << "the conversion did not end";
  }
  void typeIntoAddress(const QString& text) {
    auto* edit = panel.item<QLineEdit>(IDC_HG_ADDRESS);
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // The operator types into the report window, at its end.
  void typeIntoReport(const QString& text) {
    auto* edit = panel.item<QPlainTextEdit>(IDC_HG_REPORT);
    edit->moveCursor(QTextCursor::End);
    edit->insertPlainText(text);
  }
  bool reportAtEnd() const {
    const QScrollBar* bar = panel.item<QPlainTextEdit>(IDC_HG_REPORT)->verticalScrollBar();
    return bar->value() == bar->maximum();
  }

  Services services;
  CHeaderGenDlg panel;
  TempDir dir;
};

TEST_F(HeaderGenPanel, OpensWithOptionCOffset0x1000SerialAndUsb) {
  EXPECT_EQ(panel.windowTitle().toStdString(), "Header Generation");
  EXPECT_EQ(report(), kOpeningLine);
  EXPECT_EQ(address(), "0x1000");
  EXPECT_TRUE(enabled(IDC_HG_ADDRESS));
  EXPECT_EQ(step3(), "Step 3. Offset");
  EXPECT_EQ(panel.item<QLabel>(IDC_HG_INPUT_PATH)->text().toStdString(), "");
  for (int id : kOptionIds) EXPECT_EQ(checked(id), id == IDC_HG_OPTION_C) << id;
  EXPECT_TRUE(checked(IDC_HG_SERIAL));
  EXPECT_FALSE(checked(IDC_HG_NAND));
  EXPECT_TRUE(checked(IDC_HG_USB));
  EXPECT_FALSE(checked(IDC_HG_UART));
  EXPECT_FALSE(enabled(IDC_HG_SERIAL));
  EXPECT_FALSE(enabled(IDC_HG_NAND));
  EXPECT_EQ(panel.m_option, Option::C);
  EXPECT_TRUE(panel.m_bConvert);
  EXPECT_EQ(panel.m_nShownOffset, 0x1000u);

  // Every control shows whole, inside the panel, over no other.
  EXPECT_EQ(test::layoutFaults(*panel.GetDlgItem(IDC_HG_END)->parentWidget()), std::vector<std::string>{});
}

// Each option after the operator typed an address and a note into the report: the typed
// address is replaced by the option's default, the note stays in the report.
TEST_F(HeaderGenPanel, OptionTableReplacesTypedAddressAndKeepsTypedReport) {
  struct Row {
    int id;
    Option option;
    const char* address;
    bool addressEnabled;
    bool flashEnabled;
    const char* step3;
    const char* line;
    bool convert;
    unsigned shown;
  };
  const Row rows[] = {
      {IDC_HG_OPTION_I, Option::I, "0x0", false, false, "Step 3. Download Address",
       " >> IHX 2 BIN Conversion\t[Enable] Without Offset\r\n", true, 0},
      {IDC_HG_OPTION_N, Option::N, "0x0", true, false, "Step 3. Download Address",
       " >> IHX 2 BIN Conversion\t[Disable]\r\n", false, 0},
      {IDC_HG_OPTION_S, Option::S, "0x0", true, true, "Step 3. Download Address",
       " >> IHX 2 BIN Conversion\t[Disable]\r\n", false, 0},
      {IDC_HG_OPTION_M, Option::M, "0x1000", true, false, "Step 3. Offset",
       " >> IHX 2 BIN Conversion\t[Disable] With Offset 0x1000\r\n", false, 0x1000},
      {IDC_HG_OPTION_C, Option::C, "0x1000", true, false, "Step 3. Offset", kOpeningLine, true, 0x1000},
  };
  std::string expected = kOpeningLine;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    if (row.addressEnabled || row.id == IDC_HG_OPTION_I) {
      panel.EnableDlgItem(IDC_HG_ADDRESS, true);
      typeIntoAddress("0x2000");
    }
    typeIntoReport("note\n");
    expected += "note\r\n";
    click(row.id);
    expected += row.line;
    EXPECT_EQ(report(), expected);
    EXPECT_TRUE(reportAtEnd());
    EXPECT_EQ(address(), row.address);
    EXPECT_EQ(enabled(IDC_HG_ADDRESS), row.addressEnabled);
    EXPECT_EQ(enabled(IDC_HG_SERIAL), row.flashEnabled);
    EXPECT_EQ(enabled(IDC_HG_NAND), row.flashEnabled);
    EXPECT_EQ(step3(), row.step3);
    EXPECT_EQ(panel.m_option, row.option);
    EXPECT_EQ(panel.m_bConvert, row.convert);
    EXPECT_EQ(panel.m_nShownOffset, row.shown);
    for (int id : kOptionIds) EXPECT_EQ(checked(id), id == row.id) << id;
  }
}

TEST_F(HeaderGenPanel, FlashAndPortRadiosAreSetByThePanelAndSurviveOptionChanges) {
  click(IDC_HG_OPTION_S);
  click(IDC_HG_NAND);
  click(IDC_HG_UART);
  EXPECT_TRUE(checked(IDC_HG_NAND));
  EXPECT_FALSE(checked(IDC_HG_SERIAL));
  EXPECT_TRUE(checked(IDC_HG_UART));
  EXPECT_FALSE(checked(IDC_HG_USB));
  click(IDC_HG_UART);  // a plain radio button: clicking it again changes nothing
  EXPECT_TRUE(checked(IDC_HG_UART));
  const std::string before = report();
  click(IDC_HG_OPTION_C);
  EXPECT_FALSE(enabled(IDC_HG_NAND));
  EXPECT_TRUE(checked(IDC_HG_NAND)) << "the check states persist";
  EXPECT_TRUE(checked(IDC_HG_UART));
  click(IDC_HG_USB);
  EXPECT_EQ(report(), before + kOpeningLine) << "flash and port selection add no report line";
}

TEST_F(HeaderGenPanel, FileOpenCancelledChangesNothingConfirmedShowsThePath) {
  services.files.single.push_back(std::nullopt);
  click(IDC_HG_FILE_OPEN);
  EXPECT_EQ(report(), kOpeningLine);
  EXPECT_EQ(panel.m_strInputPath, "");
  ASSERT_EQ(services.files.filters.size(), 1u);
  EXPECT_EQ(services.files.filters[0], "All File(*.*) |*.*||");

  const std::string path = dir / "fw.hex";
  services.files.single.push_back(path);
  click(IDC_HG_FILE_OPEN);
  EXPECT_EQ(panel.item<QLabel>(IDC_HG_INPUT_PATH)->text().toStdString(), path);
  EXPECT_EQ(report(), std::string(kOpeningLine) + path + " Selected ...\r\n");
}

TEST_F(HeaderGenPanel, ConvertWithoutFileReportsCannotOpen) {
  typeIntoReport("typed\n");
  convert();
  EXPECT_EQ(report(), std::string(kOpeningLine) + "typed\r\n >> Cannot open file!\r\n");
  EXPECT_TRUE(reportAtEnd());
  EXPECT_TRUE(panel.isVisible());
}

TEST_F(HeaderGenPanel, ConvertHexWithOffsetWritesTheDownloadFileAndReportsEachLine) {
  Bytes image(0x1400);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const std::string hex = dir / "fw.hex";
  std::ofstream(hex, std::ios::binary) << intelHex(image, 0);
  services.files.single.push_back(hex);
  click(IDC_HG_FILE_OPEN);
  // The conversion runs beside the panel: the click returns before its end, with the steps
  // locked until then, and opened again afterwards as the option allows.
  click(IDC_HG_CONVERT);
  EXPECT_TRUE(panel.converting());
  for (int id : {IDC_HG_FILE_OPEN, IDC_HG_OPTION_N, IDC_HG_ADDRESS, IDC_HG_CONVERT, IDC_HG_UART})
    EXPECT_FALSE(enabled(id)) << id;
  ASSERT_TRUE(pumpUntil([&] { return !panel.converting(); }));
  for (int id : {IDC_HG_FILE_OPEN, IDC_HG_OPTION_N, IDC_HG_ADDRESS, IDC_HG_CONVERT, IDC_HG_UART})
    EXPECT_TRUE(enabled(id)) << id;
  EXPECT_FALSE(enabled(IDC_HG_NAND)) << "as option -C has it";

  const std::string r = report();
  EXPECT_NE(r.find(" >> Checking Parameters :\r\n >> Convert flag\t\t\t[-C]\r\n"), std::string::npos) << r;
  EXPECT_NE(r.find(" >> Target/Offset Address\t\t[0x1000]\r\n"), std::string::npos);
  EXPECT_EQ(r.substr(r.size() - 30), " >> All Process is Done !!!!\r\n");
  EXPECT_TRUE(reportAtEnd());

  const Bytes file = readBytes(dir / "fw.hdr");
  ASSERT_EQ(file.size(), 1024u + 0x800u);  // image 0x1800 bytes (top 0x1400 + 1024), from 0x1000
  const auto header = format::parseHeader(file.data(), file.size());
  ASSERT_EQ(header.status, format::ParseStatus::Ok);
  EXPECT_EQ(header.header.startAddress, 0x1000u);
  EXPECT_EQ(header.header.port, 1) << "USB";
  EXPECT_EQ(header.header.flashKind, 1);
  EXPECT_EQ(Bytes(file.begin() + 1024, file.begin() + 1024 + 0x400), Bytes(image.begin() + 0x1000, image.end()));
  panel.item<QPlainTextEdit>(IDC_HG_REPORT)->verticalScrollBar()->setValue(0);
  saveScreenshot(panel, "header_gen_panel_after_convert");
}

// The port and flash selection reach the conversion; -S takes a binary file unchanged.
TEST_F(HeaderGenPanel, ConvertSWithNandAndUartUsesTheSelections) {
  const Bytes data(3000, 0x5A);
  writeBytes(dir / "db.img", data);
  services.files.single.push_back(dir / "db.img");
  click(IDC_HG_FILE_OPEN);
  click(IDC_HG_OPTION_S);
  click(IDC_HG_NAND);
  click(IDC_HG_UART);
  typeIntoAddress("0x40");
  convert();
  const Bytes file = readBytes(dir / "db.hdr");
  const auto header = format::parseHeader(file.data(), file.size());
  ASSERT_EQ(header.status, format::ParseStatus::Ok) << report();
  EXPECT_EQ(header.header.flashKind, 3) << "NAND";
  EXPECT_EQ(header.header.port, 0) << "UART";
  EXPECT_EQ(header.header.startAddress, 0x40u);
}

// A typo in the address never aims the download elsewhere: no digit after "0x", characters after
// the digits and a ninth digit are each refused with a message box naming the text, and nothing
// is written; a good address is then taken.
TEST_F(HeaderGenPanel, AMalformedAddressIsRefusedWithAMessageAndNothingWritten) {
  writeBytes(dir / "fw.raw", Bytes(100, 0x33));
  services.files.single.push_back(dir / "fw.raw");
  click(IDC_HG_FILE_OPEN);
  click(IDC_HG_OPTION_N);
  const struct {
    const char* typed;
    const char* problem;
  } typos[] = {{"0x", "has no hexadecimal digit after \"0x\""},
               {"0xZZ", "has no hexadecimal digit after \"0x\""},
               {"0x10O0", "has \"O0\" after its hexadecimal digits"},
               {"0x100000000", "has more than eight hexadecimal digits"}};
  for (const auto& typo : typos) {
    SCOPED_TRACE(typo.typed);
    const std::string before = report();
    const std::size_t boxes = services.boxes.boxes.size();
    typeIntoAddress(typo.typed);
    click(IDC_HG_CONVERT);
    EXPECT_FALSE(panel.converting());
    ASSERT_EQ(services.boxes.boxes.size(), boxes + 1);
    EXPECT_EQ(services.boxes.boxes.back().text, std::string("The address \"") + typo.typed + "\" " + typo.problem +
                                                    ".\nType the address again; nothing has been converted.");
    EXPECT_EQ(report(), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "fw.hdr"));
  }

  typeIntoAddress("0x10");
  convert();
  const Bytes file = readBytes(dir / "fw.hdr");
  const auto header = format::parseHeader(file.data(), file.size());
  ASSERT_EQ(header.status, format::ParseStatus::Ok);
  EXPECT_EQ(header.header.startAddress, 0x10u);
}

// An image file that holds other data (a toolchain's own app.bin) is replaced only when the
// operator answers Yes to the panel's question; No keeps it and says so in the report.
TEST_F(HeaderGenPanel, AsksBeforeReplacingAnImageFileWithOtherData) {
  const std::string hex = dir / "app.hex";
  std::ofstream(hex, std::ios::binary) << intelHex(Bytes(64, 7), 0x1000);
  const Bytes toolchain(4000, 0x42);
  writeBytes(dir / "app.bin", toolchain);
  services.files.single.push_back(hex);
  click(IDC_HG_FILE_OPEN);

  services.boxes.yesNoAnswer = platform::BoxAnswer::No;
  convert();
  ASSERT_EQ(services.boxes.boxes.size(), 1u);
  EXPECT_EQ(services.boxes.boxes[0].text,
            "The image file\n" + (dir / "app.bin") + "\nalready exists and holds other data.\n\nReplace it?");
  EXPECT_EQ(services.boxes.boxes[0].kind.buttons, platform::BoxButtons::YesNo);
  std::string r = report();
  const std::string kept = " >> Image file exists with other data, not replaced [" + (dir / "app.bin") + "] ..Exit.\r\n";
  ASSERT_GE(r.size(), kept.size());
  EXPECT_EQ(r.substr(r.size() - kept.size()), kept);
  EXPECT_EQ(readBytes(dir / "app.bin"), toolchain);
  EXPECT_FALSE(std::filesystem::exists(dir / "app.hdr"));

  services.boxes.yesNoAnswer = platform::BoxAnswer::Yes;
  convert();
  EXPECT_EQ(services.boxes.boxes.size(), 2u);
  r = report();
  EXPECT_NE(r.find(" >> Image file replaced, it held other data [" + (dir / "app.bin") + "]\r\n"), std::string::npos);
  EXPECT_EQ(r.substr(r.size() - 30), " >> All Process is Done !!!!\r\n");
  EXPECT_EQ(readBytes(dir / "app.bin").size(), 0x1400u);
  EXPECT_TRUE(std::filesystem::exists(dir / "app.hdr"));
}

// Closing the panel while its conversion runs (here: while the image question is open, the
// worker waiting for the answer) stops the conversion; the panel closes once it has ended, and
// no download file is left.
TEST_F(HeaderGenPanel, ClosingDuringAConversionStopsItAndClosesWhenItHasEnded) {
  const std::string hex = dir / "app.hex";
  std::ofstream(hex, std::ios::binary) << intelHex(Bytes(64, 7), 0x1000);
  writeBytes(dir / "app.bin", Bytes(4000, 0x42));
  services.files.single.push_back(hex);
  click(IDC_HG_FILE_OPEN);
  bool closedWhileAsked = true;
  services.boxes.yesNoAnswer = platform::BoxAnswer::Yes;
  services.boxes.onShow = [&](const RecordedBox&) {
    panel.close();
    closedWhileAsked = !panel.isVisible();
  };
  click(IDC_HG_CONVERT);
  ASSERT_TRUE(pumpUntil([&] { return !panel.isVisible(); })) << report();
  EXPECT_FALSE(closedWhileAsked) << "the panel stayed open until the conversion ended";
  EXPECT_FALSE(panel.converting());
  EXPECT_EQ(panel.result(), QDialog::Rejected);
  const std::string stopped = " >> Conversion stopped; the download file was not written ..Exit.\r\n";
  const std::string r = report();
  ASSERT_GE(r.size(), stopped.size());
  EXPECT_EQ(r.substr(r.size() - stopped.size()), stopped);
  EXPECT_FALSE(std::filesystem::exists(dir / "app.hdr"));
}

// A source that cannot be opened ends the conversion with its line in the report; the panel
// stays open (the program does not end).
TEST_F(HeaderGenPanel, SourceThatCannotBeOpenedIsReportedAndThePanelStays) {
  std::filesystem::create_directory(dir / "folder.bin");
  services.files.single.push_back(dir / "folder.bin");
  click(IDC_HG_FILE_OPEN);
  click(IDC_HG_OPTION_N);
  convert();
  const std::string r = report();
  const std::string failure = "Error opening input file.\n >> " + dir / "folder.bin" + ": it is a folder\r\n";
  ASSERT_GE(r.size(), failure.size()) << r;
  EXPECT_EQ(r.substr(r.size() - failure.size()), failure) << r;
  EXPECT_TRUE(panel.isVisible());
  click(IDC_HG_END);
  EXPECT_FALSE(panel.isVisible());
  EXPECT_EQ(panel.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace vantor::panels_test

namespace vantor::panels_test {
namespace {

// The id of the control that has the panel's focus (0 when none of the panel's controls).
int focusedId(const CHeaderGenDlg& panel) {
  for (int id : {IDC_HG_FILE_OPEN, IDC_HG_OPTION_C, IDC_HG_OPTION_I, IDC_HG_OPTION_N, IDC_HG_OPTION_S,
                 IDC_HG_OPTION_M, IDC_HG_ADDRESS, IDC_HG_CONVERT, IDC_HG_REPORT, IDC_HG_SERIAL,
                 IDC_HG_NAND, IDC_HG_USB, IDC_HG_UART, IDC_HG_END})
    if (panel.focusWidget() == panel.GetDlgItem(id)) return id;
  return 0;
}

std::vector<int> tabRound(CHeaderGenDlg& panel, int presses) {
  std::vector<int> seen;
  for (int i = 0; i < presses; ++i) {
    QTest::keyClick(panel.focusWidget(), Qt::Key_Tab);
    seen.push_back(focusedId(panel));
  }
  return seen;
}

// Opening focus, Tab through the control table (the report passes Tab on, disabled controls
// are skipped), and a Space right after opening opens the file dialog instead of closing.
TEST_F(HeaderGenPanel, FocusOpensOnFileOpenAndTabFollowsTheControlTable) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  EXPECT_EQ(focusedId(panel), IDC_HG_FILE_OPEN);
  EXPECT_EQ(tabRound(panel, 12),
            (std::vector<int>{IDC_HG_OPTION_C, IDC_HG_OPTION_I, IDC_HG_OPTION_N, IDC_HG_OPTION_S, IDC_HG_OPTION_M,
                              IDC_HG_ADDRESS, IDC_HG_CONVERT, IDC_HG_REPORT, IDC_HG_USB, IDC_HG_UART, IDC_HG_END,
                              IDC_HG_FILE_OPEN}));
  EXPECT_EQ(report(), kOpeningLine) << "no tab typed into the report";

  click(IDC_HG_OPTION_S);  // Serial and NAND take part now
  panel.GetDlgItem(IDC_HG_CONVERT)->setFocus();
  EXPECT_EQ(tabRound(panel, 3), (std::vector<int>{IDC_HG_REPORT, IDC_HG_SERIAL, IDC_HG_NAND}));

  CHeaderGenDlg fresh(services.ui());
  fresh.Create();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
  services.files.single.push_back(std::nullopt);
  QTest::keyClick(fresh.focusWidget(), Qt::Key_Space);
  EXPECT_EQ(services.files.filters.size(), 1u) << "Space pressed File Open";
  EXPECT_TRUE(fresh.isVisible());
}

// Enter converts in the address field, presses a focused push button, and elsewhere does
// nothing; only Esc and "End" close the panel.
TEST_F(HeaderGenPanel, EnterInTheAddressFieldConvertsAndNeverClosesThePanel) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  auto* address = panel.GetDlgItem(IDC_HG_ADDRESS);
  address->setFocus();
  QTest::keyClick(address, Qt::Key_Return);
  ASSERT_TRUE(pumpUntil([&] { return !panel.converting(); }));
  EXPECT_EQ(report(), std::string(kOpeningLine) + " >> Cannot open file!\r\n");
  EXPECT_TRUE(panel.isVisible());

  for (int id : {IDC_HG_OPTION_I, IDC_HG_USB}) {
    panel.GetDlgItem(id)->setFocus();
    QTest::keyClick(panel.GetDlgItem(id), Qt::Key_Return);
    EXPECT_TRUE(panel.isVisible()) << id;
  }
  panel.GetDlgItem(IDC_HG_CONVERT)->setFocus();
  QTest::keyClick(panel.GetDlgItem(IDC_HG_CONVERT), Qt::Key_Enter);
  ASSERT_TRUE(pumpUntil([&] { return !panel.converting(); }));
  EXPECT_EQ(report(), std::string(kOpeningLine) + " >> Cannot open file!\r\n >> Cannot open file!\r\n");
  EXPECT_TRUE(panel.isVisible());

  QTest::keyClick(panel.focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(panel.isVisible());
}

}  // namespace
}  // namespace vantor::panels_test
