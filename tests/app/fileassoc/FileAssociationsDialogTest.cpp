// The dialog over the registration layer, in the test's own XDG folders.
#include "AppTest.h"

#include "app/fileassoc/FileAssoc.h"
#include "app/fileassoc/FileAssociationsDialog.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>

namespace kiv_app {

// Works on dialogs that are built but not shown: setting check states and calling click() on a
// button need no visible window. Results are read from the row texts, the status label and the
// files.
class FileAssociationsDialogTest : public QObject {
  Q_OBJECT

  static QString config_dir() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }
  static QString data_dir() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

  // Gives the rows as the user reads them, in list order, including the " · registered" mark, so
  // one comparison covers both names and state.
  static QStringList row_texts(FileAssociationsDialog& dialog) {
    QStringList texts;
    for (int row = 0; row < dialog.list->count(); ++row) texts << dialog.list->item(row)->text();
    return texts;
  }

  // `name` is the object name of the button, not its caption. It must exist in the dialog, since
  // the found pointer is used directly.
  static void click(FileAssociationsDialog& dialog, const char* name) {
    dialog.findChild<QPushButton*>(QString::fromLatin1(name))->click();
  }

 private slots:
  void init() {
    QDir(config_dir()).removeRecursively();
    QDir(data_dir()).removeRecursively();
  }

  void lists_the_types_checked() {
    FileAssociationsDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("File Associations"));
    // The CSV and TSV labels contain a dash of their own, so a row cannot be split at " — " to get
    // its parts back. The item data checked below carries extension and label separately.
    QCOMPARE(row_texts(dialog), (QStringList{".txt — Text file", ".md — Markdown", ".markdown — Markdown",
                                             ".csv — CSV — table", ".tsv — TSV — table", ".log — Log file",
                                             ".rtf — Rich Text (RTF)", ".kivproject — Project"}));
    // All types start out checked, although nothing is registered yet.
    QCOMPARE(dialog.checked_exts(),
             (QStringList{"txt", "md", "markdown", "csv", "tsv", "log", "rtf", "kivproject"}));
    QListWidgetItem* csv = dialog.list->item(3);
    QVERIFY(csv->flags() & Qt::ItemIsUserCheckable);
    QCOMPARE(csv->data(Qt::UserRole).toString(), QString("csv"));
    QCOMPARE(csv->data(Qt::UserRole + 1).toString(), QString("CSV — table"));
    QVERIFY(dialog.findChild<QPushButton*>("register")->isDefault());
    QVERIFY(dialog.status->text().isEmpty());
  }

  void registers_and_removes_the_checked_types() {
    FileAssociationsDialog dialog;
    dialog.list->item(0)->setCheckState(Qt::Unchecked);
    click(dialog, "register");
    // Eight types are listed and the first was unchecked, which leaves seven.
    QCOMPARE(dialog.status->text(), QString("Done: 7 types registered."));
    // An empty style sheet means that the red of an error is not set.
    QCOMPARE(dialog.status->styleSheet(), QString());
    QStringList rows = row_texts(dialog);
    QCOMPARE(rows.first(), QString(".txt — Text file"));
    for (const QString& row : rows.mid(1)) QVERIFY2(row.endsWith(" · registered"), qPrintable(row));

    // A new dialog reads the registrations from the files.
    FileAssociationsDialog reopened;
    // Equal rows also mean that .txt comes back without the mark, so the state was not simply
    // assumed from the last click.
    QCOMPARE(row_texts(reopened), rows);

    // Works on the checked rows of the first dialog, the same seven that were registered. With the
    // last of them gone, the desktop entry must go too.
    click(dialog, "remove");
    QCOMPARE(dialog.status->text(), QString("Associations removed."));
    for (const QString& row : row_texts(dialog)) QVERIFY2(!row.contains("registered"), qPrintable(row));
    QVERIFY(!QFile::exists(data_dir() + "/applications/kiv.desktop"));
  }

  void refuses_an_empty_selection() {
    FileAssociationsDialog dialog;
    for (int row = 0; row < dialog.list->count(); ++row) dialog.list->item(row)->setCheckState(Qt::Unchecked);
    for (const char* button : {"register", "remove"}) {
      // Cleared between the buttons, so that the text checked for "remove" cannot be left over
      // from "register".
      dialog.status->clear();
      click(dialog, button);
      QCOMPARE(dialog.status->text(), QString("Select at least one type."));
      QCOMPARE(dialog.status->styleSheet(), QString("color: #d33;"));
    }
    // init() removed these folders, so their absence shows that the refusal came before anything
    // was written.
    QVERIFY(!QFile::exists(config_dir() + "/mimeapps.list"));
    QVERIFY(!QFile::exists(data_dir() + "/applications"));
    QVERIFY(!QFile::exists(data_dir() + "/mime"));
  }

  void shows_a_write_failure_in_red() {
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    // A regular file stands where the config folder's parent should be, so the folder cannot be
    // made. It lies in the data folder, which init() clears before the next test.
    const QString blocker = data_dir() + "/blocker";
    QDir().mkpath(data_dir());
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker + "/config"));
    FileAssociationsDialog dialog;
    click(dialog, "register");
    // Put back before the checks, because a failing one returns at once and would pass the blocked
    // path on to later tests.
    qputenv("XDG_CONFIG_HOME", config);
    QCOMPARE(dialog.status->text(), QString("Could not write %1/config/mimeapps.list.").arg(blocker));
    QCOMPARE(dialog.status->styleSheet(), QString("color: #d33;"));
    // The rows must show what is in the files, not what was asked for: a failed write leaves them
    // unmarked.
    for (const QString& row : row_texts(dialog)) QVERIFY(!row.contains("registered"));
  }

  void close_accepts() {
    FileAssociationsDialog dialog;
    click(dialog, "close");
    // A new dialog's result is Rejected, so this value shows that the button accepted the dialog
    // and did not merely hide it.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::FileAssociationsDialogTest)
#include "FileAssociationsDialogTest.moc"
