/*
 * Builds each panel as a fixed-size client widget, measured in dialog units, inside a scroll area,
 * and routes button clicks, menu actions and timer ticks into WindowProc as WM_COMMAND or WM_TIMER
 * with the control's or timer's id. Controls are kept by id in controls_, which GetDlgItem, the
 * DDX functions and the enable helpers read. OnInitDialog runs once, through Create or DoModal,
 * and copies the fields into the controls with UpdateData(false). fitToScreen later gives up the
 * fixed size only when the screen cannot hold the panel.
 */
#include "platform/dialog.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "platform/panel_fit.h"

namespace vantor::platform {

// Tries a single-line edit, then a multi-line edit, then a label; an unknown id or any other
// widget leaves both the value and the control untouched. Text goes through the local 8-bit
// encoding in both directions.
void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
  QWidget* w = pDX->m_pDlgWnd->GetDlgItem(id);
  if (auto* edit = dynamic_cast<QLineEdit*>(w)) {
    if (pDX->m_bSaveAndValidate) value = edit->text().toLocal8Bit().toStdString();
    else edit->setText(QString::fromLocal8Bit(value.c_str()));
  } else if (auto* text = dynamic_cast<QPlainTextEdit*>(w)) {
    if (pDX->m_bSaveAndValidate) value = text->toPlainText().toLocal8Bit().toStdString();
    else text->setPlainText(QString::fromLocal8Bit(value.c_str()));
  } else if (auto* label = dynamic_cast<QLabel*>(w)) {
    if (pDX->m_bSaveAndValidate) value = label->text().toLocal8Bit().toStdString();
    else label->setText(QString::fromLocal8Bit(value.c_str()));
  }
}

// The units and the widget font come from the same dialogFont, so the pixel sizes match the text
// drawn. For example, cx 200 with baseX 7 gives a client 200*7/4 = 350 px wide.
CDialog::CDialog(int cx, int cy, int pointSize, UiServices services, QWidget* parent)
    : QDialog(parent), services_(services), units_(dialogFont(pointSize)) {
  setFont(dialogFont(pointSize));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  client_ = new QWidget;
  client_->setFixedSize(units_.x(cx), units_.y(cy));
  view_ = new PanelScrollArea(this);
  view_->setWidget(client_);
  layout->addWidget(view_);
  setFixedSize(client_->size());
  fitOnPlacement(*this, [this] { fitToScreen(); });
  window_ = std::make_unique<MessageWindow>(
      [this](MessageCode msg, MessageParam w, MessageValue l) { return WindowProc(msg, w, l); });
}

CDialog::~CDialog() {
  // The handle dies first: workers' messages from now on are refused or dropped.
  window_.reset();
  // Destroying the QTimers stops them, so no WM_TIMER reaches WindowProc once the object is being
  // torn down.
  timers_.clear();
}

void CDialog::Create() {
  // A second call does nothing, and does not even show the window again.
  if (created_) return;
  created_ = true;
  OnInitDialog();
  show();
}

bool CDialog::DoModal() {
  // A panel already opened by Create is not initialised a second time.
  if (!created_) {
    created_ = true;
    OnInitDialog();
  }
  setModal(true);
  return exec() == QDialog::Accepted;
}

// Only controls already placed are found by GetDlgItem, so controls must exist before this runs
// for the exchange to reach them.
bool CDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

// true copies the controls into the fields, false the fields into the controls; the result is
// always true, because no validation can fail here.
bool CDialog::UpdateData(bool bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate != false);
  DoDataExchange(&dx);
  return true;
}

QWidget* CDialog::GetDlgItem(int id) const {
  const auto it = controls_.find(id);
  // nullptr for any id never placed; placeControl records only ids above 0.
  return it == controls_.end() ? nullptr : it->second;
}

void CDialog::EnableDlgItem(int id, bool enable) {
  if (QWidget* w = GetDlgItem(id)) w->setEnabled(enable);
}

bool CDialog::IsDlgItemEnabled(int id) const {
  const QWidget* w = GetDlgItem(id);
  return w != nullptr && w->isEnabled();
}

void CDialog::SetTimer(unsigned id, int periodMs) {
  // operator[] makes an empty slot on the first use of an id; the timer is created and connected
  // only then, and later calls just restart it.
  auto& timer = timers_[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, this, [this, id] { WindowProc(WM_TIMER, id, 0); });
  }
  timer->start(periodMs);
}

// Erasing the entry deletes the QTimer, which stops it; an unknown id does nothing.
void CDialog::KillTimer(unsigned id) { timers_.erase(id); }

int CDialog::TimerPeriod(unsigned id) const {
  const auto it = timers_.find(id);
  // -1 both for an id that was never set or was killed and for a timer that is not active.
  return it == timers_.end() || !it->second->isActive() ? -1 : it->second->interval();
}

MessageResult CDialog::WindowProc(MessageCode msg, MessageParam wParam, MessageValue lParam) {
  (void)lParam;
  // Only the low 16 bits carry the id: wParam 0x10005 gives OnCommand(5). The base ignores every
  // other message, WM_TIMER included.
  if (msg == WM_COMMAND) OnCommand(static_cast<int>(wParam & 0xFFFF));
  return 0;
}

void CDialog::done(int result) {
  // Runs for accept, reject and any other result alike.
  keepSettings();
  QDialog::done(result);
}

BoxAnswer CDialog::AfxMessageBox(const std::string& text) {
  return services_.boxes->show(this, text, kAppTitle, kPlainBox);
}

BoxAnswer CDialog::MessageBox(const std::string& text, const std::string& caption, BoxKind kind) {
  return services_.boxes->show(this, text, caption, kind);
}

void CDialog::placeControl(int id, QWidget* widget, int x, int y, int cx, int cy, bool visible) {
  widget->setParent(client_);
  // A label can only grow: a 50-unit width at baseX 7 gives 88 px, and a sizeHint of 120 widens it
  // to 120. A hidden or empty label keeps the template's width.
  QRect area = units_.rect(x, y, cx, cy);
  // A static text keeps its place; where the desktop font is wider than the template's, the
  // text runs on to the right instead of being cut.
  if (auto* label = dynamic_cast<QLabel*>(widget); label && visible && !label->text().isEmpty())
    area.setWidth(std::max(area.width(), label->sizeHint().width()));
  widget->setGeometry(area);
  // Ids of 0 or below are neither registered nor connected. Placing another widget under the same
  // id makes GetDlgItem return the newer one.
  if (id > 0) {
    controls_[id] = widget;
    // Every QAbstractButton counts, check boxes and radio buttons included.
    if (auto* button = dynamic_cast<QAbstractButton*>(widget)) {
      QObject::connect(button, &QAbstractButton::clicked, this,
                       [this, id] { WindowProc(WM_COMMAND, static_cast<MessageParam>(id), 0); });
    }
  }
  widget->setVisible(visible);
}

// The menu bar's height is taken from the room the view gets and added back for the window.
// Without a screen, the room is exactly the whole window, so the view keeps its content size.
void CDialog::fitToScreen() {
  const int menuHeight = menuBar_ ? menuBar_->sizeHint().height() : 0;
  const QSize content = client_->size();
  const QSize whole(content.width(), content.height() + menuHeight);
  const QScreen* where = screen();
  const QRect room = where ? where->availableGeometry() : QRect(QPoint(0, 0), whole);
  const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  const QSize viewRoom(room.width() - frame.left() - frame.right(),
                       room.height() - frame.top() - frame.bottom() - menuHeight);
  const QSize shown = fittedViewSize(content, viewRoom, style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_));
  const QSize window(shown.width(), shown.height() + menuHeight);
  if (shown == content) {
    setFixedSize(window);
  } else {
    // Cut to the room: the operator may make it smaller still, or larger up to the whole panel.
    setMinimumSize(window.boundedTo(QSize(160, 120)));
    setMaximumSize(whole.expandedTo(window));
    resize(window);
  }
  keepFrameOnScreen(*this);
}

QMenu* CDialog::menu(const QString& title) {
  // The bar is made on the first call, and the fixed size grows by its height so the client stays
  // whole.
  if (!menuBar_) {
    menuBar_ = new QMenuBar(this);
    static_cast<QVBoxLayout*>(layout())->setMenuBar(menuBar_);
    setFixedSize(client_->width(), client_->height() + menuBar_->sizeHint().height());
  }
  for (QAction* a : menuBar_->actions()) {
    // Looks menus up by title: asking for the same title again returns the existing menu, and
    // actions without a menu are skipped.
    if (a->menu() && a->text() == title) return a->menu();
  }
  return menuBar_->addMenu(title);
}

void CDialog::addMenuCommand(QMenu* m, const QString& text, int id) {
  QAction* action = m->addAction(text);
  QObject::connect(action, &QAction::triggered, this,
                   [this, id] { WindowProc(WM_COMMAND, static_cast<MessageParam>(id), 0); });
}

void CDialog::keyPressEvent(QKeyEvent* e) {
  // Enter while no push button has the focus closes the panel as OK, Esc as Cancel.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
      dynamic_cast<QPushButton*>(focusWidget()) == nullptr) {
    accept();
    return;
  }
  // Esc, and Enter on a focused push button, go to QDialog's own handling.
  QDialog::keyPressEvent(e);
}

}  // namespace vantor::platform
