// The global rule files: first start, reading and caching both files, the
// signals, the watch with its coalescing delay, and the writes of the
// settings page. One service per process, so every case leaves factory
// content (no files, no copies) read afresh for the next.
#include "AppTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QSignalSpy>
#include <QStandardPaths>

#include "../projects/ProjectTestFiles.h"
#include "SearchRulesTestSupport.h"
#include "app/search/SearchRuleFiles.h"

using namespace kiv_app;
using file_sets::UserSet;
using project_test::read_bytes;
using project_test::write_bytes;

namespace {

// Lists are compared position by position, so the order counts as well as the entries.
const QStringList kFactory = {".git/",  ".idea/",     ".vs/",          ".claude/",          ".codex/",
                              "build/", "build_log/", "node_modules/", "cmake-build-debug/", "cmake-build-release/"};

SearchRuleFiles& files() { return *SearchRuleFiles::instance(); }

QString live(RuleFile file) { return files().path(file); }

// QSaveFile writes to a temporary file and commit() renames it over `path`, which then names a new
// file. If opening or writing fails, commit() is not reached and the old file stays.
bool replace_bytes(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// `index` picks the emission; its first argument tells which of the two rule files changed.
RuleFile changed_file(const QSignalSpy& spy, int index) { return spy.at(index).at(0).value<RuleFile>(); }

}  // namespace

// Qt Test runs the slots in the order of their declaration, so the first-start case has to stay on
// top. Any earlier call of files() or live() would make the folder that it expects to be absent.
class SearchRuleFilesTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs first: nothing before it made the service.
  void firstStartMakesTheFolderWithFactoryContent() {
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    const QString folder = config + "/Jexa/Kiv";
    // Has to come before the first live() call, since that call makes the service and with it the
    // folder.
    QVERIFY(!config.isEmpty() && !QFileInfo::exists(folder));
    QCOMPARE(live(RuleFile::Excludes), folder + "/search-excludes.gitignore");
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(live(RuleFile::Sets), folder + "/file-sets.json");
    QCOMPARE(files().default_path(RuleFile::Sets), folder + "/file-sets.default.json");
    QCOMPARE(files().default_path(RuleFile::Excludes), folder + "/search-excludes.default.gitignore");
    QCOMPARE(files().excludes(), kFactory);
    QCOMPARE(factory_excludes(), kFactory);
    QVERIFY(files().stored_sets().isEmpty());
    QVERIFY(!files().error(RuleFile::Excludes) && !files().error(RuleFile::Sets));
  }

  void cleanup() {
    for (const RuleFile file : {RuleFile::Excludes, RuleFile::Sets}) {
      QFile::remove(live(file));
      QFile::remove(files().default_path(file));
    }
    // Takes in the removal without waiting for the watch. The check after it fails a case whose
    // content would otherwise leak into the next one.
    files().reload();
    QCOMPARE(files().excludes(), kFactory);
  }

  void readsExcludeLines_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("lines");
    // A line feed ends a line and does not open another: "line\r\n\n" gives "line" and one empty
    // line, not a third.
    QTest::newRow("CRLF, an empty line, a final LF") << QByteArray("line\r\n\n") << QStringList{"line", ""};
    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("no final line end") << QByteArray("a\nb") << QStringList{"a", "b"};
    // The three leading bytes are the UTF-8 byte order mark, which does not become part of the
    // first line. The line of two spaces stays as it is.
    QTest::newRow("mark, comment and blank kept") << QByteArray("\xEF\xBB\xBF# note\n  \n") << QStringList{"# note", "  "};
    // Only the CR directly before the LF belongs to the line end, so the other one remains in the
    // text.
    QTest::newRow("one CR removed") << QByteArray("a\r\r\n") << QStringList{"a\r"};
  }
  void readsExcludeLines() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, lines);
    QVERIFY(write_bytes(live(RuleFile::Excludes), content));
    files().reload();
    QCOMPARE(files().excludes(), lines);
  }

  void deletingTheExcludeFileBringsTheFactoryLines() {
    QVERIFY(files().write_excludes({"only/"}));
    // Made after the write, so the signal of that write is not counted.
    QSignalSpy changed(&files(), &SearchRuleFiles::changed);
    QVERIFY(QFile::remove(live(RuleFile::Excludes)));
    // There is no reload() here: the watch has to notice the removal by itself, and this line
    // waits for it.
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed_file(changed, 0), RuleFile::Excludes);
    QCOMPARE(files().excludes(), kFactory);
  }

  void writesExcludeLines() {
    QSignalSpy changed(&files(), &SearchRuleFiles::changed);
    // An empty list is not the same as a missing file. It writes a file of zero bytes that
    // excludes nothing, whereas without a file the factory lines apply.
    QVERIFY(files().write_excludes({}));
    QCOMPARE(read_bytes(live(RuleFile::Excludes)), QByteArray());
    QVERIFY(QFileInfo::exists(live(RuleFile::Excludes)));
    QVERIFY(files().excludes().isEmpty());
    // Checked without waiting: the signal has been sent by the time write_excludes() returns.
    QCOMPARE(changed.count(), 1);

    QVERIFY(files().write_excludes({"a/", "# b"}));
    QVERIFY(files().write_excludes({"a/", "# b"}));
    QCOMPARE(read_bytes(live(RuleFile::Excludes)), QByteArray("a/\n# b\n"));
    // Three writes give two signals, because the repeated one changes nothing.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(files().current_text(RuleFile::Excludes), QByteArray("a/\n# b\n"));
  }

  void keepsTheLastGoodSetsOfABrokenFile() {
    const QList<UserSet> good = {{"a", {"*.a"}}};
    QVERIFY(files().write_sets(good));
    QSignalSpy changed(&files(), &SearchRuleFiles::changed);
    QSignalSpy failed(&files(), &SearchRuleFiles::readFailed);
    const QByteArray broken = "{\n  \"a\": [\"*.a\"],\n  \"b\" [],\n}\n";
    const RuleFileError expected{"file-sets.json", 3, search_rules_test::parser_text(broken)};

    QVERIFY(write_bytes(live(RuleFile::Sets), broken));
    files().reload();
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).value<RuleFileError>(), expected);
    QCOMPARE(files().error(RuleFile::Sets), std::optional(expected));
    QCOMPARE(files().stored_sets(), good);
    // The same fault is announced once, however often the unchanged file is read again. The
    // earlier sets also stay in force, so there is no change to report.
    files().reload();
    files().reload();
    QCOMPARE(failed.count(), 1);
    QCOMPARE(changed.count(), 0);

    QVERIFY(write_bytes(live(RuleFile::Sets), "{\"a\": [\"*.a\"]}"));
    files().reload();
    // The sets equal the kept ones, yet a change is reported, because the error has gone.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed_file(changed, 0), RuleFile::Sets);
    QVERIFY(!files().error(RuleFile::Sets));
    QCOMPARE(files().stored_sets(), good);
  }

  void writesSetsInTheirLayout_data() {
    QTest::addColumn<QList<UserSet>>("sets");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("override and user set")
        << QList<UserSet>{{"cpp", {"*.cc"}}, {"Mine", {"*.a", "*.b"}}}
        << QByteArray("{\n  \"cpp\": [\"*.cc\"],\n  \"Mine\": [\"*.a\",\"*.b\"]\n}\n");
    // "CPP" and "BUILD" match shipped sets regardless of case and take their spelling and order,
    // so cpp comes before build although it was given later. The user's sets follow with case
    // ignored: by plain character codes "Zed" would come before "alpha".
    QTest::newRow("overrides first, spelled as shipped, then by name")
        << QList<UserSet>{{"Zed", {}}, {"BUILD", {}}, {"CPP", {"*.h"}}, {"alpha", {}}}
        << QByteArray("{\n  \"cpp\": [\"*.h\"],\n  \"build\": [],\n  \"alpha\": [],\n  \"Zed\": []\n}\n");
    // The set with the blank name goes together with its pattern. Sorting sees the trimmed names,
    // and the quote inside a"q is escaped in the JSON.
    QTest::newRow("names trimmed, blank ones and blank patterns dropped")
        << QList<UserSet>{{" b ", {" *.b ", "  "}}, {"  ", {"*.x"}}, {"a\"q", {}}}
        << QByteArray("{\n  \"a\\\"q\": [],\n  \"b\": [\"*.b\"]\n}\n");
    // "m" and "M" are equal for the sorting but remain two sets. Comparing character codes would
    // put "M" first.
    QTest::newRow("equal names keep their order")
        << QList<UserSet>{{"m", {"*.1"}}, {"M", {"*.2"}}} << QByteArray("{\n  \"m\": [\"*.1\"],\n  \"M\": [\"*.2\"]\n}\n");
    QTest::newRow("nothing") << QList<UserSet>{} << QByteArray("{}\n");
  }
  void writesSetsInTheirLayout() {
    QFETCH(QList<UserSet>, sets);
    QFETCH(QByteArray, text);
    QVERIFY(files().write_sets(sets));
    QCOMPARE(read_bytes(live(RuleFile::Sets)), text);
    QCOMPARE(files().current_text(RuleFile::Sets), text);
  }

  void readsBackWrittenSetsInWrittenOrder() {
    QSignalSpy changed(&files(), &SearchRuleFiles::changed);
    QVERIFY(files().write_sets({{"Zed", {"*.z"}}, {"CPP", {"*.cc"}}, {"alpha", {}}}));
    // The service holds what it wrote, not what it was given: "CPP" has become "cpp" and the order
    // is that of the file.
    QCOMPARE(files().stored_sets(), (QList<UserSet>{{"cpp", {"*.cc"}}, {"alpha", {}}, {"Zed", {"*.z"}}}));
    QCOMPARE(changed.count(), 1);
  }

  void failedWritesChangeNothing() {
    QVERIFY(files().write_excludes({"kept/"}));
    QSignalSpy changed(&files(), &SearchRuleFiles::changed);
    {
      // The block bounds the life of `failing`, so the checks below it and cleanup() run without
      // it.
      project_test::FailingWrites failing;
      QVERIFY(!files().write_excludes({"lost/"}));
      QVERIFY(!files().write_sets({{"lost", {}}}));
      // ensure_file() returns a path, so it reports a failure with an empty one.
      QCOMPARE(files().ensure_file(RuleFile::Sets), QString());
    }
    QCOMPARE(changed.count(), 0);
    // Both sides must be untouched: the lines held in memory here and the bytes on disk in the
    // next check.
    QCOMPARE(files().excludes(), QStringList{"kept/"});
    QCOMPARE(read_bytes(live(RuleFile::Excludes)), QByteArray("kept/\n"));
    QVERIFY(!QFileInfo::exists(live(RuleFile::Sets)));
  }

  void coalescesABurstOfChangesIntoOneReload() {
    QVERIFY(files().write_excludes({"0"}));
    QSignalSpy changed(&files(), &SearchRuleFiles::changed);
    QElapsedTimer since_last;
    for (int change = 1; change <= 5; ++change) {
      if (change > 1) QTest::qWait(20);  // five changes within 100 ms
      // Replaced by a rename, as editors save: the folder's watch sees each.
      QVERIFY(replace_bytes(live(RuleFile::Excludes), QByteArray::number(change) + '\n'));
      // Started anew after each write, so in the end it measures the time since the fifth change,
      // from which the delay has to count.
      since_last.start();
    }
    QTRY_COMPARE(changed.count(), 1);
    // Coarse timers may fire up to 5 % early.
    QVERIFY2(since_last.elapsed() >= SearchRuleFiles::kReloadDelayMs * 95 / 100,
             qPrintable(QString::number(since_last.elapsed())));
    // The single reload sees the content of the last change; the values 1 to 4 are not reported on
    // their own.
    QCOMPARE(files().excludes(), QStringList{"5"});
    // wait() returns false when it times out, so no second reload may follow within twice the
    // delay.
    QVERIFY(!changed.wait(2 * SearchRuleFiles::kReloadDelayMs));
  }

  void watchesAFileReplacedByARename() {
    QVERIFY(files().write_excludes({"first/"}));
    QVERIFY(replace_bytes(live(RuleFile::Excludes), "renamed/\n"));
    // Waiting here keeps the two changes apart. Made back to back, they could merge into one
    // reload, and the watch on the new file would go untested.
    QTRY_COMPARE(files().excludes(), QStringList{"renamed/"});
    // Written in place, the file tells only its own watch, not the folder's.
    QVERIFY(write_bytes(live(RuleFile::Excludes), "in-place/\n"));
    QTRY_COMPARE(files().excludes(), QStringList{"in-place/"});
  }

  void createsAMissingFileFromTheContentInForce() {
    const QString sets = files().ensure_file(RuleFile::Sets);
    QCOMPARE(sets, live(RuleFile::Sets));
    QCOMPARE(read_bytes(sets), QByteArray("{}\n"));
    QCOMPARE(files().ensure_file(RuleFile::Excludes), live(RuleFile::Excludes));
    // The file gets the lines in force, here the factory ones, each ended by a line feed.
    QCOMPARE(read_bytes(live(RuleFile::Excludes)), (kFactory.join('\n') + '\n').toUtf8());

    // This text is valid but not in the layout that write_sets() produces, so any rewriting by
    // ensure_file() would show.
    QVERIFY(write_bytes(sets, "{\"mine\": []}"));
    // Compared along with the bytes, since a file replaced by an equal one would pass a check of
    // the content alone.
    const project_test::FileIdentity before = project_test::FileIdentity::of(sets);
    QCOMPARE(files().ensure_file(RuleFile::Sets), sets);
    QCOMPARE(project_test::FileIdentity::of(sets), before);
    QCOMPARE(read_bytes(sets), QByteArray("{\"mine\": []}"));
  }

  void keepsAndRestoresADefaultCopy() {
    QVERIFY(!files().has_default(RuleFile::Excludes));
    QVERIFY(files().write_excludes({"mine/"}));
    // Without a copy there is nothing to restore. The call fails and leaves the live file and the
    // lines in force alone.
    QVERIFY(!files().restore_default(RuleFile::Excludes));
    QCOMPARE(files().excludes(), QStringList{"mine/"});
    QCOMPARE(read_bytes(live(RuleFile::Excludes)), QByteArray("mine/\n"));

    // The byte order mark and the CRLF show whether the copy is made byte for byte: a copy written
    // from the parsed lines would hold just "saved/" and a line feed.
    const QByteArray saved = "\xEF\xBB\xBFsaved/\r\n";
    // Written past the service and without a reload(), so save_default() has to take the bytes on
    // disk and not the "mine/" it read before.
    QVERIFY(write_bytes(live(RuleFile::Excludes), saved));
    QVERIFY(files().save_default(RuleFile::Excludes));
    QVERIFY(files().has_default(RuleFile::Excludes));
    QCOMPARE(read_bytes(files().default_path(RuleFile::Excludes)), saved);
    QVERIFY(files().write_excludes({"other/"}));
    QVERIFY(files().restore_default(RuleFile::Excludes));
    QCOMPARE(read_bytes(live(RuleFile::Excludes)), saved);
    QCOMPARE(files().excludes(), QStringList{"saved/"});
  }

  void savesTheContentInForceWithoutALiveFile() {
    // With no live file, the copy is made from the content in force. An empty list of sets reads
    // "{}", and no live file appears as a side effect.
    QVERIFY(files().save_default(RuleFile::Sets));
    QCOMPARE(read_bytes(files().default_path(RuleFile::Sets)), QByteArray("{}\n"));
    QVERIFY(!QFileInfo::exists(live(RuleFile::Sets)));
  }

  void resetsToFactoryContent() {
    // Resetting a file that does not exist succeeds.
    QVERIFY(files().reset_factory(RuleFile::Excludes));
    QCOMPARE(files().excludes(), kFactory);

    QVERIFY(files().write_sets({{"mine", {"*.m"}}}));
    QVERIFY(files().save_default(RuleFile::Sets));
    QSignalSpy changed(&files(), &SearchRuleFiles::changed);
    // A reset deletes the live file instead of writing factory text into it, and leaves the user's
    // saved copy in place.
    QVERIFY(files().reset_factory(RuleFile::Sets));
    QVERIFY(!QFileInfo::exists(live(RuleFile::Sets)));
    QVERIFY(files().stored_sets().isEmpty());
    QCOMPARE(changed.count(), 1);
    QVERIFY(files().has_default(RuleFile::Sets));
  }
};

KIV_APP_TEST_MAIN(SearchRuleFilesTest)
#include "SearchRuleFilesTest.moc"
