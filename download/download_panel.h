// What the download engine uses of its panel. The main panel implements it by reaching its
// window from the engine's worker thread (app/download_run.h), the command line with standard
// output and standard error, the tests with recorders.
//
// The engine runs to completion in the thread that calls run(), and makes every call below on
// that thread; an implementation that lives on another thread passes them on (the main panel
// posts status lines, button states and progress, and shows message boxes on its own thread
// while the engine waits for the operator).
#pragma once

#include <string>

#include "download/slot_report.h"
#include "download/slot_table.h"

namespace vantor::download {

// Local time, as the status list shows it (month 1..12, day 1..31).
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class DownloadPanel {
 public:
  virtual ~DownloadPanel() = default;

  // The file chosen for a slot (m_strFwPath, m_strDbPath, m_strVoicePath, m_strFontPath);
  // empty when the slot is not used.
  virtual std::string slotPath(int slot) const = 0;

  // Appends a line at the end of the status list and makes that line the list's anchor.
  virtual void appendStatusLine(const std::string& line) = 0;

  // A modal message box with the text and an OK button, under the program's title. Returns
  // when the operator has closed it.
  virtual void messageBox(const std::string& text) = 0;

  // A modal message box of the panel with caption "Error", the information icon and an OK
  // button.
  virtual void errorBox(const std::string& text) = 0;

  // Enables or disables the Download button at once.
  virtual void enableDownloadButton(bool enable) = 0;

  // The progress bar of a slot: SetRange(lower, upper) and SetPos(position).
  virtual void setProgressRange(int slot, int lower, int upper) = 0;
  virtual void setProgressPos(int slot, int position) = 0;

  // The Download button's state, queued behind what the panel has still to do: when the
  // panel gets to it, the button is enabled or disabled and the controls are refreshed from the
  // panel's data. The engine queues false at its start and true at its end.
  virtual void postDownloadButton(bool enable) = 0;

  // A slot's progress, once per chunk: its bar goes to `position`, the payload bytes sent
  // divided by the slot's step. The value is not clamped: small payloads end above 100. The
  // engine does not wait for the bar to show it (a panel on another thread posts it, and may
  // leave out a report whose position its bar already has).
  virtual void slotProgress(int slot, long position) = 0;

  // The presence monitor's flag m_bUsbPresent. The engine reads it once per slot, just before
  // the transfer; it may change while a message box of the engine is open.
  virtual bool usbPresent() const = 0;

  // The local clock, for the time line. Default: the system's local time.
  virtual LocalTime localTime() const;

  // The pause before a retried write (Sleep). Default: sleeps for `milliseconds`.
  virtual void pause(int milliseconds);

  // Asked before every write: true makes the engine end the transfer at this chunk boundary and
  // send no later slot (a panel that is being closed). Default: never.
  virtual bool stopRequested() const { return false; }

  // A slot's turn begins (before its header check); messages until slotEnded are about it.
  // Default: nothing.
  virtual void slotStarted(int) {}

  // How a slot ended: called once for every slot that was logged or failed (not for unused
  // ones), right after it. Default: nothing.
  virtual void slotEnded(int slot, const SlotReport& report);
};

}  // namespace vantor::download
