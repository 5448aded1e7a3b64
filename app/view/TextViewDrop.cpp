// Drops on the text view: files are announced, text is inserted where it
// lands. The view never starts a drag itself, so a drop is always a copy.
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "app/editor/EditController.h"
#include "app/view/TextView.h"

namespace kiv_app {
namespace {

bool can_take(const QMimeData* data) { return data != nullptr && (data->hasUrls() || data->hasText()); }

}  // namespace

void TextView::dragEnterEvent(QDragEnterEvent* event) {
  if (can_take(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TextView::dragMoveEvent(QDragMoveEvent* event) {
  if (can_take(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TextView::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (document_ == nullptr || controller_ == nullptr || data == nullptr) {
    event->ignore();
    return;
  }
  if (data->hasUrls()) {
    // Text that comes with URLs is their names, not something to insert.
    for (const QUrl& url : data->urls()) {
      const QString path = url.toLocalFile();
      if (!path.isEmpty()) emit fileDropped(path);
    }
    event->acceptProposedAction();
    return;
  }
  if (!data->hasText()) {
    event->ignore();
    return;
  }
  const std::uint64_t p = position_at(event->position().toPoint());
  const std::uint64_t size_before = document_->table().size();
  controller_->paste_text_at(p, data->text());
  // The carets would otherwise keep byte offsets the insertion moved: the
  // dropped text is selected instead.
  const std::uint64_t inserted = document_->table().size() - size_before;
  if (inserted > 0) carets_.carets.assign(1, Caret::range(p, p + inserted));
  event->acceptProposedAction();
  after_user_action(true);
}

}  // namespace kiv_app
