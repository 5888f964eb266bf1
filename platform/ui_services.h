// Message boxes and file dialogs behind small interfaces, so a test can answer a box or pick a
// file without a person. Panels take a UiServices; the default one shows real Qt dialogs.
#pragma once

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace vantor::platform {

// What a message box offers and shows.
enum class BoxButtons { Ok, YesNo };  // YesNo: No is the default and Escape answers No
enum class BoxIcon { None, Question, Warning, Information };
struct BoxKind {
  BoxButtons buttons = BoxButtons::Ok;
  BoxIcon icon = BoxIcon::None;
  bool operator==(const BoxKind&) const = default;
};
inline constexpr BoxKind kPlainBox{};
inline constexpr BoxKind kInformationBox{BoxButtons::Ok, BoxIcon::Information};
inline constexpr BoxKind kQuestionBox{BoxButtons::YesNo, BoxIcon::Question};
inline constexpr BoxKind kWarningQuestionBox{BoxButtons::YesNo, BoxIcon::Warning};

// The button the operator pressed.
enum class BoxAnswer { Ok, Yes, No };

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // Shows `text` with `caption` and waits for the operator; returns the button pressed.
  virtual BoxAnswer show(QWidget* owner, const std::string& text, const std::string& caption,
                         BoxKind kind) = 0;
};

class FileDialogService {
 public:
  virtual ~FileDialogService() = default;
  // Open-file dialog for an existing file. `filter` is in the classic form
  // "Description|pattern|...||"; the dialog opens in `folder` (empty: its own choice). Returns
  // the chosen full path, or nothing when cancelled.
  virtual std::optional<std::string> openFile(QWidget* owner, const std::string& filter,
                                              const std::string& folder) = 0;
  // Open-file dialog in which several existing files may be chosen, with its title. Returns
  // the chosen full paths in the dialog's order, or nothing when cancelled. By default the
  // single-file dialog.
  virtual std::optional<std::vector<std::string>> openFiles(QWidget* owner, const std::string& title,
                                                            const std::string& filter, const std::string& folder) {
    (void)title;
    std::optional<std::string> one = openFile(owner, filter, folder);
    if (!one) return std::nullopt;
    return std::vector<std::string>{*one};
  }
  // Save-file dialog with its title, for a file that may not exist yet, opened in `folder`;
  // choosing an existing one is no question (what is written there is appended). Returns the
  // chosen full path, or nothing when cancelled.
  virtual std::optional<std::string> saveFile(QWidget* owner, const std::string& title, const std::string& filter,
                                              const std::string& folder) = 0;
};

struct UiServices {
  MessageBoxService* boxes;
  FileDialogService* files;
};

// Real Qt dialogs.
UiServices defaultUiServices();

// The caption of message boxes that name none (the application's title).
inline constexpr const char* kAppTitle = "Vantor";

// Converts "HDR(Q8*Re.hdr) |Q8*Re.hdr||" into Qt's "HDR(Q8*Re.hdr) (Q8*Re.hdr)" form, with
// "All files (*)" after the filter's own choices unless one of them already shows every file.
std::string qtFilterFromClassic(const std::string& filter);

}  // namespace vantor::platform
