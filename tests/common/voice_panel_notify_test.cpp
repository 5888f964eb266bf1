/*
 * Checks that PostToVoicePanel hands each pair to the target registered in g_hVoicePanelWnd and
 * returns false while none is registered; the recording target keeps the pairs in the order they
 * arrive.
 */
#include "common/voice_panel_notify.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace vantor::common {
namespace {

class RecordingTarget : public VoicePanelTarget {
 public:
  bool post(std::uint32_t w, std::int32_t l) override {
    posts.emplace_back(w, l);
    return true;
  }
  std::vector<std::pair<std::uint32_t, std::int32_t>> posts;
};

TEST(PostToVoicePanel, ReachesTheRegisteredPanelAndIsLostWithoutOne) {
  // Clearing first keeps the test from depending on a target that another test left registered.
  g_hVoicePanelWnd.clear();
  EXPECT_FALSE(PostToVoicePanel(1, 50));

  auto panel = std::make_shared<RecordingTarget>();
  g_hVoicePanelWnd.set(panel);
  EXPECT_TRUE(PostToVoicePanel(1, 50));
  EXPECT_TRUE(PostToVoicePanel(0, 3));
  g_hVoicePanelWnd.clear();
  EXPECT_FALSE(PostToVoicePanel(2, 1));

  const std::vector<std::pair<std::uint32_t, std::int32_t>> expected = {{1, 50}, {0, 3}};
  EXPECT_EQ(panel->posts, expected);
}

}  // namespace
}  // namespace vantor::common
