// What the voice data panel and the image files panel share: Enter outside a push button is OK
// while OK is enabled, Esc is Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "imagegen/sel_img_files.h"
#include "tests/panels/panels_fixture.h"
#include "voicegen/sel_wav_files.h"

namespace vantor::panels_test {
namespace {

// A table row: the label SCOPED_TRACE prints on failure, a factory that builds the panel on the
// fixture's doubles, and the message its OK job gives for an empty list.
struct JobPanelCase {
  const char* name;
  std::function<std::unique_ptr<platform::CJobPanel>(platform::UiServices)> make;
  const char* emptyListMessage;  // what OK says for an empty list
};

// Both panels are built with no files listed, so OK starts a job that ends at once with the
// empty-list message.
const JobPanelCase kCases[] = {
    {"voice", [](platform::UiServices ui) { return std::make_unique<voicegen::CSelWavFiles>(ui); }, "No Wav Files"},
    {"image", [](platform::UiServices ui) { return std::make_unique<imagegen::CSelImgFiles>(ui); }, "No Image Files"},
};

TEST(JobPanels, EnterInTheAddressIsOkWhileOkIsEnabledAndEscIsCancel) {
  for (const JobPanelCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Services services;
    std::unique_ptr<platform::CJobPanel> panel = c.make(services.ui());
    panel->Create();
    auto* ok = panel->item<QPushButton>(platform::IDOK);
    auto* address = panel->item<QLineEdit>(1026);
    QApplication::setActiveWindow(panel.get());
    // Return must reach the line edit and not a push button; the assertion stops the case if focus
    // went elsewhere.
    address->setFocus();
    ASSERT_EQ(panel->focusWidget(), address);
    ok->setEnabled(false);
    QTest::keyClick(address, Qt::Key_Return);
    // Gives any job that a disabled OK might have queued 50 ms to show a box before the check that
    // none came.
    pump(50);
    EXPECT_TRUE(services.boxes.texts().empty()) << "a disabled OK starts nothing";
    ok->setEnabled(true);
    QTest::keyClick(address, Qt::Key_Return);

    // The job reports through the event loop, so the loop runs until the recorded box appears.
    ASSERT_TRUE(pumpUntil([&] { return !services.boxes.texts().empty(); }));
    EXPECT_EQ(services.boxes.texts(), std::vector<std::string>{c.emptyListMessage});
    EXPECT_TRUE(panel->isVisible()) << "Enter started the job; it did not close the panel";
    QTest::keyClick(address, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->result(), QDialog::Rejected);
  }
}

}  // namespace
}  // namespace vantor::panels_test
