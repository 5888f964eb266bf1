// One QApplication for the whole test program (offscreen platform unless told otherwise).
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class QtEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    app_ = new QApplication(argc_, argv_);
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  int argc_ = 1;
  char name_[16] = "vantor_test";
  char* argv_[2] = {name_, nullptr};
  QApplication* app_ = nullptr;
};

const auto* const kEnv = testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
