#include "app/bundle_opening.h"

namespace vantor::app {

BundleOpening::BundleOpening(platform::WindowHandle window, std::string path, Done done) {
  worker_ = std::thread([this, window, path = std::move(path), done = std::move(done)] {
    auto check = std::make_shared<bundle::BundleCheck>();
    const auto goOn = [this](const std::string&, std::uint64_t, std::uint64_t) { return !stop_.load(); };
    std::shared_ptr<const bundle::Bundle> opened = bundle::openBundle(path, check.get(), goOn);
    // The last thing the worker does: the panel may join it from `done`.
    platform::PostCall(window, [done, opened, check] { done(opened, *check); });
  });
}

BundleOpening::~BundleOpening() {
  requestStop();
  join();
}

void BundleOpening::join() {
  if (worker_.joinable()) worker_.join();
}

}  // namespace vantor::app
