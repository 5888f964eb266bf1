// The preview picture of the image files panel (control 1043). It shows a picture with its
// top-left corner at the control's origin and grows to the picture's size; cleared, it shows
// the panel's background. Parts of what it shows can be painted over with the background.
#pragma once

#include <QImage>
#include <QWidget>

namespace vantor::imagegen {

class SelImgPreview : public QWidget {
 public:
  explicit SelImgPreview(QWidget* parent = nullptr);

  // Shows `picture` (a null image clears the preview).
  void SetImage(const QImage& picture);
  // Paints the background over width x height pixels from the top-left corner.
  void EraseArea(int width, int height);
  // The colour of the empty preview.
  QRgb background() const;
  // What the preview shows, top-left at 0, 0 (null when empty).
  const QImage& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage picture_;
};

}  // namespace vantor::imagegen
