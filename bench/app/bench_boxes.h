// The message boxes of a panel under a benchmark: nobody is there to answer, so each box is
// written on standard error and answered OK.
#pragma once

#include <cstdio>
#include <string>

#include "platform/ui_services.h"

namespace vantor::bench {

class NoBoxes : public platform::MessageBoxService {
 public:
  platform::BoxAnswer show(QWidget*, const std::string& text, const std::string&, platform::BoxKind) override {
    std::fprintf(stderr, "message box: %s\n", text.c_str());
    return platform::BoxAnswer::Ok;
  }
};

}  // namespace vantor::bench
