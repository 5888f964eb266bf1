// Files dropped from a file manager onto a panel's controls. The watched widgets take a drag that
// carries only existing local files (as many as the drop takes), while the panel says a drop is
// welcome; the drop hands the files' paths, in the drag's order, to the panel, which puts them
// through the same checks as files picked in its file dialog.
#pragma once

#include <QObject>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class QMimeData;
class QWidget;

namespace vantor::platform {

class FileDrop : public QObject {
 public:
  using Welcome = std::function<bool()>;
  using Take = std::function<void(const std::vector<std::string>& paths)>;
  enum class Count { One, Several };

  // Watches `targets` (for an item view, its viewport), owned by the first of them.
  static FileDrop* watch(std::initializer_list<QWidget*> targets, Count count, Welcome welcome, Take take);

  // The paths of the local files a drag carries; empty unless each is an existing regular file
  // and their number suits `count`.
  static std::vector<std::string> filesOf(const QMimeData* data, Count count);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FileDrop(QObject* owner, Count count, Welcome welcome, Take take);
  Count count_;
  Welcome welcome_;
  Take take_;
};

}  // namespace vantor::platform
