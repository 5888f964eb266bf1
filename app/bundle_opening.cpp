/*
 * Runs the bundle check on a worker thread: openBundle fills a Checked pair away from the panel's
 * thread, and the done callback gets its bundle and check on the window's thread.
 */
#include "app/bundle_opening.h"

namespace vantor::app {

namespace {

struct Checked {
  std::shared_ptr<const bundle::Bundle> bundle;
  bundle::BundleCheck check;
};

}  // namespace

BundleOpening::BundleOpening(platform::WindowHandle window, std::string path, Done done) : worker_(window) {
  worker_.start(
      [path = std::move(path)](const std::atomic<bool>& stop) {
        Checked checked;
        // The progress callback ignores its arguments and answers false once a stop has been
        // requested, so the check can end at its next piece.
        const auto goOn = [&stop](const std::string&, std::uint64_t, std::uint64_t) { return !stop.load(); };
        checked.bundle = bundle::openBundle(path, &checked.check, goOn);
        return checked;
      },
      [done = std::move(done)](const Checked& checked) { done(checked.bundle, checked.check); });
}

}  // namespace vantor::app
