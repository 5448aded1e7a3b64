// The main window with the gridtext_codec plug-in loaded: a CSV file opens
// as a table tab, the status bar follows its active cell and encoding, and
// "Open as text" opens the same file in a text tab beside it.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

#include "AppTest.h"
#include "WindowStatus.h"
#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/viewers/CsvTableView.h"
#include "app/viewers/CsvTableWidget.h"
#include "editor/plugins/PluginManager.h"

using kiv_app::CsvTableWidget;
using kiv_app::MainWindow;

// Opens files in a real MainWindow and checks which kind of tab each gets, what the status bar
// then shows, and how a failed open is reported. initTestCase prepares what the windows share, the
// settings store and the static plug-in manager, before the first window is built; each test slot
// then makes its own window. Test files go through write into one temporary directory, under names
// that differ between slots.
class CsvWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

  QString write(const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? file.fileName() : QString();
  }

 private slots:
  void initTestCase() {
    kiv_app::SettingsStore::instance().setValue(kiv_app::settings::kSessionKeepUnsaved, false);
    QVERIFY(MainWindow::plugin_manager().load_one(KIV_PLUGIN_DIR "/gridtext_codec.so"));
  }

  void aCsvFileOpensAsATableThatTheStatusBarFollows() {
    MainWindow window;
    auto* tabs = window.findChild<kiv_app::EditorTabWidget*>();
    const QString path = write(QStringLiteral("parts.csv"), "name,qty,city\nbolt,12,Oslo\nnut,7,Lima\n");
    QVERIFY(window.open_path(path));
    auto* table = qobject_cast<CsvTableWidget*>(window.current_tab());
    QVERIFY(table);
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral("parts.csv"));
    QCOMPARE(tabs->tabToolTip(0), path);
    QStringList texts = window_status::texts(window);
    QVERIFY2(texts.contains(QStringLiteral("Ln 1, Col 1")) && texts.contains(QStringLiteral("UTF-8")) &&
                 texts.contains(QStringLiteral("CSV")),
             qPrintable(texts.join(u'|')));

    table->view()->set_active_cell(2, 2);
    // Row 2 is the second data row, as the header is row 0, while columns count from 0, so index 2
    // shows as Col 3.
    QVERIFY(window_status::texts(window).contains(QStringLiteral("Ln 2, Col 3")));
    // The same file again is the same tab.
    QVERIFY(window.open_path(path));
    QCOMPARE(tabs->count(), 1);

    table->findChild<QToolButton*>()->click();
    QCOMPARE(tabs->count(), 2);
    auto* text = window.current_editor();
    QVERIFY(text);
    QCOMPARE(text->current_path(), kiv_app::to_fs_path(path));
    // A move in the table behind it leaves the text tab's caret shown.
    const QStringList text_status = window_status::texts(window);
    // The table tab still exists but is no longer current, so its cell change must not reach the
    // status bar; the texts are captured before the move for comparison.
    table->view()->set_active_cell(1, 1);
    QCOMPARE(window_status::texts(window), text_status);
  }

  void aTsvFileOpensAsATableAndOtherTablesAsText() {
    MainWindow window;
    QVERIFY(window.open_path(write(QStringLiteral("a.tsv"), "x\ty\n1\t2\n")));
    QVERIFY(qobject_cast<CsvTableWidget*>(window.current_tab()));
    // Same bytes as a.tsv, so the different kind of tab comes from the file name and not from the
    // content.
    QVERIFY(window.open_path(write(QStringLiteral("b.tab"), "x\ty\n1\t2\n")));
    QVERIFY(window.current_editor());
  }

  void aFileTheTableCannotReadIsReported() {
    MainWindow window;
    QStringList asked;
    // Answers dialogs in place of a user: it notes the title and returns 0, the value of
    // QDialog::Rejected, so the slot does not wait for input.
    const auto previous = kiv_app::modal::set_answerer([&asked](QDialog& dialog) {
      asked << dialog.windowTitle();
      return 0;
    });
    // A directory named like a CSV file exists at the path, yet cannot be read as a file.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.csv")));
    QVERIFY(!window.open_file_in_tab(dir.filePath(QStringLiteral("folder.csv"))));
    kiv_app::modal::set_answerer(previous);
    QCOMPARE(asked, QStringList{QStringLiteral("Open")});
    QVERIFY(!window.current_tab());
  }
};

KIV_APP_TEST_MAIN(CsvWindowTest)
#include "CsvWindowTest.moc"
