// A release bundle the operator opened, checked on a worker thread: the check reads the whole
// archive, and the panel keeps painting and answering meanwhile. The panel's thread never waits
// for it: requestStop() asks the check to end at its next piece, and the end arrives on the
// panel's thread as one call.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "bundle/bundle_reader.h"
#include "platform/panel_worker.h"

namespace vantor::app {

class BundleOpening {
 public:
  // Runs on the window's thread once the check has ended: the bundle, or null when it was
  // refused or stopped, and what the check found. Never, when the window has gone first.
  using Done = std::function<void(std::shared_ptr<const bundle::Bundle> bundle, const bundle::BundleCheck& check)>;

  // Starts the check of the bundle at `path`.
  // Going, it asks the check to stop and waits for it: once `done` has run, or the window has
  // gone.
  BundleOpening(platform::WindowHandle window, std::string path, Done done);

  void requestStop() { worker_.requestStop(); }

 private:
  platform::PanelWorker worker_;
};

}  // namespace vantor::app
