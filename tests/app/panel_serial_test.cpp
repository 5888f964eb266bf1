// The main panel's serial console over a pair of pseudo-terminals.
#include <QAbstractButton>
#include <QComboBox>
#include <gtest/gtest.h>

#include "app/resource_ids.h"
#include "panel_fixture.h"
#include "platform/text_edit.h"
#include "socat_pair.h"

namespace vantor::test {
namespace {

using namespace vantor::app;

TEST(PanelSerial, ConnectShowsReceivedTextWithCarriageReturns) {
  SocatPair pair;
  ASSERT_TRUE(pair.ok());
  serial::ComPortMap ports;
  ports.assign(12, pair.ourEnd());
  PanelHarness h(ports);
  ASSERT_EQ(h.panel().portCombo()->count(), 1);
  EXPECT_EQ(h.panel().portCombo()->itemText(0).toStdString(), "COM12");
  EXPECT_EQ(h.panel().comSettings().m_nPort, 12);
  EXPECT_EQ(h.panel().comSettings().m_nSpeed, 115200);

  // Setting the index by code does not notify the panel here, so the test calls the speed handler
  // itself; index 1 should give 57600.
  h.panel().speedCombo()->setCurrentIndex(1);
  h.panel().OnSelchangeComSpeed();
  EXPECT_EQ(h.panel().comSettings().m_nSpeed, 57600);

  h.click(IDC_CONNECT);
  // Gtest builds the streamed text only when the assertion fails, and then the list holds at least
  // one box, so front() is valid.
  ASSERT_TRUE(h.boxes.boxes.empty()) << h.boxes.boxes.front().text;
  EXPECT_TRUE(h.panel().serialConnected());
  EXPECT_EQ(h.panel().item<QAbstractButton>(IDC_CONNECT)->text().toStdString(), "Connect OK!");

  // The 20000 characters mark where the received text starts, so it can be checked on its own
  // after it is appended.
  h.panel().console()->SetWindowText(std::string(20000, 'x'));  // never emptied on this path
  ASSERT_TRUE(pair.send("A\nB"));
  // "A\nB" is three bytes, and each newline is shown as "\r\n", so the text reaches 20000 + 4 =
  // 20004.
  ASSERT_TRUE(pumpUntil([&] { return h.panel().console()->GetWindowTextLength() >= 20004; }));
  EXPECT_EQ(h.panel().console()->GetWindowText().substr(20000), "A\r\nB");

  // The same button toggles, so a second click disconnects.
  h.click(IDC_CONNECT);
  EXPECT_FALSE(h.panel().serialConnected());
  EXPECT_EQ(h.panel().item<QAbstractButton>(IDC_CONNECT)->text().toStdString(), "Connect");
}

TEST(PanelSerial, WithoutPortsConnectFails) {
  PanelHarness h;
  h.click(IDC_CONNECT);  // COM0 at speed 0
  ASSERT_EQ(h.boxes.boxes.size(), 1u);
  EXPECT_EQ(h.boxes.boxes[0].text, "Fail connect!");
  EXPECT_FALSE(h.panel().serialConnected());
  EXPECT_EQ(h.panel().item<QAbstractButton>(IDC_CONNECT)->text().toStdString(), "Connect");
}

}  // namespace
}  // namespace vantor::test
