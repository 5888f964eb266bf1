// What the panels remember from one opening to the next, and from one run of the program to the
// next: the folder each file dialog was last left in, and the tool panels' choices. Kept with
// QSettings, under the organisation and application names the program sets once; each panel has
// a group of its own. A panel with nothing stored starts from its defaults.
#pragma once

#include <string>

namespace vantor::platform {

class PanelSettings {
 public:
  // `group`: the panel's ("MainPanel", "HeaderGeneration", ...).
  explicit PanelSettings(std::string group) : group_(std::move(group)) {}

  // The stored value of `key`, or `fallback` when none is stored.
  std::string text(const char* key, const std::string& fallback) const;
  bool flag(const char* key, bool fallback) const;
  void setText(const char* key, const std::string& value);
  void setFlag(const char* key, bool value);

  // The folder a file dialog opens in (empty: the dialog's own choice), and keeping the folder
  // of a chosen file for the next one.
  std::string folder(const char* key = "folder") const { return text(key, std::string()); }
  void keepFolderOf(const std::string& path, const char* key = "folder");

 private:
  std::string group_;
};

}  // namespace vantor::platform
