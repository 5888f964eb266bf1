// Our own pictures: the USB status button's faces (51 x 37, a black-outlined USB plug on a
// plain background) and the application icon.
#pragma once

#include <QIcon>
#include <QImage>

namespace vantor::app {

inline constexpr int kUsbPictureWidth = 51;
inline constexpr int kUsbPictureHeight = 37;

// The face with the given id: 157 and 159 amber (255, 201, 14), identical; 158 green
// (181, 230, 29). Any other id gives a null image.
QImage usbPicture(int id);

// The application icon (resource 128), drawn in a few sizes.
QIcon applicationIcon();

}  // namespace vantor::app
