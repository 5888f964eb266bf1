// A radio button that does not check itself when clicked and ignores its siblings: the panel's
// handler sets every check state (the plain, not automatic, radio button).
#pragma once

#include <QRadioButton>

namespace vantor::platform {

class CPlainRadioButton : public QRadioButton {
 public:
  explicit CPlainRadioButton(const QString& caption, QWidget* parent = nullptr)
      : QRadioButton(caption, parent) {
    setAutoExclusive(false);
  }
  void SetCheck(bool checked) { setChecked(checked); }
  bool GetCheck() const { return isChecked(); }

 protected:
  void nextCheckState() override {}
};

}  // namespace vantor::platform
