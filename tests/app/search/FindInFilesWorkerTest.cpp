// The find-in-files worker over real folders: what each epoch sends and in
// which order, the records of a matched file, when a search only re-reads
// the files the last one matched, the expected file count with tables,
// indexes and overlays, and the folder text of a result.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <climits>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "AppTest.h"
#include "app/io/FsPath.h"
#include "app/search/FindInFilesWorker.h"
#include "editor/cidx/ContentIndexBuild.h"
#include "editor/cidx/OpenIndex.h"
#include "editor/files/ScanTree.h"
#include "editor/plugins/PluginManager.h"

using kiv_app::FindInFilesWorker;
using kiv_app::MatchedFile;
using kiv_app::MatchSpan;
using Root = FindInFilesWorker::Root;

namespace {

// KIV_PLUGIN_DIR is set by the build. The rich text test requires this library to load, so that
// test fails when the plugin has not been built there.
const std::filesystem::path kRtfPlugin = std::filesystem::path(KIV_PLUGIN_DIR) / "richrun_codec.so";

// One signal of the worker, in the order it came.
struct Event {
  // Which of the fields below hold a value depends on the kind; the others keep their defaults.
  // Epoch is set for all three kinds, so a test can check it without looking at the kind.
  enum Kind { Batch, Progress, Finished };
  Event(Kind k, quint64 e) : kind(k), epoch(e) {}
  Kind kind;
  quint64 epoch;
  QList<MatchedFile> files;  // Batch
  qint64 done = 0;           // Progress
  qint64 total = 0;          // Progress
  qint64 matches = 0;        // Progress, Finished
  int file_count = 0;        // Finished
  bool stopped = false;      // Finished
  QString note;              // Finished
};

// Everything one search sent, in arrival order. total() reads the first event and finished() the
// last without looking at their kinds, so both rest on the search opening with a progress report
// and closing with its finish. An empty list gives a total of -2, which differs from the -1 that
// the tests expect for a count not known in advance; finished() needs at least one event.
struct Outcome {
  std::vector<Event> events;

  QList<MatchedFile> files() const {
    QList<MatchedFile> all;
    for (const Event& e : events)
      if (e.kind == Event::Batch) all += e.files;
    return all;
  }
  QStringList names() const {
    QStringList names;
    for (const MatchedFile& f : files()) names << QFileInfo(f.path).fileName();
    // Sorted so that a test can compare names without depending on the order in which files were
    // matched.
    names.sort();
    return names;
  }
  // The expected file count the search announced first.
  qint64 total() const { return events.empty() ? -2 : events.front().total; }
  const Event& finished() const { return events.back(); }
};

// Runs one search on this thread; `on_progress` runs at every progress report.
Outcome run(FindInFilesWorker& worker, const QList<Root>& roots, const QString& query, bool case_sensitive = false,
            bool whole_word = false, bool regex = false, quint64 epoch = 1,
            const std::function<void()>& on_progress = {}) {
  Outcome outcome;
  // The connections below capture the local outcome by reference and end with this object. Without
  // it, a second run on the same worker would still call the first run's lambdas, whose outcome is
  // gone. The worker lives on this thread too, so signals it sends from here call the lambdas
  // directly, and the outcome is filled by the time start returns.
  QObject context;
  QObject::connect(&worker, &FindInFilesWorker::filesMatched, &context,
                   [&](quint64 e, const QList<MatchedFile>& files) {
                     Event event(Event::Batch, e);
                     event.files = files;
                     outcome.events.push_back(event);
                   });
  QObject::connect(&worker, &FindInFilesWorker::scanProgress, &context,
                   [&](quint64 e, qint64 done, qint64 total, qint64 matches) {
                     Event event(Event::Progress, e);
                     event.done = done;
                     event.total = total;
                     event.matches = matches;
                     outcome.events.push_back(event);
                     // Called after the report is recorded and while start is still running, so a
                     // test can change the worker in the middle of a search.
                     if (on_progress) on_progress();
                   });
  QObject::connect(&worker, &FindInFilesWorker::scanFinished, &context,
                   [&](quint64 e, qint64, int files, qint64 matches, bool stopped, const QString& note) {
                     // The signal's second argument is left unnamed and is not kept in the event.
                     Event event(Event::Finished, e);
                     event.file_count = files;
                     event.matches = matches;
                     event.stopped = stopped;
                     event.note = note;
                     outcome.events.push_back(event);
                   });
  worker.start(roots, query, case_sensitive, whole_word, regex, epoch);
  return outcome;
}

// A temporary folder that the test fills with files.
class Tree {
 public:
  // Builds the path only; nothing is created until write.
  QString path(const QString& relative = QString()) const {
    return relative.isEmpty() ? dir_.path() : dir_.filePath(relative);
  }
  void write(const QString& relative, const QByteArray& content) const {
    const QString file = path(relative);
    // The parent folders are made first, because opening a file does not create them.
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    // A failed QVERIFY marks the test as failed but returns from this helper only; the calling
    // test goes on. Truncating lets a test replace the content of a file it wrote before.
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(content);
  }

 private:
  // Deletes the folder with all its files when the Tree goes, so a Tree has to outlive every
  // search over it.
  QTemporaryDir dir_;
};

// Lists the folder as it is at this moment; files written later are not in the table, which the
// overlay test relies on. A scan that does not end as done gives null, and table_root stores that
// result unchecked.
std::shared_ptr<const editor::FileTable> scan(const QString& folder) {
  editor::ScanProgress progress;
  std::atomic<bool> cancel{false};
  editor::ScanResult scanned = editor::scan_tree(kiv_app::to_fs_path(folder), nullptr, 1, progress, cancel);
  if (scanned.status != editor::kScanDone) return nullptr;
  return std::make_shared<const editor::FileTable>(std::move(*scanned.table));
}

// "Needle" in upper.txt, "needle" in lower.txt, neither in none.txt.
void write_cases(const Tree& tree, const QString& folder = QString()) {
  // An empty folder must not add a slash: "/upper.txt" would be an absolute path, not one inside
  // the temporary folder. With the three files, "needle" matches two when case is ignored and only
  // lower.txt when it counts.
  const QString prefix = folder.isEmpty() ? QString() : folder + '/';
  tree.write(prefix + "upper.txt", "Needle\n");
  tree.write(prefix + "lower.txt", "needle\n");
  tree.write(prefix + "none.txt", "other\n");
}

Root walked_root(const QString& folder) {
  Root root;
  root.path = folder;
  return root;
}

// The table lets the worker announce an expected file count at the start. A root from walked_root
// has a path alone, and a search containing one announces -1.
Root table_root(const QString& folder) {
  Root root = walked_root(folder);
  root.snapshot.table = scan(folder);
  return root;
}

}  // namespace

// Each test builds its own tree, plugin manager and worker. The manager is declared before a
// worker on the stack because the worker is constructed with it, so it is destroyed after the
// worker. A worker carries its last search over to the next, so the tests about narrowing run one
// worker several times and the others start with a fresh one.
class FindInFilesWorkerTest : public QObject {
  Q_OBJECT

 private slots:
  void everyEpochEndsWithOneFinish_data() {
    QTest::addColumn<QStringList>("roots");  // "table:<folder>" or "walk:<folder>"
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("files");
    QTest::newRow("no roots") << QStringList{} << "needle" << false << qint64{0} << 0;
    // One walked root is enough to make the total of the whole search -1, even beside a table, as
    // the mixed row below shows. With tables alone the totals add up: two files in a and one in b
    // give 3.
    QTest::newRow("walked root") << QStringList{"walk:a"} << "needle" << false << qint64{-1} << 1;
    QTest::newRow("table root") << QStringList{"table:a"} << "needle" << false << qint64{2} << 1;
    QTest::newRow("two tables") << QStringList{"table:a", "table:b"} << "needle" << false << qint64{3} << 2;
    QTest::newRow("a table and a walk") << QStringList{"table:a", "walk:b"} << "needle" << false << qint64{-1} << 2;
    // The failure to compile does not change the order of events: the count of 2 is still
    // announced, then the finish comes with no files, not stopped and with an empty note.
    QTest::newRow("regular expression that does not compile")
        << QStringList{"table:a"} << "needle(" << true << qint64{2} << 0;
  }
  void everyEpochEndsWithOneFinish() {
    QFETCH(QStringList, roots);
    QFETCH(QString, query);
    QFETCH(bool, regex);
    QFETCH(qint64, total);
    QFETCH(int, files);
    Tree tree;
    tree.write("a/one.txt", "a needle\n");
    tree.write("a/two.txt", "nothing\n");
    tree.write("b/three.txt", "needle needle\n");
    QList<Root> list;
    for (const QString& spec : roots) {
      // Takes all that follows the first colon, so "table:a" gives the folder "a".
      const QString folder = tree.path(spec.section(':', 1));
      list << (spec.startsWith("table:") ? table_root(folder) : walked_root(folder));
    }
    editor::PluginManager plugins;
    FindInFilesWorker worker(plugins);
    // Epoch 7 differs from the default of 1, so the loop at the end shows that the worker passes
    // on the number it was given.
    const Outcome outcome = run(worker, list, query, false, false, regex, 7);

    // The opening progress report and the finish are two separate events, even for a search with
    // no roots.
    QVERIFY(outcome.events.size() >= 2);
    const Event& first = outcome.events.front();
    QCOMPARE(first.kind, Event::Progress);
    QCOMPARE(first.done, qint64{0});
    QCOMPARE(first.total, total);
    QCOMPARE(first.matches, qint64{0});
    // Exactly one finish, together with the check that the last event is a finish, means that
    // nothing follows it.
    const auto finishes = std::count_if(outcome.events.begin(), outcome.events.end(),
                                        [](const Event& e) { return e.kind == Event::Finished; });
    QCOMPARE(finishes, 1);
    const Event& last = outcome.finished();
    QCOMPARE(last.kind, Event::Finished);
    QCOMPARE(last.file_count, files);
    QCOMPARE(outcome.files().size(), files);
    QVERIFY(!last.stopped);
    QVERIFY(last.note.isEmpty());
    for (const Event& e : outcome.events) QCOMPARE(e.epoch, quint64{7});
  }

  void batchesHoldAtMost256Files() {
    Tree tree;
    // At the limit of 256 files, 600 matches cannot fit in two batches, so at least three must
    // come.
    for (int i = 0; i < 600; ++i) tree.write(QStringLiteral("f%1.txt").arg(i), "needle\n");
    editor::PluginManager plugins;
    FindInFilesWorker worker(plugins);
    const Outcome outcome = run(worker, {table_root(tree.path())}, "needle");

    QCOMPARE(outcome.files().size(), 600);
    QCOMPARE(outcome.finished().file_count, 600);
    QCOMPARE(outcome.finished().matches, qint64{600});
    for (std::size_t i = 0; i < outcome.events.size(); ++i) {
      const Event& e = outcome.events[i];
      if (e.kind != Event::Batch) continue;
      QVERIFY(!e.files.isEmpty());
      QVERIFY(e.files.size() <= kiv_app::kMatchedBatchFiles);
      // A partial batch leaves only at a progress report or at the end.
      if (e.files.size() < kiv_app::kMatchedBatchFiles) QVERIFY(outcome.events.at(i + 1).kind != Event::Batch);
    }
  }

  void recordsLinesCountsSpansAndRichTexts() {
    Tree tree;
    tree.write("plain.txt", "x needle needle needle\nnone\nneedle\n");
    tree.write("docs/book.rtf", "{\\rtf1\\ansi a needle here\\par nothing\\par needle again\\par}");
    editor::PluginManager plugins;
    // The plugin has to be loaded before the search starts, so that the .rtf file is searched as
    // text and not as its raw markup.
    QVERIFY(plugins.load_one(kRtfPlugin));
    FindInFilesWorker worker(plugins);
    const Outcome outcome = run(worker, {table_root(tree.path())}, "needle");
    QList<MatchedFile> files = outcome.files();
    QCOMPARE(files.size(), 2);
    // The order of results is not fixed. Sorted by full path, "docs/book.rtf" comes before
    // "plain.txt".
    std::sort(files.begin(), files.end(), [](const MatchedFile& a, const MatchedFile& b) { return a.path < b.path; });

    const MatchedFile& book = files[0];
    QCOMPARE(book.path, tree.path("docs/book.rtf"));
    QCOMPARE(book.display_dir, QStringLiteral("docs"));
    QVERIFY(book.rich);
    QCOMPARE(book.lines, (QList<int>{0, 2}));
    QCOMPARE(book.counts, (QList<int>{1, 1}));
    QCOMPARE(book.spans, (QList<MatchSpan>{{2, 6}, {0, 6}}));
    QCOMPARE(book.texts, (QList<QString>{"a needle here", "needle again"}));

    const MatchedFile& plain = files[1];
    QCOMPARE(plain.path, tree.path("plain.txt"));
    QCOMPARE(plain.display_dir, QString());
    QVERIFY(!plain.rich);
    QCOMPARE(plain.size, quint64(QFileInfo(plain.path).size()));
    QCOMPARE(plain.mtime_ms, QFileInfo(plain.path).lastModified().toMSecsSinceEpoch());
    QCOMPARE(plain.lines, (QList<int>{0, 2}));
    QCOMPARE(plain.counts, (QList<int>{3, 1}));
    QCOMPARE(plain.spans, (QList<MatchSpan>{{2, 6}, {9, 6}, {16, 6}, {0, 6}}));
    // Line texts are sent for rich files alone, as the filled list of the book above shows.
    QVERIFY(plain.texts.isEmpty());
  }

  // A preview of a long line is a window around its match; the core can cut
  // it before a match's end (a line split between parts of a large file).
  void clipsSpansAtTheEndOfTheirPreview() {
    editor::FileSearchResult result;
    result.path = "/r/long.txt";
    const auto match = [](std::uint64_t column, std::uint64_t length) {
      editor::FileSearchMatch m;
      m.column = column;
      m.length = length;
      m.preview = std::string(2048, 'x');
      m.preview_column = 4000;  // of a 10,000-byte line
      return m;
    };
    // The preview covers columns 4000 to 6048, which is 4000 + 2048. The match at 5000 fits whole.
    // The one at 5900 would end at 6300 and is cut to 6048 - 5900 = 148. The one at 7000 starts
    // past the end, so it becomes an empty span at 6048.
    result.matches = {match(5000, 100), match(5900, 400), match(7000, 5)};
    // Positions past what an int holds (a line of more than 2 GiB) stop at its largest value.
    editor::FileSearchResult huge;
    huge.path = "/r/huge.txt";
    huge.matches = {match(3'000'000'000, 100)};
    huge.matches[0].line = 3'000'000'000u;
    // The preview starts 1,000 bytes before the match and reaches past its end, so the length of
    // 100 is not clipped. Only the line and the column, both 3,000,000,000, exceed INT_MAX and are
    // held at it.
    huge.matches[0].preview_column = 2'999'999'000;
    editor::PluginManager plugins;
    FindInFilesWorker worker(plugins);
    QSignalSpy batches(&worker, &FindInFilesWorker::filesMatched);
    // Results are handed over directly, with no search running. report_file only collects them,
    // and the two files leave together in one batch when flush_files is called.
    worker.report_file(result, {"/r"}, false, 3);
    worker.report_file(huge, {"/r"}, false, 3);
    QCOMPARE(batches.size(), 0);
    worker.flush_files(3);
    QCOMPARE(batches.size(), 1);
    const auto files = batches[0][1].value<QList<MatchedFile>>();
    QCOMPARE(files.size(), 2);
    // The three matches have the same line number, so they share one entry with a count of 3.
    QCOMPARE(files[0].counts, (QList<int>{3}));
    QCOMPARE(files[0].spans, (QList<MatchSpan>{{5000, 100}, {5900, 148}, {6048, 0}}));
    QCOMPARE(files[1].lines, QList<int>{INT_MAX});
    QCOMPARE(files[1].spans, (QList<MatchSpan>{{INT_MAX, 100}}));
  }

  void narrowsOnlyWhenTheSearchGotStricter() {
    Tree tree;
    write_cases(tree);
    const QList<Root> roots{table_root(tree.path())};
    editor::PluginManager plugins;
    FindInFilesWorker worker(plugins);

    Outcome outcome = run(worker, roots, "needle");
    QCOMPARE(outcome.total(), qint64{3});
    QCOMPARE(outcome.names(), (QStringList{"lower.txt", "upper.txt"}));
    QCOMPARE(run(worker, roots, "needle").total(), qint64{3});  // the same search again: full

    // The file now matches on disk, but it was not among the last search's matches. The next,
    // stricter search reads only lower.txt and upper.txt, so its total is 2 and none.txt stays
    // absent.
    tree.write("none.txt", "needle\n");
    outcome = run(worker, roots, "needle", true);
    QCOMPARE(outcome.total(), qint64{2});
    QCOMPARE(outcome.names(), QStringList{"lower.txt"});

    outcome = run(worker, roots, "needle", true, true);  // whole word on too: still stricter
    // The narrowed search matched lower.txt alone, and narrowing builds on that newest result, not
    // on the first full one.
    QCOMPARE(outcome.total(), qint64{1});

    outcome = run(worker, roots, "needle");  // both off again: full
    QCOMPARE(outcome.total(), qint64{3});
    // none.txt turns up here for the first time, which shows that the full search went back to the
    // whole table.
    QCOMPARE(outcome.names(), (QStringList{"lower.txt", "none.txt", "upper.txt"}));
  }

  void otherChangesSearchEverything_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<qint64>("total");  // 2 when only the two earlier matches are searched
    QTest::newRow("regular expression") << "regex" << qint64{3};
    QTest::newRow("query") << "query" << qint64{3};
    QTest::newRow("root") << "root" << qint64{3};
    QTest::newRow("rules") << "rules" << qint64{3};
    QTest::newRow("filter") << "filter" << qint64{3};
    QTest::newRow("an equal filter narrows") << "equal filter" << qint64{2};
  }
  void otherChangesSearchEverything() {
    QFETCH(QString, change);
    QFETCH(qint64, total);
    Tree tree;
    write_cases(tree, "a");
    write_cases(tree, "b");
    // Folders a and b hold the same three files, so a full search of either announces 3 and finds
    // the same names.
    Root root = table_root(tree.path("a"));
    root.filter = std::make_shared<const editor::QueryFilter>(std::vector<std::string>{"*.txt"},
                                                              std::vector<std::string>{}, true);
    editor::PluginManager plugins;
    FindInFilesWorker worker(plugins);
    // This search ignores case and matches two files. The second one below turns case sensitivity
    // on, which alone would narrow to those two, so a total of 3 can only come from the change
    // being tested.
    QCOMPARE(run(worker, {root}, "needle").files().size(), 2);

    QString query = "needle";
    bool regex = false;
    if (change == "regex") regex = true;
    // "needl" still matches only lower.txt once case counts, so the names expected at the end hold
    // for this row too.
    if (change == "query") query = "needl";
    if (change == "root") {
      // The new root starts without a filter. The old one is put back so that the folder is what
      // differs, and not the filter as well.
      const std::shared_ptr<const editor::QueryFilter> filter = root.filter;
      root = table_root(tree.path("b"));
      root.filter = filter;
    }
    if (change == "rules") {
      editor::RulesConfig config;
      // No file in the tree ends in .bin, so the rules leave the expected count at 3; that they
      // differ is enough to prevent narrowing. The wider filter below works in the same way, as
      // there are no .md files.
      config.excludes = {"*.bin"};
      root.rules = std::make_shared<const editor::RootRules>(config);
    }
    if (change == "filter")
      root.filter = std::make_shared<const editor::QueryFilter>(std::vector<std::string>{"*.txt", "*.md"},
                                                                std::vector<std::string>{}, true);
    // A copy at a new address with the same content. Narrowing here requires filters to be
    // compared by value and not by pointer.
    if (change == "equal filter") root.filter = std::make_shared<const editor::QueryFilter>(*root.filter);
    const Outcome outcome = run(worker, {root}, query, true, false, regex);
    QCOMPARE(outcome.total(), total);
    QCOMPARE(outcome.names(), QStringList{"lower.txt"});
  }

  void stoppedSearchIsNotRemembered() {
    Tree tree;
    write_cases(tree);
    const QList<Root> roots{table_root(tree.path())};
    editor::PluginManager plugins;
    FindInFilesWorker worker(plugins);
    // The flag is set from inside the opening progress report, so the search is stopped after it
    // has begun. It still has to send its one finish, marked as stopped.
    const Outcome stopped = run(worker, roots, "needle", false, false, false, 1, [&] { worker.cancel = true; });
    QVERIFY(stopped.finished().stopped);
    QCOMPARE(std::count_if(stopped.events.begin(), stopped.events.end(),
                           [](const Event& e) { return e.kind == Event::Finished; }),
             1);
    // Turning on case sensitivity would narrow if the stopped search had been kept, and files it
    // never reached would be missed. The total of 3 shows a full search.
    QCOMPARE(run(worker, roots, "needle", true, false, false, 2).total(), qint64{3});
  }

  void expectedFilesOfAnIndexedRoot() {
    Tree tree;
    // The files 0, 4 and 8 contain the word; the other seven do not.
    for (int i = 0; i < 10; ++i)
      tree.write(QStringLiteral("f%1.txt").arg(i), i % 4 == 0 ? "a needle here\n" : "other words\n");
    // Scanned before the index is built, because .index lies inside the same tree and its files
    // would otherwise enter the table and the counts.
    Root root = table_root(tree.path());
    editor::cidx::BuildOptions build;
    build.index_dir = kiv_app::to_fs_path(tree.path(".index"));
    build.binding = {"root", 1, editor::cidx::kDefaultPartSize};
    build.min_free_bytes = 0;
    QCOMPARE(editor::cidx::build_content_index(root.snapshot, build).outcome, editor::cidx::BuildOutcome::Finished);
    // Opened with the same binding the index was built with.
    editor::cidx::OpenIndex opened = editor::cidx::OpenIndex::open(build.index_dir, build.binding);
    QVERIFY(opened.ok);
    // The opened index is moved into the root, so the local variable must not be used after this.
    root.index = std::make_shared<const editor::cidx::SearchIndex>(std::move(opened));
    editor::PluginManager plugins;
    FindInFilesWorker worker(plugins);

    Outcome outcome = run(worker, {root}, "needle");
    // The index rules out the seven files without the word before any reading, so 3 files are
    // expected and not 10.
    QCOMPARE(outcome.total(), qint64{3});
    QCOMPARE(outcome.names(), (QStringList{"f0.txt", "f4.txt", "f8.txt"}));
    // A regular expression reads every file.
    outcome = run(worker, {root}, "needle", false, false, true);
    QCOMPARE(outcome.total(), qint64{10});
    QCOMPARE(outcome.files().size(), 3);
  }

  void expectedFilesCountAnOverlayFolderOnce() {
    Tree tree;
    tree.write("top.txt", "needle\n");
    tree.write("sub/a.txt", "needle\n");
    tree.write("sub/b.txt", "needle\n");
    Root root = table_root(tree.path());
    QCOMPARE(root.snapshot.table->file_count(), std::size_t{3});
    // Written after the scan, so the table does not know this file and only the overlay can bring
    // it into the search.
    tree.write("sub/c.txt", "needle\n");
    const std::vector<std::string>& dirs = root.snapshot.table->dir_paths();
    // The overlay names the folder it replaces by its position in the table's folder list, so the
    // number has to come from this same table.
    const auto sub = static_cast<std::uint32_t>(std::find(dirs.begin(), dirs.end(), "sub") - dirs.begin());
    editor::OverlayDir listed{"sub", {}};
    // The overlay lists the whole folder, including the two files already in the table, and not
    // just the new one.
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) listed.files.push_back({name, 7, 0});
    root.snapshot.overlay = std::make_shared<const editor::FileTableOverlay>(
        std::vector<std::uint32_t>{sub}, std::vector<editor::OverlayDir>{listed}, std::vector<std::uint8_t>{});
    editor::PluginManager plugins;
    FindInFilesWorker worker(plugins);
    const Outcome outcome = run(worker, {root}, "needle");
    // One file from the table, top.txt, and three from the overlay. Adding the table's own two
    // files of sub as well would give 6.
    QCOMPARE(outcome.total(), qint64{4});
    QCOMPARE(outcome.names(), (QStringList{"a.txt", "b.txt", "c.txt", "top.txt"}));
  }

  void signalsCrossToTheGuiThread() {
    Tree tree;
    tree.write("one.txt", "needle\n");
    editor::PluginManager plugins;
    QThread thread;
    // Created without a parent, because Qt does not move an object that has one to another thread.
    // The worker is deleted through the connection to the thread's finished signal, so plugins has
    // to live until wait returns.
    auto* worker = new FindInFilesWorker(plugins);
    worker->moveToThread(&thread);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    QSignalSpy batches(worker, &FindInFilesWorker::filesMatched);
    QSignalSpy finished(worker, &FindInFilesWorker::scanFinished);
    thread.start();
    // The call is queued and runs once the thread's event loop picks it up. The method is looked
    // up by name and by the written argument types, hence the full name of Root. QVERIFY shows
    // that the call was accepted, not that the search ran.
    QVERIFY(QMetaObject::invokeMethod(worker, "start", Qt::QueuedConnection,
                                      Q_ARG(QList<kiv_app::FindInFilesWorker::Root>, {table_root(tree.path())}),
                                      Q_ARG(QString, "needle"), Q_ARG(bool, false), Q_ARG(bool, false),
                                      Q_ARG(bool, false), Q_ARG(quint64, 5)));
    // Keeps this thread's event loop running while it waits, up to a time limit.
    QTRY_COMPARE(finished.size(), 1);
    thread.quit();
    thread.wait();
    // Read after the worker's thread has ended, so no further signal can change the list.
    QCOMPARE(batches.size(), 1);
    QCOMPARE(batches[0][0].toULongLong(), quint64{5});
    const auto files = batches[0][1].value<QList<MatchedFile>>();
    QCOMPARE(files.size(), 1);
    QCOMPARE(files[0].path, tree.path("one.txt"));
  }

  void displayFolderOfAResult_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("roots");
    QTest::addColumn<QString>("folder");
    // With one root the result is relative to it. With several, the root's own last name goes in
    // front, so "/a/b/c" becomes "c" or "b/c".
    const QStringList alone{"/a/b"};
    const QStringList several{"/a/b", "/x"};
    QTest::newRow("below the only root") << "/a/b/c/d.txt" << alone << "c";
    QTest::newRow("below one of several") << "/a/b/c/d.txt" << several << "b/c";
    QTest::newRow("in the only root") << "/a/b/d.txt" << alone << "";
    QTest::newRow("in one of several") << "/a/b/d.txt" << several << "b";
    QTest::newRow("a longer name is not below") << "/a/bc/x" << alone << "/a/bc";
    // Both roots contain the file. From /a/b/c the result is "c/d"; the shorter root would give
    // "b/c/d".
    QTest::newRow("the longest root wins") << "/a/b/c/d/e.txt" << QStringList{"/a/b", "/a/b/c"} << "c/d";
    QTest::newRow("root ending in a slash") << "/a/b/c/d.txt" << QStringList{"/a/b/"} << "c";
    // The root "/" has no last name to put in front, so the folder keeps its leading slash.
    QTest::newRow("the file system root, several") << "/c/d.txt" << QStringList{"/", "/x/y"} << "/c";
    QTest::newRow("in the file system root, several") << "/d.txt" << QStringList{"/", "/x/y"} << "/";
    QTest::newRow("outside every root") << "/q/r/s.txt" << several << "/q/r";
    QTest::newRow("relative, outside") << "s.txt" << alone << "";
  }
  void displayFolderOfAResult() {
    QFETCH(QString, path);
    QFETCH(QStringList, roots);
    QFETCH(QString, folder);
    // A free function working on strings alone: none of these paths has to exist, and no worker is
    // needed.
    QCOMPARE(kiv_app::search_display_dir(path, roots), folder);
  }
};

// A class with Q_OBJECT defined in a .cpp file needs its generated moc code included in the same
// file, after the class, which is why the include stands at the end.
KIV_APP_TEST_MAIN(FindInFilesWorkerTest)
#include "FindInFilesWorkerTest.moc"
