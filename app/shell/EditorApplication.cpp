/*
 * Batches file-open events into signals: event queues each path in pending_paths, and flush hands
 * the whole list over, immediately from flushPending or by timer once ready is set.
 */
#include "app/shell/EditorApplication.h"

#include <QFileOpenEvent>
#include <QTimer>

#include <utility>

namespace kiv_app {

EditorApplication::EditorApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool EditorApplication::event(QEvent* e) {
  if (e->type() != QEvent::FileOpen) return QApplication::event(e);
  const auto* open = static_cast<QFileOpenEvent*>(e);
  QString path = open->file();
  if (path.isEmpty()) path = open->url().toLocalFile();
  if (path.isEmpty()) return true;
  const bool first_of_burst = pending_paths.isEmpty();
  pending_paths.append(path);
  if (first_of_burst && ready) QTimer::singleShot(0, this, &EditorApplication::flush);
  return true;
}

void EditorApplication::flushPending() {
  ready = true;
  flush();
}

void EditorApplication::flush() {
  // Taking the list before emitting leaves it empty, so a path queued during the signal starts a
  // new burst.
  const QStringList paths = std::exchange(pending_paths, {});
  if (!paths.isEmpty()) emit filesOpenRequested(paths);
}

}  // namespace kiv_app
