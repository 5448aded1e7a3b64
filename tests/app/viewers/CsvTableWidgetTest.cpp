// The table tab over real files with the real gridtext_codec plug-in: the
// delimiter a file gets, the big-file banner and the background index of a
// large file, reloading after changes on disk, and what the tab refuses.
#include <QLocale>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

#include <unistd.h>

#include "AppTest.h"
#include "app/help/HelpTarget.h"
#include "app/io/FsPath.h"
#include "app/viewers/CsvModel.h"
#include "app/viewers/CsvTableView.h"
#include "app/viewers/CsvTableWidget.h"
#include "app/widgets/BigFileBanner.h"
#include "editor/document/Document.h"
#include "editor/plugins/PluginManager.h"

using kiv_app::CsvTableWidget;

// Drives CsvTableWidget over files in a temporary directory, mostly through three helpers: write
// puts bytes on disk, replace swaps a file by rename, and opened builds a visible tab or yields
// null. The slots share one plug-in manager, filled before the first tab is built, and one
// directory, so each keeps to its own file names. Row counts in the checks include the header,
// which is row 0. Reloads and background indexing are awaited with QTRY macros, which run the
// event loop.
class CsvTableWidgetTest : public QObject {
  Q_OBJECT

  editor::PluginManager plugins;
  QTemporaryDir dir;

  // Gives the path, or an empty string when the open or the write falls short. An existing file is
  // truncated and rewritten in place, so it stays the same file on disk, unlike after replace.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) return {};
    return path;
  }
  // Replaces the file by writing a new one and renaming it over the old.
  bool replace(const QString& path, const QByteArray& bytes) {
    const QString fresh = write(QFileInfo(path).fileName() + ".new", bytes);
    // The plain rename call is used because QFile::rename refuses a target that exists. For a path
    // in dir both names share one directory, so the new file takes over the name in a single step.
    return !fresh.isEmpty() && ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0;
  }
  std::unique_ptr<CsvTableWidget> opened(const QString& path) {
    auto tab = std::make_unique<CsvTableWidget>(plugins);
    tab->resize(700, 400);
    // Shown before loading because isVisible on a child, as checked for the progress label, is
    // true only while its ancestors are visible.
    tab->show();
    if (!tab->load_file(kiv_app::to_fs_path(path))) return nullptr;
    return tab;
  }

 private slots:
  void initTestCase() { QVERIFY(plugins.load_one(KIV_PLUGIN_DIR "/gridtext_codec.so")); }

  void theFileDecidesTheDelimiter_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<int>("columns");
    // Split at commas, this header would also give two columns, so only the delimiter check tells
    // the outcomes apart. The semicolon row is caught by both checks: at commas it would be one
    // column.
    QTest::newRow(".tsv with commas in its header") << "a.tsv" << QByteArray("x,y\tz\n1,2\t3\n") << '\t' << 2;
    QTest::newRow(".csv with a semicolon header") << "b.csv" << QByteArray("x;y;z\n1;2;3\n") << ';' << 3;
  }
  void theFileDecidesTheDelimiter() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(char, delimiter);
    QFETCH(int, columns);
    const auto tab = opened(write(name, bytes));
    QVERIFY(tab);
    QCOMPARE(tab->model()->delimiter(), delimiter);
    QCOMPARE(tab->model()->column_count(), columns);
    QVERIFY(!tab->big_file_banner()->is_shown());
    QCOMPARE(tab->shown_document().language(), name.section(u'.', -1).toStdString());
    QCOMPARE(tab->active_cell_row_1based(), 1);
    QCOMPARE(tab->active_cell_col_1based(), 1);
    QCOMPARE(tab->focusProxy(), tab->view());
    QCOMPARE(kiv_app::help::context_of(tab.get()), kiv_app::help::kCsvLink);
  }

  void aLargeFileIsMappedIndexedInTheBackgroundAndNamedInTheBanner() {
    QByteArray bytes = "id,name,qty\n";
    while (bytes.size() < 5 * 1024 * 1024) bytes += "12345,some name here," + QByteArray::number(bytes.size()) + "\n";
    // Cuts the text to exactly 5,242,880 bytes, then swaps the last byte for a newline. The size
    // stays at the 5.0 MB expected in the banner, and the file ends in a newline, so counting
    // newlines gives the rows with the header.
    bytes.truncate(5 * 1024 * 1024);
    bytes.chop(1);
    bytes += '\n';
    const qsizetype rows = bytes.count('\n');
    const auto tab = opened(write(QStringLiteral("large.csv"), bytes));
    QVERIFY(tab);
    QVERIFY(tab->shown_document().raw_bytes());
    QVERIFY(tab->shown_document().table().has_mapping());
    QVERIFY(tab->big_file_banner()->is_shown());
    const QString message = tab->big_file_banner()->message();
    QVERIFY2(message.contains(QStringLiteral("large.csv is 5.0 MB")) && message.contains(QStringLiteral("LargeText")) &&
                 message.contains(QStringLiteral("multi-line regex, symbol indexing")),
             qPrintable(message));
    // The load returned before the rows were counted, and the bar says how
    // far the count got.
    QVERIFY(tab->indexing());
    QVERIFY(!tab->model()->index_complete());
    // Takes the first QLabel found under the tab, with no object name to go by, so another label
    // added to the tab could be picked up instead.
    auto* progress = tab->findChild<QLabel*>();
    QVERIFY(progress && progress->isVisible());
    QVERIFY2(progress->text().startsWith(QStringLiteral("Indexing rows")), qPrintable(progress->text()));
    QTRY_VERIFY(!tab->indexing());
    QVERIFY(!progress->isVisible());
    QVERIFY(tab->model()->index_complete());
    QCOMPARE(tab->model()->row_count(), int(rows));
    QCOMPARE(tab->model()->column_count(), 3);
    QVERIFY(tab->model()->column_is_numeric(2));
    QCOMPARE(tab->view()->active_row(), 1);
    // Most rows take 29 bytes: 21 of fixed text, 7 digits and the newline. That makes about
    // 182,000 rows, hence six digits in the gutter.
    QCOMPARE(tab->view()->gutter_w(), 6 * tab->view()->char_w() + 24);

    QSignalSpy help(tab.get(), &CsvTableWidget::helpRequested);
    emit tab->big_file_banner()->learnMoreRequested();
    QCOMPARE(help.count(), 1);
    QCOMPARE(help.last().at(0).value<kiv_app::help::HelpTarget>(), kiv_app::help::kBigFileLink);
  }

  void sizesReadAsTheBannerWordsThem() {
    QCOMPARE(kiv_app::big_file_size_text(1536ull * 1024 * 1024), QStringLiteral("1.50 GB"));
    QCOMPARE(kiv_app::big_file_size_text(5ull * 1024 * 1024), QStringLiteral("5.0 MB"));
    // One byte under 1 GB stays in MB although it rounds to 1024.0: the unit follows the byte
    // count, not the rounded figure.
    QCOMPARE(kiv_app::big_file_size_text(1024ull * 1024 * 1024 - 1), QStringLiteral("1024.0 MB"));
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    const QString spanish = kiv_app::big_file_size_text(1536ull * 1024 * 1024);
    // Restored before the comparison, since a failing QCOMPARE returns from the slot and would
    // leave the Spanish default to the slots after it.
    QLocale::setDefault(before);
    QCOMPARE(spanish, QStringLiteral("1,50 GB"));
  }

  void aChangeOnDiskReloadsAndKeepsTheActiveCell() {
    const QString path = write(QStringLiteral("live.csv"), "h,i,j\n1,2,3\n4,5,6\n7,8,9\n");
    const auto tab = opened(path);
    QVERIFY(tab);
    tab->view()->set_active_cell(3, 2);
    QSignalSpy cells(tab.get(), &CsvTableWidget::rowColChanged);

    QVERIFY(!write(QStringLiteral("live.csv"), "h,i,j\n1,2,3\n4,5,6\n7,8,9\n10,11,12\n").isEmpty());
    // The row count goes from 4 to 5. model() is called again at each poll, so the check holds
    // even if the reload puts a new model in place.
    QTRY_COMPARE(tab->model()->row_count(), 5);
    QCOMPARE(tab->view()->active_row(), 3);
    QCOMPARE(tab->view()->active_col(), 2);

    // Replaced by a rename and shorter: later changes still reload; the
    // cell moves to the nearest one left.
    QVERIFY(replace(path, "h,i\n1,2\n"));
    QTRY_COMPARE(tab->model()->row_count(), 2);
    // Cell (3, 2) lies beyond the new table of two rows and two columns, so both indexes drop to
    // 1. The signal then carries row 1 and column 2: it counts columns from 1, while rows count
    // from the header as 0.
    QCOMPARE(tab->view()->active_row(), 1);
    QCOMPARE(tab->view()->active_col(), 1);
    QCOMPARE(cells.last(), (QList<QVariant>{1, 2}));
    // Written in place into the file that the rename brought in, which shows the tab still follows
    // the path after the swap.
    QVERIFY(!write(QStringLiteral("live.csv"), "h,i\n1,2\n3,4\n").isEmpty());
    QTRY_COMPARE(tab->model()->row_count(), 3);
  }

  void aFailedReloadKeepsTheTable() {
    const QString path = write(QStringLiteral("gone.csv"), "h\n1\n2\n");
    const auto tab = opened(path);
    QVERIFY(tab);
    const kiv_app::CsvModel* model = tab->model();
    QVERIFY(QFile::remove(path));
    tab->reload();
    QCOMPARE(tab->model(), model);
    QCOMPARE(tab->model()->row_count(), 3);
    QCOMPARE(tab->current_path(), kiv_app::to_fs_path(path));
  }

  // Detection reads any bytes (single-byte code pages take everything), so
  // what a failed load leaves shows with files that cannot be read.
  void aFailedLoadLeavesTheTabAsItWas() {
    const auto tab = opened(write(QStringLiteral("fine.csv"), "h\n1\n"));
    QVERIFY(tab);
    // Attached after the first load, so a signal counted here could only come from the failed
    // attempts.
    QSignalSpy changed(tab.get(), &CsvTableWidget::pathChanged);
    const kiv_app::CsvModel* model = tab->model();
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.csv")));
    for (const QString& name : {QStringLiteral("missing.csv"), QStringLiteral("folder.csv")})
      QVERIFY(!tab->load_file(kiv_app::to_fs_path(dir.filePath(name))));
    QCOMPARE(tab->model(), model);
    QCOMPARE(tab->model()->row_count(), 2);
    QCOMPARE(tab->current_path().filename().string(), std::string("fine.csv"));
    QCOMPARE(changed.count(), 0);
  }

  void openAsTextNamesTheFile() {
    CsvTableWidget empty(plugins);
    QSignalSpy before(&empty, &CsvTableWidget::openAsTextRequested);
    empty.findChild<QToolButton*>()->click();
    QCOMPARE(before.last(), QList<QVariant>{QString()});
    QCOMPARE(empty.findChild<QToolButton*>()->text(), QStringLiteral("Open as text"));

    const QString path = write(QStringLiteral("named.csv"), "h\n1\n");
    const auto tab = opened(path);
    QVERIFY(tab);
    QSignalSpy after(tab.get(), &CsvTableWidget::openAsTextRequested);
    tab->findChild<QToolButton*>()->click();
    QCOMPARE(after.last(), QList<QVariant>{path});
  }

  void aHeaderOnlyFileReportsRowZero() {
    const auto tab = opened(write(QStringLiteral("header.csv"), "a,b,c\n"));
    QVERIFY(tab);
    QCOMPARE(tab->active_cell_row_1based(), 1);
    QSignalSpy cells(tab.get(), &CsvTableWidget::rowColChanged);
    QTest::keyClick(tab->view(), Qt::Key_Right);
    // With no data row the signal carries row 0, while active_cell_row_1based answers 1 for the
    // same table.
    QCOMPARE(cells.last(), (QList<QVariant>{0, 2}));
    QCOMPARE(tab->active_cell_col_1based(), 2);
  }

  void nothingIsWritten() {
    const QByteArray bytes = "h,i\n1,2\n";
    const QString path = write(QStringLiteral("kept.csv"), bytes);
    const auto tab = opened(path);
    QVERIFY(tab);
    QVERIFY(tab->is_read_only());
    QVERIFY(!tab->is_dirty());
    QVERIFY(!tab->save());
    const QString other = dir.filePath(QStringLiteral("other.csv"));
    // The refusal is checked on disk too: no file under the new name, the old bytes unchanged, and
    // current_path still at the old name.
    QVERIFY(!tab->save_as(kiv_app::to_fs_path(other)));
    QVERIFY(!QFile::exists(other));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    QCOMPARE(tab->current_path(), kiv_app::to_fs_path(path));
  }
};

KIV_APP_TEST_MAIN(CsvTableWidgetTest)
#include "CsvTableWidgetTest.moc"
