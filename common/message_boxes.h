// Message boxes as engines and jobs show them: a fixed text with an OK button. A panel shows
// them on its own thread (the caller waits until the operator has closed the box), the command
// line writes them to standard error, a test records them.
#pragma once

#include <string>

namespace vantor::common {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows `text` with the plain OK style and returns once it has been acknowledged.
  virtual void showMessage(const std::string& text) = 0;
  // A warning: the job goes on once it has been acknowledged. By default shown as a message.
  virtual void showWarning(const std::string& text) { showMessage(text); }
};

}  // namespace vantor::common
