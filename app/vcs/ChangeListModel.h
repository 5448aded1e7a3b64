// The rows of the Source Control list: a header per group (STAGED CHANGES,
// CHANGES) followed by its files. The panel builds the rows from the
// refresh's ChangeItem values and replaces them as a whole; the delegate
// reads them back through the roles below.
//
//   model->set_rows(rows);                       // one model reset
//   bool header = index.data(ChangeListModel::kHeaderRole).toBool();
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace kiv_app {

// One row of the list: a group header or a file of that group.
struct PanelRow {
  bool header = false;
  bool staged = false;  // the STAGED CHANGES group (its header and its files)
  QString abs_path;     // the file's; empty for headers
  QString file_name;
  QString folder;
  int status = 0;  // files: the index status in the staged group, else the working-tree status
  int count = 0;   // headers: the group's number of files

  friend bool operator==(const PanelRow&, const PanelRow&) = default;
};

class ChangeListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // The roles data answers, one per PanelRow field.
  static constexpr int kHeaderRole = Qt::UserRole + 1;
  static constexpr int kStagedRole = Qt::UserRole + 2;
  static constexpr int kAbsPathRole = Qt::UserRole + 3;
  static constexpr int kFileNameRole = Qt::UserRole + 4;
  static constexpr int kFolderRole = Qt::UserRole + 5;
  static constexpr int kStatusRole = Qt::UserRole + 6;
  static constexpr int kCountRole = Qt::UserRole + 7;

  explicit ChangeListModel(QObject* parent = nullptr);

  // Replaces every row inside one model reset.
  void set_rows(QList<PanelRow> rows);
  const QList<PanelRow>& rows() const { return rows_; }

  // The number of rows; the parent is ignored.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The row's field for the roles above; invalid for any other role and for
  // an invalid or out-of-range index.
  QVariant data(const QModelIndex& index, int role) const override;
  // Headers are enabled only, files enabled and selectable; an invalid
  // index has none.
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  QList<PanelRow> rows_;
};

}  // namespace kiv_app
