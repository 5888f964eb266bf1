// The gradient bar, checked on the pixels it paints.
#include "widgets/gradient_progress_ctrl.h"
#include "tests/support/ui_doubles.h"

#include <QImage>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using vantor::platform::rgb;
using vantor::widgets::buttonFaceColour;
using vantor::widgets::CGradientProgressCtrl;
using vantor::platform::Colour;

namespace {

Colour at(const QImage& img, int x, int y) {
  const QColor c = img.pixelColor(x, y);
  return rgb(c.red(), c.green(), c.blue());
}

// A bar as the main panel sets it up: 0..100, black to blue, white percent text.
struct Bar {
  explicit Bar(int width, int height = 30) {
    bar.resize(width, height);
    bar.SetRange(0, 100);
    bar.SetPos(0);
    bar.m_clrStart = rgb(0, 0, 0);
    bar.m_clrEnd = rgb(0, 0, 255);
    bar.m_clrText = rgb(255, 255, 255);
    bar.m_clrBkgnd = rgb(200, 200, 200);
    bar.m_bShowPercent = true;
  }
  QImage paint() { return bar.grab().toImage().convertToFormat(QImage::Format_RGB32); }
  CGradientProgressCtrl bar;
};

bool hasColourIn(const QImage& img, Colour colour, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (at(img, x, y) == colour) return true;
  return false;
}

// White text (of which antialiasing may leave no pixel pure white).
bool hasTextIn(const QImage& img, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.red() >= 230 && c.green() >= 230 && c.blue() >= 230) return true;
    }
  return false;
}

TEST(GradientProgressCtrl, DefaultsAreThoseOfAFreshBar) {
  CGradientProgressCtrl bar;
  EXPECT_EQ(bar.m_nLower, 0);
  EXPECT_EQ(bar.m_nUpper, 100);
  EXPECT_EQ(bar.m_nPos, 0);
  EXPECT_EQ(bar.m_clrStart, rgb(0, 0, 128));
  EXPECT_EQ(bar.m_clrEnd, rgb(0, 0, 255));
  EXPECT_EQ(bar.m_clrText, rgb(255, 255, 255));
  EXPECT_EQ(bar.m_clrBkgnd, buttonFaceColour());
  EXPECT_FALSE(bar.m_bShowPercent);
}

// The frame around the part of the bar not yet reached: darker than the background.
bool isFrame(Colour c) { return c != rgb(200, 200, 200) && (c & 0xFF) < 200 && (c & 0xFF) == ((c >> 8) & 0xFF); }

TEST(GradientProgressCtrl, PositionZeroShowsBackgroundAndZeroPercent) {
  Bar b(450);
  const QImage img = b.paint();
  for (int x = 1; x < 449; ++x) {
    ASSERT_EQ(at(img, x, 1), rgb(200, 200, 200)) << x;
    ASSERT_EQ(at(img, x, 28), rgb(200, 200, 200)) << x;
  }
  EXPECT_TRUE(hasTextIn(img, QRect(200, 5, 50, 20))) << "the 0% text";
  EXPECT_FALSE(hasColourIn(img, rgb(0, 0, 0), QRect(1, 1, 5, 28))) << "the first band is covered";
}

TEST(GradientProgressCtrl, HalfwayOn450PixelsDrawsBandsUpToTheCrossingOne) {
  Bar b(450);
  b.bar.m_bShowPercent = false;
  b.bar.SetPos(50);
  const QImage img = b.paint();
  // Filled width 225. Band width 450/255: band 127 spans 224..225, band 128 (which crosses
  // 225) spans 225..226 and is drawn in full; the background starts at 227.
  for (int y : {0, 15, 29}) {
    EXPECT_EQ(at(img, 0, y), rgb(0, 0, 0));
    EXPECT_EQ(at(img, 175, y), rgb(0, 0, 99));
    EXPECT_EQ(at(img, 176, y), rgb(0, 0, 100));
    EXPECT_EQ(at(img, 224, y), rgb(0, 0, 127));
    EXPECT_EQ(at(img, 225, y), rgb(0, 0, 128));
    EXPECT_EQ(at(img, 226, y), rgb(0, 0, 128));
  }
  for (int x = 227; x < 449; ++x) {
    ASSERT_EQ(at(img, x, 15), rgb(200, 200, 200)) << x;
    ASSERT_TRUE(isFrame(at(img, x, 0)) && isFrame(at(img, x, 29))) << "framed at " << x;
  }
  EXPECT_TRUE(isFrame(at(img, 449, 15)));
  b.bar.m_bShowPercent = true;
  const QImage withText = b.paint();
  EXPECT_TRUE(hasTextIn(withText, QRect(190, 5, 70, 20))) << "the 50% text";
}

// A failed bar shows red wherever it is, also at 0 (a slot that sent nothing), keeps its
// percent text, and is back in its own colours once the mark is cleared.
TEST(GradientProgressCtrl, AFailedBarIsRedAtEveryPositionUntilTheMarkIsCleared) {
  auto reddish = [](Colour c) {
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return r > g + 20 && r > b + 20;
  };
  for (int pos : {0, 29, 100}) {
    SCOPED_TRACE(pos);
    Bar b(450);
    b.bar.SetPos(pos);
    b.bar.SetFailed(true);
    EXPECT_TRUE(b.bar.IsFailed());
    const QImage img = b.paint();
    for (int x : {2, 100, 300, 447}) EXPECT_TRUE(reddish(at(img, x, 15))) << "at " << x << ": " << std::hex << at(img, x, 15);
    EXPECT_TRUE(hasTextIn(img, QRect(190, 5, 70, 20))) << "the percent text";
    b.bar.SetFailed(false);
    const QImage back = b.paint();
    EXPECT_FALSE(reddish(at(back, 2, 15)));
    if (pos == 100) {
      EXPECT_GT((at(back, 447, 15) >> 16) & 0xFF, 200u) << "the blue end";
    } else {
      EXPECT_EQ(at(back, 447, 15), rgb(200, 200, 200));
    }
  }
}

TEST(GradientProgressCtrl, FullBarHas255BandsFromBlackToBlue) {
  Bar b(450);
  b.bar.SetPos(100);
  b.bar.m_bShowPercent = false;
  const QImage img = b.paint();
  std::set<Colour> colours;
  int lastBlue = -1;
  for (int x = 0; x < 450; ++x) {
    const Colour c = at(img, x, 0);
    ASSERT_EQ(c & 0x00FFFF, 0u) << "only blue varies, at " << x;
    const int blue = static_cast<int>(c >> 16);
    ASSERT_GE(blue, lastBlue) << x;
    ASSERT_LE(blue - lastBlue, 1) << x;
    lastBlue = blue;
    colours.insert(c);
  }
  EXPECT_EQ(colours.size(), 255u);
  EXPECT_EQ(at(img, 0, 0), rgb(0, 0, 0));
  EXPECT_EQ(at(img, 449, 0), rgb(0, 0, 254));  // the last band: start + 254 steps
  b.bar.m_bShowPercent = true;
  EXPECT_TRUE(hasTextIn(b.paint(), QRect(190, 5, 70, 20))) << "100%";
}

TEST(GradientProgressCtrl, PositionOutsideTheRangePaintsButtonFaceWithoutText) {
  for (int pos : {-1, 101, 1000}) {
    Bar b(200);
    b.bar.SetPos(pos);
    const QImage img = b.paint();
    for (int y = 1; y + 1 < img.height(); ++y)
      for (int x = 1; x + 1 < img.width(); ++x)
        ASSERT_EQ(at(img, x, y), buttonFaceColour()) << pos << " at " << x << "," << y;
    EXPECT_NE(at(img, 0, 0), buttonFaceColour()) << "framed";
  }
}

TEST(GradientProgressCtrl, EqualColoursShowTheBackgroundWithTheText) {
  Bar b(300);
  b.bar.m_clrStart = b.bar.m_clrEnd = rgb(10, 20, 30);
  b.bar.SetPos(70);
  const QImage img = b.paint();
  for (int x = 1; x < 299; ++x) ASSERT_EQ(at(img, x, 1), rgb(200, 200, 200)) << x;
  EXPECT_TRUE(hasTextIn(img, QRect(120, 5, 60, 20))) << "70%";
  EXPECT_FALSE(hasColourIn(img, rgb(10, 20, 30), img.rect()));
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
  EXPECT_EQ(at(img, 119, 15), rgb(0, 0, 76));
  EXPECT_EQ(at(img, 120, 15), rgb(0, 0, 77));
  EXPECT_EQ(at(img, 121, 15), rgb(0, 0, 77));
  EXPECT_EQ(at(img, 122, 15), rgb(200, 200, 200));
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

double luminance(QColor c) {
  auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(QColor a, QColor b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Of the pixels the percent text paints in (about) its own colour, the share whose outline is
// seen: a neighbouring pixel stands out from it by a contrast of 3:1 or more, be that an
// outline or the band or background beneath.
double legibleShare(Bar& b) {
  b.bar.m_bShowPercent = false;
  const QImage plain = b.paint();
  b.bar.m_bShowPercent = true;
  const QImage text = b.paint();
  const QColor ink(vantor::platform::redOf(b.bar.m_clrText), vantor::platform::greenOf(b.bar.m_clrText),
                   vantor::platform::blueOf(b.bar.m_clrText));
  auto near = [](QColor a, QColor c) {
    return std::abs(a.red() - c.red()) <= 40 && std::abs(a.green() - c.green()) <= 40 &&
           std::abs(a.blue() - c.blue()) <= 40;
  };
  int inked = 0, seen = 0;
  for (int y = 1; y + 1 < text.height(); ++y)
    for (int x = 1; x + 1 < text.width(); ++x) {
      const QColor here = text.pixelColor(x, y);
      if (here == plain.pixelColor(x, y) || !near(here, ink)) continue;
      ++inked;
      double best = 1.0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) best = std::max(best, contrast(here, text.pixelColor(x + dx, y + dy)));
      if (best >= 3.0) ++seen;
    }
  return inked == 0 ? 0.0 : static_cast<double>(seen) / inked;
}

// An idle bar on a panel of its own colour: the frame shows where it is, all round; once the
// bar fills, the frame stays around the part not reached and never covers a band.
TEST(GradientProgressCtrl, AnIdleBarIsFramedOnAPanelOfItsOwnColour) {
  Bar b(300, 14);
  b.bar.m_clrBkgnd = buttonFaceColour();
  b.bar.m_bShowPercent = false;
  const QColor face(vantor::platform::redOf(buttonFaceColour()), vantor::platform::greenOf(buttonFaceColour()),
                    vantor::platform::blueOf(buttonFaceColour()));
  auto edgeStandsOut = [&](const QImage& img, int x, int y) { return contrast(img.pixelColor(x, y), face) >= 2.0; };
  const QImage idle = b.paint();
  for (int x = 0; x < 300; ++x) ASSERT_TRUE(edgeStandsOut(idle, x, 0) && edgeStandsOut(idle, x, 13)) << x;
  for (int y = 0; y < 14; ++y) ASSERT_TRUE(edgeStandsOut(idle, 0, y) && edgeStandsOut(idle, 299, y)) << y;

  b.bar.SetPos(100);
  const QImage full = b.paint();
  EXPECT_EQ(at(full, 0, 0), rgb(0, 0, 0)) << "no frame over the bands";
  EXPECT_EQ(at(full, 299, 13), rgb(0, 0, 254));
}

// The percent text reads at every position, over the dark and the light bands and over the
// background, in the colours of both panels.
TEST(GradientProgressCtrl, PercentTextStandsOutFromEveryBandAndTheBackground) {
  const struct {
    const char* panel;
    Colour start, end, text;
  } schemes[] = {{"main", rgb(0, 0, 0), rgb(0, 0, 255), rgb(255, 255, 255)},
                 {"voice", rgb(0, 128, 128), rgb(0, 0, 128), rgb(0, 128, 0)}};
  for (const auto& scheme : schemes) {
    Bar b(300, 14);
    b.bar.m_clrBkgnd = buttonFaceColour();
    b.bar.m_clrStart = scheme.start;
    b.bar.m_clrEnd = scheme.end;
    b.bar.m_clrText = scheme.text;
    for (int pos = 0; pos <= 100; pos += 5) {
      b.bar.SetPos(pos);
      const double share = legibleShare(b);
      EXPECT_GE(share, 0.9) << scheme.panel << " at " << pos << "%";
    }
  }
}

TEST(GradientProgressCtrl, ScreenshotsAt0_50_100PercentShowThatShareFilled) {
  Bar b(450, 24);
  for (int pos : {0, 50, 100}) {
    b.bar.SetPos(pos);
    const QImage img = b.paint();
    int filled = 0;  // a row above the percent text, inside the frame
    for (int x = 1; x + 1 < img.width(); ++x)
      if (at(img, x, 2) != rgb(200, 200, 200)) ++filled;
    EXPECT_NEAR(filled, (img.width() - 2) * pos / 100, 3) << pos << "%";
    EXPECT_TRUE(vantor::test::saveScreenshot(img, "gradient_bar_" + std::to_string(pos))) << pos;
  }
}

}  // namespace
