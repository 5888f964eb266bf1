#include "panel_fixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>

#include "app/resource_ids.h"

namespace vantor::test {

PanelHarness::PanelHarness(serial::ComPortMap ports, std::string aboutText) {
  // Without a simulator (which sets the backend itself) the panel sees no device.
  if (std::getenv("RZ8USB_BACKEND") == nullptr) ::setenv("RZ8USB_BACKEND", "none", 1);
  app::PanelOptions options;
  options.ui = platform::UiServices{&boxes, &files};
  options.comPorts = std::move(ports);
  options.aboutMenuText = std::move(aboutText);
  panel_ = std::make_unique<app::CRS232TestDlg>(std::move(options));
  panel_->Create();
}

PanelHarness::~PanelHarness() { panel_.reset(); }

std::vector<std::string> PanelHarness::statusLines() const {
  std::vector<std::string> lines;
  for (int i = 0; i < panel_->statusList()->count(); ++i)
    lines.push_back(panel_->statusList()->item(i)->text().toStdString());
  return lines;
}

std::string PanelHarness::editText(int id) const {
  return panel_->item<QLineEdit>(id)->text().toStdString();
}

void PanelHarness::click(int id) {
  auto* button = panel_->item<QAbstractButton>(id);
  if (button->isVisible()) QTest::mouseClick(button, Qt::LeftButton);
  else button->click();  // hidden controls: the command they would send
}

bool PanelHarness::download() {
  click(app::IDC_DOWNLOAD);
  return pumpUntil([this] { return !panel_->downloadRunning(); }, 60000);
}

void PanelHarness::saveScreenshot(const std::string& name) {
  const QString dir = QStringLiteral(VANTOR_BIN_DIR "/../screenshots");
  QDir().mkpath(dir);
  panel_->grab().save(dir + "/" + QString::fromStdString(name) + ".png");
}

void pump(int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace vantor::test
