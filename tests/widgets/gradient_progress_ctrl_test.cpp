// The gradient bar, checked on the pixels it paints.
#include "widgets/gradient_progress_ctrl.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

using vantor::platform::RGB;
using vantor::widgets::buttonFaceColour;
using vantor::widgets::CGradientProgressCtrl;
using vantor::platform::COLORREF;

namespace {

COLORREF at(const QImage& img, int x, int y) {
  const QColor c = img.pixelColor(x, y);
  return RGB(c.red(), c.green(), c.blue());
}

// A bar as the main panel sets it up: 0..100, black to blue, white percent text.
struct Bar {
  explicit Bar(int width, int height = 30) {
    bar.resize(width, height);
    bar.SetRange(0, 100);
    bar.SetPos(0);
    bar.m_clrStart = RGB(0, 0, 0);
    bar.m_clrEnd = RGB(0, 0, 255);
    bar.m_clrText = RGB(255, 255, 255);
    bar.m_clrBkgnd = RGB(200, 200, 200);
    bar.m_bShowPercent = true;
  }
  QImage paint() { return bar.grab().toImage().convertToFormat(QImage::Format_RGB32); }
  CGradientProgressCtrl bar;
};

bool hasColourIn(const QImage& img, COLORREF colour, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (at(img, x, y) == colour) return true;
  return false;
}

std::string screenshotDir() {
  const std::string dir = std::string(VANTOR_BIN_DIR) + "/../screenshots";
  QDir().mkpath(QString::fromStdString(dir));
  return dir;
}

TEST(GradientProgressCtrl, DefaultsAreThoseOfAFreshBar) {
  CGradientProgressCtrl bar;
  EXPECT_EQ(bar.m_nLower, 0);
  EXPECT_EQ(bar.m_nUpper, 100);
  EXPECT_EQ(bar.m_nPos, 0);
  EXPECT_EQ(bar.m_clrStart, RGB(0, 0, 128));
  EXPECT_EQ(bar.m_clrEnd, RGB(0, 0, 255));
  EXPECT_EQ(bar.m_clrText, RGB(255, 255, 255));
  EXPECT_EQ(bar.m_clrBkgnd, buttonFaceColour());
  EXPECT_FALSE(bar.m_bShowPercent);
}

TEST(GradientProgressCtrl, PositionZeroShowsBackgroundAndZeroPercent) {
  Bar b(450);
  const QImage img = b.paint();
  for (int x = 0; x < 450; ++x) {
    ASSERT_EQ(at(img, x, 0), RGB(200, 200, 200)) << x;
    ASSERT_EQ(at(img, x, 29), RGB(200, 200, 200)) << x;
  }
  EXPECT_TRUE(hasColourIn(img, RGB(255, 255, 255), QRect(200, 5, 50, 20))) << "the 0% text";
  EXPECT_FALSE(hasColourIn(img, RGB(0, 0, 0), img.rect())) << "the first band is covered";
}

TEST(GradientProgressCtrl, HalfwayOn450PixelsDrawsBandsUpToTheCrossingOne) {
  Bar b(450);
  b.bar.m_bShowPercent = false;
  b.bar.SetPos(50);
  const QImage img = b.paint();
  // Filled width 225. Band width 450/255: band 127 spans 224..225, band 128 (which crosses
  // 225) spans 225..226 and is drawn in full; the background starts at 227.
  for (int y : {0, 15, 29}) {
    EXPECT_EQ(at(img, 0, y), RGB(0, 0, 0));
    EXPECT_EQ(at(img, 175, y), RGB(0, 0, 99));
    EXPECT_EQ(at(img, 176, y), RGB(0, 0, 100));
    EXPECT_EQ(at(img, 224, y), RGB(0, 0, 127));
    EXPECT_EQ(at(img, 225, y), RGB(0, 0, 128));
    EXPECT_EQ(at(img, 226, y), RGB(0, 0, 128));
    for (int x = 227; x < 450; ++x) ASSERT_EQ(at(img, x, y), RGB(200, 200, 200)) << x;
  }
  b.bar.m_bShowPercent = true;
  const QImage withText = b.paint();
  EXPECT_TRUE(hasColourIn(withText, RGB(255, 255, 255), QRect(190, 5, 70, 20))) << "the 50% text";
}

TEST(GradientProgressCtrl, FullBarHas255BandsFromBlackToBlue) {
  Bar b(450);
  b.bar.SetPos(100);
  b.bar.m_bShowPercent = false;
  const QImage img = b.paint();
  std::set<COLORREF> colours;
  int lastBlue = -1;
  for (int x = 0; x < 450; ++x) {
    const COLORREF c = at(img, x, 0);
    ASSERT_EQ(c & 0x00FFFF, 0u) << "only blue varies, at " << x;
    const int blue = static_cast<int>(c >> 16);
    ASSERT_GE(blue, lastBlue) << x;
    ASSERT_LE(blue - lastBlue, 1) << x;
    lastBlue = blue;
    colours.insert(c);
  }
  EXPECT_EQ(colours.size(), 255u);
  EXPECT_EQ(at(img, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(at(img, 449, 0), RGB(0, 0, 254));  // the last band: start + 254 steps
  b.bar.m_bShowPercent = true;
  EXPECT_TRUE(hasColourIn(b.paint(), RGB(255, 255, 255), QRect(190, 5, 70, 20))) << "100%";
}

TEST(GradientProgressCtrl, PositionOutsideTheRangePaintsButtonFaceWithoutText) {
  for (int pos : {-1, 101, 1000}) {
    Bar b(200);
    b.bar.SetPos(pos);
    const QImage img = b.paint();
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        ASSERT_EQ(at(img, x, y), buttonFaceColour()) << pos << " at " << x << "," << y;
  }
}

TEST(GradientProgressCtrl, EqualColoursShowTheBackgroundWithTheText) {
  Bar b(300);
  b.bar.m_clrStart = b.bar.m_clrEnd = RGB(10, 20, 30);
  b.bar.SetPos(70);
  const QImage img = b.paint();
  for (int x = 0; x < 300; ++x) ASSERT_EQ(at(img, x, 0), RGB(200, 200, 200)) << x;
  EXPECT_TRUE(hasColourIn(img, RGB(255, 255, 255), QRect(120, 5, 60, 20))) << "70%";
  EXPECT_FALSE(hasColourIn(img, RGB(10, 20, 30), img.rect()));
}

TEST(GradientProgressCtrl, ARangeOtherThan100StillUsesPosOverUpper) {
  // The lower bound does not enter the proportion: 60 of 50..200 fills 30% of the bar.
  Bar b(400);
  b.bar.m_bShowPercent = false;
  b.bar.SetRange(50, 200);
  b.bar.SetPos(60);
  const QImage img = b.paint();
  // Filled width 120; band width 400/255: band 76 spans 119..119, band 77 spans 120..121 and
  // crosses; the background starts at 122.
  EXPECT_EQ(at(img, 119, 0), RGB(0, 0, 76));
  EXPECT_EQ(at(img, 120, 0), RGB(0, 0, 77));
  EXPECT_EQ(at(img, 121, 0), RGB(0, 0, 77));
  EXPECT_EQ(at(img, 122, 0), RGB(200, 200, 200));
}

TEST(GradientProgressCtrl, AChangedPositionRepaintsAtOnceAndAnUnchangedOneDoesNot) {
  Bar b(300);
  b.bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&b.bar));
  const long before = b.bar.paintCount();
  b.bar.SetPos(10);
  EXPECT_EQ(b.bar.paintCount(), before + 1) << "painted inside SetPos, without an event loop";
  b.bar.SetPos(10);
  EXPECT_EQ(b.bar.paintCount(), before + 1);
  b.bar.hide();
}

TEST(GradientProgressCtrl, WritesScreenshotsAt0_50_100Percent) {
  Bar b(450, 24);
  const std::string dir = screenshotDir();
  for (int pos : {0, 50, 100}) {
    b.bar.SetPos(pos);
    const std::string path = dir + "/gradient_bar_" + std::to_string(pos) + ".png";
    ASSERT_TRUE(b.paint().save(QString::fromStdString(path))) << path;
  }
}

}  // namespace
