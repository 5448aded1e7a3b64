/*
 * Holds the list's rows as one flat sequence and answers the view's questions about them by row
 * number. Rows change only as a whole through set_rows, while data and flags first check the index
 * against the current list, so an index beyond it gets an empty answer instead of an out-of-range
 * read.
 */
#include "app/vcs/ChangeListModel.h"

#include <utility>

namespace kiv_app {

ChangeListModel::ChangeListModel(QObject* parent) : QAbstractListModel(parent) {}

void ChangeListModel::set_rows(QList<PanelRow> rows) {
  // The swap has to happen between the two reset calls, because views drop their indexes at the
  // reset and then read the new rows.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int ChangeListModel::rowCount(const QModelIndex&) const { return static_cast<int>(rows_.size()); }

QVariant ChangeListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size()) return {};
  const PanelRow& row = rows_[index.row()];
  switch (role) {
    case kHeaderRole:
      return row.header;
    case kStagedRole:
      return row.staged;
    case kAbsPathRole:
      return row.abs_path;
    case kFileNameRole:
      return row.file_name;
    case kFolderRole:
      return row.folder;
    case kStatusRole:
      return row.status;
    case kCountRole:
      return row.count;
    default:
      return {};
  }
}

Qt::ItemFlags ChangeListModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size()) return Qt::NoItemFlags;
  if (rows_[index.row()].header) return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace kiv_app
