/*
 * Shows the supported file types as checkable rows and hands the checked ones to the registration
 * functions. The constructor builds the widgets and connects the buttons before it fills the list.
 * Register and Remove both go through apply_to_checked, which runs the function it is given,
 * reports the result in the status line and renews the row texts. The rows keep extension and
 * description as item data, so their text can be rebuilt from that and the registration on disk.
 */
#include "app/fileassoc/FileAssociationsDialog.h"

#include "app/fileassoc/FileAssoc.h"
#include "app/fileassoc/SupportedFileTypes.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kiv_app {
namespace {

constexpr char kErrorStyle[] = "color: #d33;";

}  // namespace

FileAssociationsDialog::FileAssociationsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("File Associations"));
  auto* layout = new QVBoxLayout(this);

  auto* explanation = new QLabel(
      tr("The application will register as a handler for the selected file types (the «Open with» item). "
         "This does not replace the current default application — you can set Kiv as default in your "
         "desktop's settings."),
      this);
  explanation->setWordWrap(true);
  layout->addWidget(explanation);

  list = new QListWidget(this);
  list->setObjectName(QStringLiteral("fileTypes"));
  layout->addWidget(list, 1);

  status = new QLabel(this);
  status->setObjectName(QStringLiteral("status"));
  status->setWordWrap(true);
  layout->addWidget(status);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* register_button = buttons->addButton(tr("Register"), QDialogButtonBox::AcceptRole);
  register_button->setDefault(true);
  QPushButton* remove_button = buttons->addButton(tr("Remove Associations"), QDialogButtonBox::DestructiveRole);
  QPushButton* close_button = buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
  register_button->setObjectName(QStringLiteral("register"));
  remove_button->setObjectName(QStringLiteral("remove"));
  close_button->setObjectName(QStringLiteral("close"));
  // The buttons act by what they are, not by their roles: Register must not
  // close the dialog, Close leaves it as a finished one.
  connect(register_button, &QPushButton::clicked, this, &FileAssociationsDialog::on_register);
  connect(remove_button, &QPushButton::clicked, this, &FileAssociationsDialog::on_unregister);
  connect(close_button, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(buttons);

  populate_list();
}

void FileAssociationsDialog::populate_list() {
  for (const SupportedFileType& type : supported_file_types()) {
    // Constructed with the list as its parent, the item is appended to it and owned by it.
    auto* item = new QListWidgetItem(list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Rows start checked whether registered or not: the check mark selects what a button acts on
    // and does not show the present state.
    item->setCheckState(Qt::Checked);
    item->setData(Qt::UserRole, type.extension);
    item->setData(Qt::UserRole + 1, type.description);
  }
  refresh_markers();
}

void FileAssociationsDialog::refresh_markers() {
  for (int row = 0; row < list->count(); ++row) {
    QListWidgetItem* item = list->item(row);
    const QString extension = item->data(Qt::UserRole).toString();
    // Built anew from the item data instead of edited, so the mark can vanish after a removal and
    // does not pile up after repeated registrations.
    QString text = QStringLiteral(".%1 — %2").arg(extension, item->data(Qt::UserRole + 1).toString());
    if (file_assoc::is_registered(extension)) text += tr(" · registered");
    item->setText(text);
  }
}

QStringList FileAssociationsDialog::checked_exts() const {
  QStringList extensions;
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->checkState() == Qt::Checked) extensions.append(list->item(row)->data(Qt::UserRole).toString());
  return extensions;
}

void FileAssociationsDialog::on_register() {
  // Counts checked rows, not MIME types: md and markdown count as two although they share one
  // type.
  const int count = int(checked_exts().size());
  apply_to_checked(&file_assoc::register_types, tr("Done: %1 types registered.").arg(count));
}

void FileAssociationsDialog::on_unregister() {
  apply_to_checked(&file_assoc::unregister_types, tr("Associations removed."));
}

void FileAssociationsDialog::apply_to_checked(bool (*apply)(const QStringList&, QString*), const QString& done) {
  const QStringList extensions = checked_exts();
  // An empty list holds no unknown extension to fail on, so without this stop Register would
  // report 0 types as done.
  if (extensions.isEmpty()) {
    show_status(tr("Select at least one type."), true);
    return;
  }
  QString error;
  if (apply(extensions, &error)) show_status(done, false);
  else show_status(error, true);
  // Also needed after a failure, since an earlier step may have changed a file before a later one
  // failed.
  refresh_markers();
}

void FileAssociationsDialog::show_status(const QString& text, bool error) {
  // Set on success too, so that the colour of an earlier error does not stay on.
  status->setStyleSheet(error ? QLatin1StringView(kErrorStyle) : QLatin1StringView());
  status->setText(text);
}

}  // namespace kiv_app
