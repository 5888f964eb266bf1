// The modal panel base. A panel builds its controls by id at dialog-unit positions, keeps its
// state in fields, and exchanges them with the controls in one place (DoDataExchange, run by
// UpdateData). Its messages (commands of its controls, timers, posted and sent messages) all
// arrive in WindowProc on the panel's thread.
//
// The window has the panel's own size and cannot be resized, as long as the screen has room for
// it. On a smaller screen (or at a large scale) the window is cut to the room the screen leaves
// and the controls scroll inside it; the controls keep their layout, and the one with the
// keyboard focus is always scrolled into view.
#pragma once

#include <QDialog>
#include <QTimer>
#include <map>
#include <memory>
#include <string>

#include "platform/dialog_units.h"
#include "platform/message_window.h"
#include "platform/ui_services.h"

class QMenuBar;
class QMenu;
class QScrollArea;

namespace vantor::platform {

class CDialog;

class CDataExchange {
 public:
  CDataExchange(CDialog* dlg, bool save) : m_pDlgWnd(dlg), m_bSaveAndValidate(save) {}
  CDialog* m_pDlgWnd;
  bool m_bSaveAndValidate;
};

// Text of an edit (single- or multi-line) or a static.
void DDX_Text(CDataExchange* pDX, int id, std::string& value);

class CDialog : public QDialog {
 public:
  // `cx`, `cy`: the template's size in dialog units; `pointSize`: its font size.
  CDialog(int cx, int cy, int pointSize, UiServices services, QWidget* parent = nullptr);
  ~CDialog() override;

  // Creates the window, runs OnInitDialog once and shows it; for a panel that a test drives.
  void Create();
  // Runs the panel modally until it closes; true when it was accepted (OK).
  bool DoModal();
  bool IsCreated() const { return created_; }

  virtual bool OnInitDialog();
  bool UpdateData(bool bSaveAndValidate = true);

  WindowHandle GetSafeHwnd() { return window_.get(); }
  // Ends the window handle early: a panel whose workers outlive its fields calls it first in
  // its destructor, so their messages are refused from then on.
  void DestroyMessageWindow() { window_.reset(); }
  QWidget* GetDlgItem(int id) const;
  template <typename W>
  W* item(int id) const {
    return dynamic_cast<W*>(GetDlgItem(id));
  }
  void EnableDlgItem(int id, bool enable);
  bool IsDlgItemEnabled(int id) const;

  // Timers: WM_TIMER with the timer id arrives in WindowProc. Setting an existing id again
  // restarts it with the new period.
  void SetTimer(unsigned id, int periodMs);
  void KillTimer(unsigned id);
  int TimerPeriod(unsigned id) const;  // -1 when the timer does not run

  // The message dispatcher: WM_COMMAND goes to OnCommand; override to handle more.
  virtual MessageResult WindowProc(MessageCode msg, MessageParam wParam, MessageValue lParam);
  virtual void OnCommand(int id) { (void)id; }

  // Closes the panel (QDialog's done); what the panel remembers for its next opening is kept
  // first (keepSettings).
  void done(int result) override;

  // Message boxes the way the framework shows them.
  BoxAnswer AfxMessageBox(const std::string& text);
  BoxAnswer MessageBox(const std::string& text, const std::string& caption, BoxKind kind);

  const DialogUnits& units() const { return units_; }
  // The window's menu bar; nullptr while it has no menu.
  QMenuBar* menuBar() const { return menuBar_; }
  // The scrolled view that holds the controls.
  QScrollArea* view() const { return view_; }
  // Sizes the window for its screen (see above) and keeps its frame on the screen. Done when
  // the window is shown, placed by the window manager, or goes to another screen.
  void fitToScreen();
  UiServices services() const { return services_; }

 protected:
  virtual void DoDataExchange(CDataExchange* pDX) { (void)pDX; }
  // Stores what the panel remembers (platform/panel_settings.h); run as the panel closes.
  virtual void keepSettings() {}

  // Places a control (owned by the panel) with its id at a dialog-unit rectangle. Push buttons
  // and menu items send WM_COMMAND with their id when clicked.
  template <typename W>
  W* addControl(int id, W* widget, int x, int y, int cx, int cy, bool visible = true) {
    placeControl(id, widget, x, y, cx, cy, visible);
    return widget;
  }
  void placeControl(int id, QWidget* widget, int x, int y, int cx, int cy, bool visible);
  // A menu of the window's menu bar, made on first use; its items send WM_COMMAND.
  QMenu* menu(const QString& title);
  void addMenuCommand(QMenu* menu, const QString& text, int id);
  QWidget* client() const { return client_; }

  void keyPressEvent(QKeyEvent* e) override;

 private:
  UiServices services_;
  DialogUnits units_;
  QWidget* client_;
  QScrollArea* view_;
  QMenuBar* menuBar_ = nullptr;
  std::unique_ptr<MessageWindow> window_;
  std::map<int, QWidget*> controls_;
  std::map<unsigned, std::unique_ptr<QTimer>> timers_;
  bool created_ = false;
};

}  // namespace vantor::platform
