// Every panel on a small screen at double scale (1280 x 720 pixels, so 640 x 360 at scale 2):
// the window lies on the screen, and Tab reaches every control, each scrolled into view when it
// takes the focus. Screenshots of each panel go to the build's screenshot folder.
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>

#include "app/about_dlg.h"
#include "app/resource_ids.h"
#include "app/station_dlg.h"
#include "headergen/header_gen_dlg.h"
#include "imagegen/sel_img_files.h"
#include "panel_fixture.h"
#include "platform/panel_fit.h"
#include "voicegen/sel_wav_files.h"

namespace vantor::test {
namespace {

// Before the test program's QApplication is made: the offscreen platform with one screen of
// 1280 x 720 pixels (tests/app/CMakeLists.txt writes its description), at scale 2.
const bool kSmallScreen = [] {
  ::setenv("QT_QPA_PLATFORM", "offscreen:configfile=" SMALL_SCREEN_CONFIG, 1);
  ::setenv("QT_SCALE_FACTOR", "2", 1);
  return true;
}();

// How much of `w` the panel's view shows, in the view's coordinates.
QRect shownPart(const platform::CDialog& panel, const QWidget& w) {
  QWidget* viewport = panel.view()->viewport();
  const QRect where(w.mapTo(viewport, QPoint(0, 0)), w.size());
  return where.intersected(viewport->rect());
}

// Tab from the first control round the panel; returns the controls that took the focus, and
// reports each one that was not (as far as the view can hold it) in view when it had it.
std::set<QWidget*> tabRound(platform::CDialog& panel) {
  std::set<QWidget*> reached;
  QWidget* viewport = panel.view()->viewport();
  QWidget* first = panel.view()->widget()->nextInFocusChain();
  while (first != &panel && (!first->isVisible() || !first->isEnabled() || (first->focusPolicy() & Qt::TabFocus) == 0))
    first = first->nextInFocusChain();
  first->setFocus(Qt::TabFocusReason);
  for (int step = 0; step < 60; ++step) {
    QWidget* now = QApplication::focusWidget();
    if (now == nullptr || reached.count(now) > 0) break;
    reached.insert(now);
    const QRect shown = shownPart(panel, *now);
    const QRect at(now->mapTo(viewport, QPoint(0, 0)), now->size());
    EXPECT_GE(shown.width(), std::min(now->width(), viewport->width()) - 1)
        << now->metaObject()->className() << " at " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height()
        << " is cut off across; viewport " << viewport->width() << "x" << viewport->height();
    EXPECT_GE(shown.height(), std::min(now->height(), viewport->height()) - 1)
        << now->metaObject()->className() << " at " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height()
        << " is cut off down; viewport " << viewport->width() << "x" << viewport->height();
    QTest::keyClick(now, Qt::Key_Tab);
  }
  return reached;
}

struct PanelCase {
  const char* name;
  std::function<std::unique_ptr<platform::CDialog>(PanelHarness&)> make;
};

TEST(SmallScreen, EveryPanelLiesOnTheScreenAndTabShowsEveryControl) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->geometry().size(), QSize(640, 360)) << "1280 x 720 at scale 2";

  PanelHarness harness;
  harness.panel().KillTimer(app::kPresenceTimer);  // no poll disables Download meanwhile
  pump(50);
  harness.panel().EnableDlgItem(app::IDC_DOWNLOAD, true);
  const platform::UiServices ui = platform::UiServices{&harness.boxes, &harness.files};
  const PanelCase cases[] = {
      {"main_panel", nullptr},
      {"header_generation", [&](PanelHarness&) { return std::make_unique<headergen::CHeaderGenDlg>(ui); }},
      {"voice_data", [&](PanelHarness&) { return std::make_unique<voicegen::CSelWavFiles>(ui); }},
      {"image_files", [&](PanelHarness&) { return std::make_unique<imagegen::CSelImgFiles>(ui); }},
      {"about_box", [&](PanelHarness&) { return std::make_unique<app::CAboutDlg>(ui); }},
      {"production_station",
       [&](PanelHarness&) {
         app::StationPanelOptions options;
         options.ui = ui;
         options.settings.files[0] = "Q8fwRe.hdr";  // a release, so that Start is there to reach
         return std::make_unique<app::CStationDlg>(std::move(options));
       }},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<platform::CDialog> own = c.make ? c.make(harness) : nullptr;
    platform::CDialog& panel = own ? *own : static_cast<platform::CDialog&>(harness.panel());
    panel.Create();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_TRUE(screen->availableGeometry().contains(panel.frameGeometry()))
        << "window at (" << panel.frameGeometry().x() << "," << panel.frameGeometry().y() << ") "
        << panel.frameGeometry().width() << "x" << panel.frameGeometry().height();

    const std::set<QWidget*> reached = tabRound(panel);
    for (QWidget* w : panel.view()->widget()->findChildren<QWidget*>()) {
      if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) != 0 && w->focusProxy() == nullptr) {
        EXPECT_TRUE(reached.count(w) > 0) << w->metaObject()->className() << " is never reached by Tab";
      }
    }
    saveScreenshot(panel, "small_screen_x2_" + std::string(c.name));
    if (own) own->close();
  }
}

// The file dialog the panels open is larger than the screen at double scale: it is cut to the
// screen, so its file name, filter and Open button stay within reach.
TEST(SmallScreen, TheFileDialogLiesOnTheScreen) {
  QFileDialog dialog(nullptr, QStringLiteral("Select Wave Files"), QString(), QStringLiteral("Wav (*.wav);;All files (*)"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  platform::fitWhenShown(dialog);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(dialog.frameGeometry()))
      << dialog.frameGeometry().width() << "x" << dialog.frameGeometry().height();
  saveScreenshot(dialog, "small_screen_x2_file_dialog");
}

// The main panel at double scale is taller than the screen: its view scrolls, and the lowest
// control (the status list) is brought into view when it takes the focus.
TEST(SmallScreen, TheMainPanelScrollsToTheStatusList) {
  PanelHarness h;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.panel()));
  QScrollBar* down = h.panel().view()->verticalScrollBar();
  ASSERT_GT(down->maximum(), 0) << "the panel is larger than the room the screen leaves";
  EXPECT_EQ(down->value(), 0);
  h.panel().statusList()->setFocus();
  EXPECT_GT(down->value(), 0);
  EXPECT_EQ(shownPart(h.panel(), *h.panel().statusList()).size(), h.panel().statusList()->size());
  QWidget* top = h.panel().GetDlgItem(app::IDC_HEADER_GEN);
  top->setFocus();
  EXPECT_EQ(shownPart(h.panel(), *top).size(), top->size());
}

}  // namespace
}  // namespace vantor::test
