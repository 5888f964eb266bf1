// The main panel without a device: its controls, Browse, Reset, the console rule, menus.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

#include "app/pictures.h"
#include "app/resource_ids.h"
#include "panel_fixture.h"
#include "platform/bitmap_button.h"
#include "platform/text_edit.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"
#include "widgets/gradient_progress_ctrl.h"

namespace vantor::test {
namespace {

using namespace vantor::app;

// The visible controls with ids, and their captions (nullptr: not a button).
constexpr struct {
  int id;
  const char* caption;
} kVisible[] = {
    {IDC_HEADER_GEN, "DB.binTOHDR"}, {IDC_RESET, "Reset"},
    {IDC_FW_PATH, nullptr},          {IDC_FW_BROWSE, "F/W Browse"},
    {IDC_FW_PROGRESS, nullptr},      {IDC_DB_PATH, nullptr},
    {IDC_DB_BROWSE, "DB Browse"},    {IDC_DB_PROGRESS, nullptr},
    {IDC_VOICE_PATH, nullptr},       {IDC_VOICE_BROWSE, "Vo BROWSE"},
    {IDC_VOICE_PROGRESS, nullptr},   {IDC_FONT_PATH, nullptr},
    {IDC_FONT_BROWSE, "Font Browse"}, {IDC_FONT_PROGRESS, nullptr},
    {IDC_DOWNLOAD, "Download"},      {IDC_STATUS_LIST, nullptr},
};

constexpr struct {
  int id;
  const char* caption;
} kHidden[] = {{IDC_USB_OK, nullptr},     {IDC_READ_USB, "Read USB"},
               {IDC_SELECT_IMAGE_FILES, "Select Imgae Files"},
               {IDC_CONNECT, "Connect"},  {IDC_COM_SPEED, nullptr},
               {IDC_COM_PORT, nullptr},   {IDC_CONSOLE, nullptr},
               {IDC_EDIT_1026, nullptr},  {IDC_BUTTON4, "Button4"}};

TEST(MainPanel, InitialState) {
  PanelHarness h;
  CRS232TestDlg& dlg = h.panel();
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Q8-NV (Downloader)");

  for (const auto& row : kVisible) {
    QWidget* w = dlg.GetDlgItem(row.id);
    ASSERT_NE(w, nullptr) << row.id;
    EXPECT_TRUE(w->isVisible()) << row.id;
    if (row.caption) {
      EXPECT_EQ(dlg.item<QAbstractButton>(row.id)->text().toStdString(), row.caption);
    }
  }
  for (const auto& row : kHidden) {
    QWidget* w = dlg.GetDlgItem(row.id);
    ASSERT_NE(w, nullptr) << row.id;
    EXPECT_FALSE(w->isVisible()) << row.id;
    if (row.caption) {
      EXPECT_EQ(dlg.item<QAbstractButton>(row.id)->text().toStdString(), row.caption);
    }
  }
  EXPECT_EQ(dlg.item<QLabel>(IDC_USB_OK)->text().toStdString(), "USB: OK");
  EXPECT_EQ(test::buttonsWithoutTips(dlg), std::vector<std::string>{}) << "every button says what it does";
  // Every control shows whole, inside the panel, over no other; the slots run top to bottom.
  EXPECT_EQ(test::layoutFaults(*dlg.GetDlgItem(IDC_DOWNLOAD)->parentWidget()), std::vector<std::string>{});
  const int slotRows[] = {IDC_FW_PATH, IDC_DB_PATH, IDC_VOICE_PATH, IDC_FONT_PATH};
  for (int i = 1; i < 4; ++i)
    EXPECT_LT(dlg.GetDlgItem(slotRows[i - 1])->y(), dlg.GetDlgItem(slotRows[i])->y()) << "slot " << i;

  EXPECT_TRUE(h.enabled(IDC_DOWNLOAD));
  EXPECT_FALSE(h.enabled(IDC_READ_USB));
  EXPECT_FALSE(h.enabled(IDC_USB_STATUS));
  EXPECT_TRUE(dlg.item<QLineEdit>(IDC_FW_PATH)->isReadOnly());

  // The USB button: face 159, sized to its 51 x 37 picture.
  EXPECT_EQ(dlg.usbFace(), IDB_USB_ABSENT_B);
  EXPECT_EQ(dlg.usbButton()->size(), QSize(51, 37));
  EXPECT_EQ(dlg.usbButton()->face().pixelColor(1, 1), QColor(255, 201, 14));

  for (int slot = 0; slot < 4; ++slot) {
    widgets::CGradientProgressCtrl* bar = dlg.progressBar(slot);
    int lo = -1, hi = -1;
    bar->GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    EXPECT_EQ(bar->GetPos(), 0);
    EXPECT_EQ(bar->m_clrStart, platform::rgb(0, 0, 0));
    EXPECT_EQ(bar->m_clrEnd, platform::rgb(0, 0, 255));
    EXPECT_EQ(bar->m_clrText, platform::rgb(255, 255, 255));
    EXPECT_TRUE(bar->m_bShowPercent);
  }
  EXPECT_FALSE(dlg.usbPresent());
  EXPECT_FALSE(dlg.readerRunning());
  EXPECT_EQ(dlg.TimerPeriod(kPresenceTimer), 100);

  // Serial settings with no port on the machine: an empty port list, both settings 0.
  EXPECT_EQ(dlg.portCombo()->count(), 0);
  ASSERT_EQ(dlg.speedCombo()->count(), 2);
  EXPECT_EQ(dlg.speedCombo()->itemText(0).toStdString(), "115200");
  EXPECT_EQ(dlg.speedCombo()->itemText(1).toStdString(), "57600");
  EXPECT_EQ(dlg.speedCombo()->currentIndex(), 0);
  EXPECT_EQ(dlg.comSettings().m_nPort, 0);
  EXPECT_EQ(dlg.comSettings().m_nSpeed, 0);
}

TEST(MainPanel, NoDeviceAtStartDisablesDownloadAtTheFirstPoll) {
  PanelHarness h;  // no backend: every open gives -1
  ASSERT_TRUE(pumpUntil([&] { return !h.enabled(IDC_DOWNLOAD); }, 5000));
  EXPECT_EQ(h.panel().TimerPeriod(kPresenceTimer), 100);
  pump(150);
  h.saveScreenshot("main_panel_no_device");
}

TEST(MainPanel, BrowseConfirmedSetsTheSlotLogsAndEnablesDownload) {
  const struct {
    int button, edit;
    const char* filter;
    const char* suffix;
    int slot;
  } slots[] = {
      {IDC_FW_BROWSE, IDC_FW_PATH, "HDR(Q8*Re.hdr) |Q8*Re.hdr||", " Selected F/W !!", 0},
      {IDC_DB_BROWSE, IDC_DB_PATH, "HDR(Db*Re.hdr) |Db*Re.hdr||", " Selected GSP DB!!", 1},
      {IDC_VOICE_BROWSE, IDC_VOICE_PATH, "HDR(Vo*Re.hdr) |Vo*Re.hdr||", " Selected Voice!!", 2},
      {IDC_FONT_BROWSE, IDC_FONT_PATH, "HDR(Font*Re.hdr) |Font*Re.hdr||", " Selected Font!!", 3},
  };
  PanelHarness h;
  std::vector<std::string> expectedLines;
  for (const auto& s : slots) {
    h.panel().EnableDlgItem(IDC_DOWNLOAD, false);
    const std::string path = std::string("/data/") + s.suffix + "/Q8_0Re.hdr";
    h.files.single.push_back(path);
    h.click(s.button);
    EXPECT_EQ(h.files.filters.back(), s.filter);
    EXPECT_EQ(h.panel().slotPath(s.slot), path);
    EXPECT_EQ(h.editText(s.edit), path);
    EXPECT_TRUE(h.enabled(IDC_DOWNLOAD));
    expectedLines.push_back(path + s.suffix);
  }
  EXPECT_EQ(h.statusLines(), expectedLines);
  EXPECT_TRUE(h.boxes.boxes.empty());
}

TEST(MainPanel, BrowseCancelledEmptiesTheSlotAndLeavesDownloadAsItWas) {
  PanelHarness h;
  h.files.single.push_back("/data/Q8_1Re.hdr");
  h.click(IDC_FW_BROWSE);
  ASSERT_EQ(h.editText(IDC_FW_PATH), "/data/Q8_1Re.hdr");
  for (bool downloadEnabled : {false, true}) {
    h.panel().EnableDlgItem(IDC_DOWNLOAD, downloadEnabled);
    h.files.single.push_back(std::nullopt);
    h.click(IDC_FW_BROWSE);
    EXPECT_EQ(h.panel().slotPath(0), "");
    EXPECT_EQ(h.editText(IDC_FW_PATH), "");
    EXPECT_EQ(h.enabled(IDC_DOWNLOAD), downloadEnabled);
  }
  EXPECT_EQ(h.statusLines().size(), 1u) << "a cancelled dialog logs nothing";
}

TEST(MainPanel, ResetClearsEverythingAndDisablesDownload) {
  PanelHarness h;
  h.files.single = {std::string("/a/Q8Re.hdr"), std::string("/a/DbRe.hdr"),
                     std::string("/a/VoRe.hdr"), std::string("/a/FontRe.hdr")};
  for (int id : {IDC_FW_BROWSE, IDC_DB_BROWSE, IDC_VOICE_BROWSE, IDC_FONT_BROWSE}) h.click(id);
  for (int slot = 0; slot < 4; ++slot) h.panel().progressBar(slot)->SetPos(40 + slot);
  h.panel().console()->SetWindowText("device text\r\n");

  h.click(IDC_RESET);
  EXPECT_TRUE(h.statusLines().empty());
  for (int id : {IDC_FW_PATH, IDC_DB_PATH, IDC_VOICE_PATH, IDC_FONT_PATH}) EXPECT_EQ(h.editText(id), "");
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(h.panel().slotPath(slot), "");
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(h.panel().progressBar(slot)->GetPos(), 0);
  EXPECT_EQ(h.panel().console()->GetWindowTextLength(), 0);
  // The disabling comes with the posted update, once the panel's loop runs.
  ASSERT_TRUE(pumpUntil([&] { return !h.enabled(IDC_DOWNLOAD); }, 2000));
  // ... and stays so until a file is chosen again.
  pump(50);
  EXPECT_FALSE(h.enabled(IDC_DOWNLOAD));
  h.files.single.push_back(std::string("/a/Q8Re.hdr"));
  h.click(IDC_FW_BROWSE);
  EXPECT_TRUE(h.enabled(IDC_DOWNLOAD));
}

TEST(MainPanel, ConsoleTextIsEmptiedOnlyOnceItHoldsMoreThan16384Characters) {
  const struct {
    std::size_t before;
    bool emptied;
  } cases[] = {{0, false}, {16383, false}, {16384, false}, {16385, true}, {20000, true}};
  for (const auto& c : cases) {
    PanelHarness h;
    h.panel().console()->SetWindowText(std::string(c.before, 'x'));
    ASSERT_TRUE(PostPanelUpdate(h.panel().GetSafeHwnd(), h.panel(), ConsoleTextUpdate{"new\r\n"}));
    ASSERT_TRUE(pumpUntil([&] { return h.panel().console()->GetWindowText().size() != c.before; }));
    const std::string expected = (c.emptied ? std::string() : std::string(c.before, 'x')) + "new\r\n";
    EXPECT_EQ(h.panel().console()->GetWindowText(), expected) << c.before;
  }
  // Device text is shown as a C text: up to a NUL byte the device sent.
  PanelHarness h;
  ASSERT_TRUE(PostPanelUpdate(h.panel().GetSafeHwnd(), h.panel(), ConsoleTextUpdate{std::string("ab\0cd", 5)}));
  ASSERT_TRUE(pumpUntil([&] { return h.panel().console()->GetWindowTextLength() > 0; }));
  EXPECT_EQ(h.panel().console()->GetWindowText(), "ab");
}

// The raw message reads as the typed one: code 0 sets the Download button and refreshes the
// controls from the panel's data, codes 2..5 the bars; code 1 (no text can travel raw) and other
// codes do nothing.
TEST(MainPanel, RawPanelUpdateCodes) {
  PanelHarness h;
  auto send = [&](platform::MessageParam code, platform::MessageValue value) {
    return platform::SendMessage(h.panel().GetSafeHwnd(), platform::WM_PANEL_UPDATE, code, value);
  };
  h.files.single.push_back(std::string("/x/DbRe.hdr"));
  h.click(IDC_DB_BROWSE);
  h.panel().item<QLineEdit>(IDC_DB_PATH)->setText("stale");
  EXPECT_EQ(send(0, 0), 0);
  EXPECT_FALSE(h.enabled(IDC_DOWNLOAD));
  EXPECT_EQ(h.editText(IDC_DB_PATH), "/x/DbRe.hdr") << "refreshed from the panel's data";
  send(0, 7);
  EXPECT_TRUE(h.enabled(IDC_DOWNLOAD));
  for (int code = 2; code <= 5; ++code) send(static_cast<platform::MessageParam>(code), code * 10);
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(h.panel().progressBar(slot)->GetPos(), (slot + 2) * 10);
  EXPECT_EQ(send(1, 1234), 0);
  EXPECT_EQ(send(6, 1), 0);
  EXPECT_EQ(h.panel().console()->GetWindowTextLength(), 0);
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(h.panel().progressBar(slot)->GetPos(), (slot + 2) * 10);
}

TEST(MainPanel, MenusReachTheAboutBoxAndTheToolPanels) {
  auto titles = [](CRS232TestDlg& dlg) {
    std::vector<std::string> out;
    for (QMenuBar* bar : dlg.findChildren<QMenuBar*>())
      for (QAction* menu : bar->actions()) {
        out.push_back(menu->text().toStdString());
        if (menu->menu())
          for (QAction* a : menu->menu()->actions()) out.push_back("  " + a->text().toStdString());
      }
    return out;
  };
  PanelHarness h;
  EXPECT_EQ(titles(h.panel()),
            (std::vector<std::string>{"&File", "  Open &Bundle...", "&Tools", "  &Header Generation...",
                                      "  &Voice Data...", "  &Image Files...", "  &Production Station...", "&Help",
                                      "  Maxel Information(&A)..."}));
  PanelHarness noAbout(serial::ComPortMap(), "");
  EXPECT_EQ(titles(noAbout.panel()),
            (std::vector<std::string>{"&File", "  Open &Bundle...", "&Tools", "  &Header Generation...",
                                      "  &Voice Data...", "  &Image Files...", "  &Production Station..."}));
  // Command 1017 opens the voice data panel (modally), not the GPS DB bar.
  std::string opened;
  QTimer::singleShot(0, [&] {
    pumpUntil([] { return QApplication::activeModalWidget() != nullptr; });
    if (QWidget* modal = QApplication::activeModalWidget()) {
      opened = modal->windowTitle().toStdString();
      modal->close();
    }
  });
  h.panel().WindowProc(platform::WM_COMMAND, ID_VOICE_DATA_PANEL, 0);
  EXPECT_EQ(opened, "TAVO Data Generation");
}

TEST(MainPanel, SystemCommand16OpensTheAboutBoxAndOthersDoNothing) {
  PanelHarness h;
  std::vector<std::string> seen;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &h.panel()) {
      seen.push_back(modal->windowTitle().toStdString());
      for (QLabel* l : modal->findChildren<QLabel*>())
        if (!l->text().isEmpty()) seen.push_back(l->text().toStdString());
      modal->close();
    }
  });
  closer.start(20);
  h.panel().WindowProc(platform::WM_SYSCOMMAND, 0x0013, 0);  // 0x13 & 0xFFF0 is 16 too
  EXPECT_EQ(seen, (std::vector<std::string>{"DOWNLOADER for Information", "Q8-NV Version 1.0"}));
  seen.clear();
  h.panel().WindowProc(platform::WM_SYSCOMMAND, 0xF020, 0);  // a box would have been closed by now
  EXPECT_TRUE(seen.empty());
}

TEST(MainPanel, UsbPicturesAreAmberAndGreen51By37) {
  for (int id : {IDB_USB_ABSENT_A, IDB_USB_PRESENT, IDB_USB_ABSENT_B}) {
    const QImage img = usbPicture(id);
    EXPECT_EQ(img.size(), QSize(51, 37));
    EXPECT_EQ(img.pixelColor(0, 0), id == IDB_USB_PRESENT ? QColor(181, 230, 29) : QColor(255, 201, 14));
    bool hasBlack = false;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) hasBlack |= img.pixelColor(x, y) == QColor(Qt::black);
    EXPECT_TRUE(hasBlack) << "the plug's outline";
  }
  EXPECT_EQ(usbPicture(IDB_USB_ABSENT_A), usbPicture(IDB_USB_ABSENT_B));
}

}  // namespace
}  // namespace vantor::test

namespace vantor::test {
namespace {

using namespace vantor::app;

// Neither Enter (in a path field, in the status list) nor Esc closes the main panel; Enter on a
// push button still presses it.
TEST(MainPanel, EnterAndEscapeDoNotCloseThePanel) {
  PanelHarness h;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.panel()));
  h.panel().appendStatusLine("a line");
  for (int id : {IDC_FW_PATH, IDC_FONT_PATH, IDC_STATUS_LIST}) {
    QWidget* w = h.panel().GetDlgItem(id);
    w->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
      QTest::keyClick(w, key);
      ASSERT_TRUE(h.panel().isVisible()) << id << " key " << key;
    }
  }
  h.files.single.push_back(std::string("/data/Q8_keyRe.hdr"));
  h.panel().GetDlgItem(IDC_FW_BROWSE)->setFocus();
  QTest::keyClick(h.panel().GetDlgItem(IDC_FW_BROWSE), Qt::Key_Return);
  EXPECT_EQ(h.panel().slotPath(0), "/data/Q8_keyRe.hdr");
  EXPECT_TRUE(h.panel().isVisible());
  // With nothing running, the close box closes it at once.
  h.panel().close();
  EXPECT_FALSE(h.panel().isVisible());
  EXPECT_TRUE(h.boxes.boxes.empty());
}

// The status list follows its last line, unless the operator has scrolled up to read.
TEST(MainPanel, StatusListFollowsItsLastLineUnlessScrolledUp) {
  PanelHarness h;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.panel()));
  QScrollBar* bar = h.panel().statusList()->verticalScrollBar();
  for (int i = 0; i < 40; ++i) h.panel().appendStatusLine("-> line " + std::to_string(i));
  ASSERT_GT(bar->maximum(), 0) << "more lines than the list shows";
  EXPECT_EQ(bar->value(), bar->maximum());

  bar->setValue(3);
  for (int i = 0; i < 5; ++i) h.panel().appendStatusLine("-> more " + std::to_string(i));
  EXPECT_EQ(bar->value(), 3) << "left where the operator reads";

  bar->setValue(bar->maximum());
  h.panel().appendStatusLine("-> last");
  EXPECT_EQ(bar->value(), bar->maximum());
  const QModelIndex last = h.panel().statusList()->model()->index(h.panel().statusList()->count() - 1, 0);
  EXPECT_TRUE(h.panel().statusList()->viewport()->rect().contains(h.panel().statusList()->visualRect(last)))
      << "the last line is in view";
}

// A line longer than the list is wide can be read whole: in its tip, and by scrolling sideways.
TEST(MainPanel, ALongStatusLineCanBeReadWhole) {
  PanelHarness h;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.panel()));
  const std::string line = "-> GPS DB: stopped at 29 % (4096 of 14000 bytes of " + std::string(120, 'x') +
                           ".hdr sent), the device did not answer in time (timed out)";
  h.panel().appendStatusLine(line);
  QListWidget* list = h.panel().statusList();
  const QListWidgetItem* item = list->item(list->count() - 1);
  EXPECT_EQ(item->toolTip().toStdString(), line);
  ASSERT_GT(list->visualItemRect(item).width(), list->viewport()->width()) << "the line is wider than the list";
  QScrollBar* across = list->horizontalScrollBar();
  EXPECT_TRUE(across->isVisible());
  across->setValue(across->maximum());
  EXPECT_LE(list->visualItemRect(item).right(), list->viewport()->rect().right()) << "its end scrolls into view";

  // From the keyboard too: Right scrolls across to the line's end, Left back to its start.
  across->setValue(0);
  list->setFocus();
  for (int i = 0; i < 500 && across->value() < across->maximum(); ++i) QTest::keyClick(list, Qt::Key_Right);
  EXPECT_EQ(across->value(), across->maximum());
  for (int i = 0; i < 500 && across->value() > 0; ++i) QTest::keyClick(list, Qt::Key_Left);
  EXPECT_EQ(across->value(), 0);
}

}  // namespace
}  // namespace vantor::test

namespace vantor::test {
namespace {

using namespace vantor::app;

constexpr int kSlotBrowse[4] = {IDC_FW_BROWSE, IDC_DB_BROWSE, IDC_VOICE_BROWSE, IDC_FONT_BROWSE};

// A file dropped on a slot's row (its path, its Browse button or its bar) is taken as a confirmed
// Browse takes it; a drop that Browse could not give (a folder, a missing file, two files, a slot
// whose Browse is disabled meanwhile) is refused and changes nothing.
TEST(MainPanel, AFileDroppedOnASlotRowIsTakenAsBrowseTakesIt) {
  TempDir dir;
  const std::string file = dir / "Q8_dropRe.hdr", other = dir / "Db_dropRe.hdr";
  writeBytes(file, std::vector<std::uint8_t>(2048, 1));
  writeBytes(other, std::vector<std::uint8_t>(2048, 2));
  PanelHarness h;
  h.panel().KillTimer(kPresenceTimer);  // no poll disables Download meanwhile
  const struct {
    int slot, target;
    const char* suffix;
  } drops[] = {{0, IDC_FW_PATH, " Selected F/W !!"},
               {1, IDC_DB_BROWSE, " Selected GSP DB!!"},
               {2, IDC_VOICE_PROGRESS, " Selected Voice!!"},
               {3, IDC_FONT_PATH, " Selected Font!!"}};
  for (const auto& d : drops) {
    h.panel().EnableDlgItem(IDC_DOWNLOAD, false);
    ASSERT_TRUE(dropFiles(h.panel().GetDlgItem(d.target), {file})) << d.slot;
    EXPECT_EQ(h.panel().slotPath(d.slot), file);
    ASSERT_FALSE(h.statusLines().empty()) << d.slot;
    EXPECT_EQ(h.statusLines().back(), file + d.suffix);
    EXPECT_TRUE(h.enabled(IDC_DOWNLOAD));
  }
  EXPECT_EQ(h.editText(IDC_FONT_PATH), file) << "the path edit shows it";

  const std::size_t lines = h.statusLines().size();
  EXPECT_FALSE(dropFiles(h.panel().GetDlgItem(IDC_FW_PATH), {dir.path().string()})) << "a folder";
  EXPECT_FALSE(dropFiles(h.panel().GetDlgItem(IDC_FW_PATH), {dir / "missing.hdr"}));
  EXPECT_FALSE(dropFiles(h.panel().GetDlgItem(IDC_FW_PATH), {file, other})) << "two files for one slot";
  h.panel().EnableDlgItem(IDC_DB_BROWSE, false);  // as during a download
  EXPECT_FALSE(dropFiles(h.panel().GetDlgItem(IDC_DB_PATH), {other}));
  EXPECT_EQ(h.panel().slotPath(1), file);
  EXPECT_EQ(h.statusLines().size(), lines);
}

// Each slot's Browse opens in the folder its last file came from (picked or dropped), also in
// the next run of the panel; a slot that never had a file leaves the dialog its own choice.
TEST(MainPanel, EachSlotsBrowseOpensWhereItsLastFileCameFrom) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "dropped");
  const std::string dropped = dir / "dropped/Vo_aRe.hdr";
  writeBytes(dropped, std::vector<std::uint8_t>(1024, 0));
  {
    PanelHarness h;
    h.files.single = {std::string("/builds/fw/Q8_1Re.hdr"), std::nullopt, std::nullopt};
    h.click(IDC_FW_BROWSE);
    h.click(IDC_FW_BROWSE);
    h.click(IDC_DB_BROWSE);
    ASSERT_TRUE(dropFiles(h.panel().GetDlgItem(IDC_VOICE_PATH), {dropped}));
    EXPECT_EQ(h.files.folders, (std::vector<std::string>{"", "/builds/fw", ""}));
  }
  PanelHarness next;
  for (int browse : kSlotBrowse) next.click(browse);
  EXPECT_EQ(next.files.folders, (std::vector<std::string>{"/builds/fw", "", dir / "dropped", ""}));
}

}  // namespace
}  // namespace vantor::test
