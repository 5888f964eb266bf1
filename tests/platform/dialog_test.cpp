// The panel base: dialog units, data exchange, timers, commands, filters.
#include "platform/dialog.h"
#include "platform/panel_fit.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace vantor::platform;

namespace {

TEST(DialogUnits, ScaleByAQuarterCharWidthAndAnEighthCharHeightRounded) {
  const DialogUnits u(7, 15);
  EXPECT_EQ(u.x(4), 7);
  EXPECT_EQ(u.x(363), 635);  // 363 * 7 / 4 = 635.25
  EXPECT_EQ(u.x(2), 4);      // 3.5 rounds up
  EXPECT_EQ(u.y(8), 15);
  EXPECT_EQ(u.y(363), 681);  // 680.6
  EXPECT_EQ(u.rect(27, 218, 310, 40), QRect(47, 409, 543, 75));
  const DialogUnits fromFont(dialogFont(9));
  EXPECT_GT(fromFont.baseX(), 2);
  EXPECT_GT(fromFont.baseY(), fromFont.baseX());
}

// The view of a panel on a screen with less room than the panel: cut to the room, with a scroll
// bar (here 10 pixels) beside each cut direction, also where one scroll bar makes the other
// direction too small.
TEST(PanelFit, AViewLargerThanTheRoomIsCutWithRoomForItsScrollBars) {
  const struct {
    QSize content, room, expected;
  } cases[] = {
      {{300, 200}, {640, 360}, {300, 200}},  // fits: the panel's own size
      {{300, 360}, {300, 360}, {300, 360}},  // fits exactly
      {{300, 700}, {640, 360}, {310, 360}},  // scrolls down, a bar beside it
      {{900, 200}, {640, 360}, {640, 210}},  // scrolls across, a bar below it
      {{635, 700}, {640, 360}, {640, 360}},  // the bar down leaves too little width: both scroll
      {{900, 355}, {640, 360}, {640, 360}},  // the bar across leaves too little height: both
      {{900, 700}, {0, 0}, {0, 0}},          // no room at all
  };
  for (const auto& c : cases)
    EXPECT_EQ(fittedViewSize(c.content, c.room, 10), c.expected)
        << c.content.width() << "x" << c.content.height() << " in " << c.room.width() << "x" << c.room.height();
}

// The panel's own choices first, then every file (where the filter has no "*" of its own).
TEST(FileFilter, ClassicFiltersBecomeQtFiltersThatCanShowEveryFile) {
  const struct {
    const char* classic;
    const char* qt;
  } cases[] = {
      {"HDR(Q8*Re.hdr) |Q8*Re.hdr||", "HDR(Q8*Re.hdr) (Q8*Re.hdr);;All files (*)"},
      {"Wave (*.wav)|*.wav|All|*.*||", "Wave (*.wav) (*.wav);;All (*.*);;All files (*)"},
      {"BMP|*.bmp;*.dib||", "BMP (*.bmp *.dib);;All files (*)"},
      {"Any|*||", "Any (*)"},
  };
  for (const auto& c : cases) EXPECT_EQ(qtFilterFromClassic(c.classic), c.qt) << c.classic;
}

class NullBoxes : public MessageBoxService {
 public:
  BoxAnswer show(QWidget*, const std::string&, const std::string&, BoxKind) override {
    return BoxAnswer::Ok;
  }
};

class Probe : public CDialog {
 public:
  Probe() : CDialog(100, 50, 9, UiServices{&boxes, nullptr}) {
    addControl(10, new QLineEdit, 5, 5, 60, 12);
    addControl(11, new QPushButton(QStringLiteral("Go")), 5, 20, 40, 14);
    addControl(12, new QLabel(QStringLiteral("hidden")), 90, 45, 1, 1, false);
  }
  MessageResult WindowProc(MessageCode msg, MessageParam w, MessageValue l) override {
    if (msg == WM_TIMER) timers.push_back(static_cast<int>(w));
    return CDialog::WindowProc(msg, w, l);
  }
  void OnCommand(int id) override { commands.push_back(id); }
  std::string m_strText = "start";
  std::vector<int> timers, commands;
  NullBoxes boxes;

 protected:
  void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 10, m_strText); }
};

TEST(CDialog, ControlsDataExchangeCommandsAndTimers) {
  Probe p;
  p.Create();
  EXPECT_EQ(p.item<QLineEdit>(10)->text().toStdString(), "start") << "copied in at initialisation";
  EXPECT_EQ(p.GetDlgItem(11)->geometry(), p.units().rect(5, 20, 40, 14));
  EXPECT_FALSE(p.GetDlgItem(12)->isVisible());
  EXPECT_EQ(p.GetDlgItem(99), nullptr);

  p.item<QLineEdit>(10)->setText(QStringLiteral("typed"));
  p.UpdateData(true);
  EXPECT_EQ(p.m_strText, "typed");
  p.m_strText = "back";
  p.UpdateData(false);
  EXPECT_EQ(p.item<QLineEdit>(10)->text().toStdString(), "back");

  p.item<QPushButton>(11)->click();
  EXPECT_EQ(p.commands, std::vector<int>{11});
  p.EnableDlgItem(11, false);
  EXPECT_FALSE(p.IsDlgItemEnabled(11));

  p.SetTimer(3, 10);
  EXPECT_EQ(p.TimerPeriod(3), 10);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (p.timers.size() < 2 && std::chrono::steady_clock::now() < end)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_GE(p.timers.size(), 2u);
  EXPECT_EQ(p.timers[0], 3);
  p.SetTimer(3, 1000);
  EXPECT_EQ(p.TimerPeriod(3), 1000) << "set again: the new period";
  p.KillTimer(3);
  EXPECT_EQ(p.TimerPeriod(3), -1);
}

}  // namespace
