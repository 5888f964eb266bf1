/*
 * Lets widgets accept dropped local files. One FileDrop filters the drag and drop events of all
 * its targets, checks the payload with filesOf and the welcome callback on every enter, move and
 * drop, and hands the accepted paths to take.
 */
#include "platform/file_drop.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace vantor::platform {

FileDrop::FileDrop(QObject* owner, Count count, Welcome welcome, Take take)
    : QObject(owner), count_(count), welcome_(std::move(welcome)), take_(std::move(take)) {}

FileDrop* FileDrop::watch(std::initializer_list<QWidget*> targets, Count count, Welcome welcome, Take take) {
  // The first target becomes the filter's QObject parent, so the filter is deleted along with it.
  auto* drop = new FileDrop(*targets.begin(), count, std::move(welcome), std::move(take));
  for (QWidget* target : targets) {
    target->setAcceptDrops(true);
    target->installEventFilter(drop);
  }
  return drop;
}

std::vector<std::string> FileDrop::filesOf(const QMimeData* data, Count count) {
  if (data == nullptr || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  // With Count::One, a drag of two files is refused as a whole; the first of them is not taken.
  if (urls.isEmpty() || (count == Count::One && urls.size() != 1)) return {};
  std::vector<std::string> paths;
  for (const QUrl& url : urls) {
    // What a file dialog would let the operator pick: an existing file, not a folder.
    if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isFile()) return {};
    paths.push_back(url.toLocalFile().toLocal8Bit().toStdString());
  }
  return paths;
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      // welcome is asked again on every move, so a drag that becomes unwelcome mid-way is refused
      // from then on.
      if (welcome_() && !filesOf(drag->mimeData(), count_).empty()) drag->acceptProposedAction();
      else drag->ignore();
      // The filter consumes the event in every case, so the target's own drag handlers never see
      // it.
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const std::vector<std::string> paths = filesOf(drop->mimeData(), count_);
      if (!welcome_() || paths.empty()) {
        drop->ignore();
        return true;
      }
      drop->acceptProposedAction();
      take_(paths);
      return true;
    }
    default:
      // All other events go on to the target unchanged.
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace vantor::platform
