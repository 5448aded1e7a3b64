// The dialog of File > File Associations: the supported file types as a
// checkable list, each marked when Kiv is registered for it, and buttons
// that register or remove the checked ones (FileAssoc.h). Results and
// errors show in the status line under the list.
//
//   FileAssociationsDialog dialog(this);
//   modal::exec(dialog);
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;

namespace kiv_app {

class FileAssociationsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit FileAssociationsDialog(QWidget* parent = nullptr);

  // The extensions of the checked rows, in list order.
  QStringList checked_exts() const;

 private:
  friend class FileAssociationsDialogTest;

  // One checked row per supported type; the extension in Qt::UserRole and
  // the description in Qt::UserRole + 1.
  void populate_list();
  // Every row's text from its roles and the type's current registration.
  void refresh_markers();
  void on_register();
  void on_unregister();
  // The checked rows through `apply`; `done` on success, else the error.
  void apply_to_checked(bool (*apply)(const QStringList&, QString*), const QString& done);
  void show_status(const QString& text, bool error);

  QListWidget* list = nullptr;
  QLabel* status = nullptr;
};

}  // namespace kiv_app
