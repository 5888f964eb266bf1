// A button that paints a picture as its face (owner-drawn). Sized to the picture on request.
#pragma once

#include <QAbstractButton>
#include <QImage>

namespace vantor::platform {

class CBitmapButton : public QAbstractButton {
 public:
  explicit CBitmapButton(const QString& caption, QWidget* parent = nullptr);

  // Sets the face; the button shows it from the next paint on.
  void LoadBitmaps(const QImage& face);
  const QImage& face() const { return face_; }
  // Resizes the button to its picture.
  void SizeToContent();
  // Repaints at once (invalidate, erase, update now).
  void RedrawWindow();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage face_;
};

}  // namespace vantor::platform
