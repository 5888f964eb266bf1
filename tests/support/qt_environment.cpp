// One QApplication for the whole test program (offscreen platform unless told otherwise). What
// the panels remember lives in a settings folder of the test program's own (never the user's),
// also for the programs it starts, and is forgotten before every test, so each test starts from
// the panels' defaults.
#include <QApplication>
#include <QSettings>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

class QtEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char folder[] = "/tmp/vantor-settings-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
      std::perror("vantor test: no settings folder of its own");
      std::abort();
    }
    settingsFolder_ = folder;
    setenv("XDG_CONFIG_HOME", settingsFolder_.c_str(), 1);
    app_ = new QApplication(argc_, argv_);
    QApplication::setOrganizationName(QStringLiteral("Vantor"));
    QApplication::setApplicationName(QStringLiteral("Vantor"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(settingsFolder_));
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
    std::error_code ignored;
    if (!settingsFolder_.empty()) std::filesystem::remove_all(settingsFolder_, ignored);
  }

 private:
  int argc_ = 1;
  char name_[16] = "vantor_test";
  char* argv_[2] = {name_, nullptr};
  QApplication* app_ = nullptr;
  std::string settingsFolder_;
};

class ForgetSettings : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { QSettings().clear(); }
};

const auto* const kEnv = testing::AddGlobalTestEnvironment(new QtEnvironment);
const bool kForget = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new ForgetSettings);
  return true;
}();

}  // namespace
