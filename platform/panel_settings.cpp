/*
 * Reads and writes each key as group/key in a default-constructed QSettings. Texts are converted
 * between std::string in the local 8-bit encoding and QString.
 */
#include "platform/panel_settings.h"

#include <QFileInfo>
#include <QSettings>

namespace vantor::platform {
namespace {

QString keyOf(const std::string& group, const char* key) {
  // For example, group "MainPanel" and key "folder" give "MainPanel/folder".
  return QString::fromStdString(group) + QLatin1Char('/') + QString::fromLatin1(key);
}

}  // namespace

std::string PanelSettings::text(const char* key, const std::string& fallback) const {
  const QVariant value = QSettings().value(keyOf(group_, key));
  // Only a key with no stored value gives the fallback; a stored value, even an empty text, is
  // returned.
  return value.isValid() ? value.toString().toLocal8Bit().toStdString() : fallback;
}

bool PanelSettings::flag(const char* key, bool fallback) const {
  const QVariant value = QSettings().value(keyOf(group_, key));
  return value.isValid() ? value.toBool() : fallback;
}

void PanelSettings::setText(const char* key, const std::string& value) {
  QSettings().setValue(keyOf(group_, key), QString::fromLocal8Bit(value.c_str()));
}

void PanelSettings::setFlag(const char* key, bool value) { QSettings().setValue(keyOf(group_, key), value); }

void PanelSettings::keepFolderOf(const std::string& path, const char* key) {
  const QFileInfo file(QString::fromLocal8Bit(path.c_str()));
  // absolutePath is the folder that holds the file, with a relative path taken against the current
  // directory.
  setText(key, file.absolutePath().toLocal8Bit().toStdString());
}

}  // namespace vantor::platform
