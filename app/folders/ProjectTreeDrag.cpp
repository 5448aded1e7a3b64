// Dragging a free folder of this panel onto a project section: the dashed
// zone over the section under the pointer, and the request when it drops.
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFrame>
#include <QTreeView>

#include <algorithm>

#include "app/folders/ProjectTreePanel.h"

namespace kiv_app {

void ProjectTreePanel::dragEnterEvent(QDragEnterEvent* event) {
  end_drag();
  const QString folder = MultiRootFileModel::dragged_folder(event->mimeData());
  // Only a free folder of this panel, and only while some project could
  // take it.
  if (folder.isEmpty() || !model->free_roots().contains(folder) || !model->can_join_project(folder)) {
    event->ignore();
    return;
  }
  drag_folder = folder;
  track_drag(event->position().toPoint());
  event->acceptProposedAction();
}

void ProjectTreePanel::dragMoveEvent(QDragMoveEvent* event) {
  if (track_drag(event->position().toPoint()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void ProjectTreePanel::dragLeaveEvent(QDragLeaveEvent*) { end_drag(); }

void ProjectTreePanel::dropEvent(QDropEvent* event) {
  const QPoint position = event->position().toPoint();
  const bool accepted = track_drag(position);
  const QString folder = drag_folder;
  const QString project = accepted ? drop_target_at(position.y()).project : QString();
  end_drag();
  if (!accepted) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  emit addFolderToProjectRequested(project, folder);
}

void ProjectTreePanel::end_drag() {
  drag_folder.clear();
  drop_verdicts.clear();
  drop_zone->hide();
}

bool ProjectTreePanel::track_drag(const QPoint& position) {
  const DropTarget target = drag_folder.isEmpty() ? DropTarget{} : drop_target_at(position.y());
  bool verdict = !target.project.isEmpty() && !model->section_lists(target.project, drag_folder);
  if (verdict) {
    const auto known = drop_verdicts.constFind(target.project);
    if (known != drop_verdicts.cend()) {
      verdict = *known;
    } else {
      verdict = !add_to_project_check || add_to_project_check(target.project, drag_folder);
      drop_verdicts.insert(target.project, verdict);
    }
  }
  if (verdict) {
    drop_zone->setGeometry(target.zone);
    drop_zone->raise();
  }
  drop_zone->setVisible(verdict);
  return verdict;
}

int ProjectTreePanel::band_edge(int row) const {
  const QRect rect = tree->visualRect(model->index(row, 0));
  const int y = tree->viewport()->mapTo(this, rect.topLeft()).y();
  return std::clamp(y, tree->geometry().top(), tree->geometry().bottom() + 1);
}

ProjectTreePanel::DropTarget ProjectTreePanel::drop_target_at(int y) const {
  const int separator = model->separator_row();
  const QStringList ids = model->section_ids();
  if (separator < 0 || ids.isEmpty()) return {};
  for (qsizetype at = 0; at < ids.size(); ++at) {
    // The first band reaches up to the panel's top, its zone to just below
    // the head; the others start at their own header row.
    const int start = at == 0 ? 0 : band_edge(model->header_row(ids.at(at)));
    const int zone_start = at == 0 ? head->geometry().bottom() + 1 : start;
    const int end = at + 1 < ids.size() ? band_edge(model->header_row(ids.at(at + 1))) : band_edge(separator);
    if (y < start || y >= end) continue;
    return {ids.at(at), QRect(QPoint(4, zone_start), QPoint(width() - 5, std::max(zone_start, end - 1)))};
  }
  return {};
}

}  // namespace kiv_app
