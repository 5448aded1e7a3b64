// The line loader over real files: line texts and UTF-16 match positions,
// the search's positions kept for unchanged files and matched again for
// edited ones, large files read by line, loads that stop for a newer search
// or request, and the loader driven by the result model across a thread.
#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include "AppTest.h"
#include "app/search/SearchLineLoader.h"
#include "app/search/SearchResultModel.h"

using kiv_app::LineRequest;
using kiv_app::LoadedLine;
using kiv_app::MatchSpan;
using kiv_app::SearchLineLoader;

namespace {

// An empty path means the file could not be opened. The QFile closes on return, so all bytes are
// on disk before `request` reads the size and time.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  file.write(content);
  return path;
}

// A request for the lines of `path` with the size and time the file has now.
LineRequest request(int file, const QString& path, const QList<int>& lines, const QList<QList<MatchSpan>>& spans) {
  // Size and time are how the loader tells an unchanged file from an edited one. A missing file
  // gets zero for both.
  const QFileInfo info(path);
  LineRequest r;
  r.file = file;
  r.path = path;
  r.size = info.exists() ? static_cast<quint64>(info.size()) : 0;
  r.mtime_ms = info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
  r.lines = lines;
  r.spans = spans;
  return r;
}

// Joins the second argument of all recorded signals in the order they were sent, so tests can
// index lines across several answers.
QList<LoadedLine> answers(const QSignalSpy& spy) {
  QList<LoadedLine> all;
  for (const QList<QVariant>& call : spy) all += call[1].value<QList<LoadedLine>>();
  return all;
}

}  // namespace

// Except in the last case, the loader lives on the test's own thread, so `load` has sent its
// answers by the time it returns and no waiting is needed.
class SearchLineLoaderTest : public QObject {
  Q_OBJECT

 private slots:
  // Lines count from 0. `spans` are start and length in UTF-8 bytes, while `starts` and `lengths`
  // are in UTF-16 units.
  void linesAndTheirMatches_data() {
    QTest::addColumn<QByteArray>("content");  // null: no such file
    QTest::addColumn<int>("line");
    QTest::addColumn<QList<MatchSpan>>("spans");  // as the search recorded them
    QTest::addColumn<bool>("edited");  // the file changed after the search
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("starts");
    QTest::addColumn<QList<int>>("lengths");
    using Spans = QList<MatchSpan>;
    // The CR belongs to the line end and must not show up in the text.
    QTest::newRow("CR LF line ends") << QByteArray("one\r\ntwo needle\r\nthree\r\n") << 1 << Spans{{4, 6}} << false
                                     << "two needle" << QList<int>{4} << QList<int>{6};
    QTest::newRow("lone CR line ends") << QByteArray("one\rtwo\rneedle") << 2 << Spans{{0, 6}} << false << "needle"
                                       << QList<int>{0} << QList<int>{6};
    // In bytes the emoji takes 4, the blank 1 and the accented letter 2, so that letter starts at
    // 5 and "needle" at 8. In UTF-16 the emoji takes 2 units and the letter 1, which gives 3 and
    // 5. The answer keeps the order of the spans.
    QTest::newRow("astral character first") << QByteArray("\xF0\x9F\x98\x80 \xC3\xA9 needle") << 0
                                            << Spans{{8, 6}, {5, 2}} << false
                                            << QString::fromUtf8("\xF0\x9F\x98\x80 \xC3\xA9 needle")
                                            << QList<int>{5, 3} << QList<int>{6, 1};
    // "short" has 5 characters: the span from 2 is trimmed to length 3, and the one from 9 is
    // dropped.
    QTest::newRow("spans past the end") << QByteArray("short\nsecond line") << 0 << Spans{{2, 10}, {9, 2}} << false
                                        << "short" << QList<int>{2} << QList<int>{3};
    // The span covers "and", which the query does not match. Getting it back proves that the
    // recorded position was used and no new search was made.
    QTest::newRow("unchanged keeps the recorded spans")
        << QByteArray("needle and needle") << 0 << Spans{{7, 3}} << false << "needle and needle" << QList<int>{7}
        << QList<int>{3};
    // The same stale span, but now the line is searched again and gives both words, at 0 and 11.
    QTest::newRow("edited: matched again") << QByteArray("needle and needle") << 0 << Spans{{7, 3}} << true
                                           << "needle and needle" << QList<int>{0, 11} << QList<int>{6, 6};
    // The line is still answered with its current text, only without matches.
    QTest::newRow("edited: no match any more") << QByteArray("nothing here") << 0 << Spans{{0, 6}} << true
                                               << "nothing here" << QList<int>{} << QList<int>{};
    QTest::newRow("missing file") << QByteArray() << 0 << Spans{{0, 6}} << false << "" << QList<int>{}
                                  << QList<int>{};
    // A line that does not exist still gets an answer, with empty text, so each requested line has
    // one.
    QTest::newRow("line past the end") << QByteArray("needle\n") << 5 << Spans{{0, 6}} << false << ""
                                       << QList<int>{} << QList<int>{};
  }
  void linesAndTheirMatches() {
    QFETCH(QByteArray, content);
    QFETCH(int, line);
    QFETCH(QList<MatchSpan>, spans);
    QFETCH(bool, edited);
    QFETCH(QString, text);
    QFETCH(QList<int>, starts);
    QFETCH(QList<int>, lengths);
    QTemporaryDir dir;
    // Only a null array means a missing file; an empty one would be written as an empty file.
    const QString path = content.isNull() ? dir.filePath("gone.txt") : write(dir, "file.txt", content);
    LineRequest r = request(3, path, {line}, {spans});
    // A wrong size in the request stands for an edit, without touching the file or depending on
    // the clock.
    if (edited) r.size += 1;

    SearchLineLoader loader;
    loader.set_query(1, "needle", false, false, false);
    // Names request 1 as the newest, matching the second argument of `load` below.
    loader.supersede(1);
    QSignalSpy loaded(&loader, &SearchLineLoader::linesLoaded);
    loader.load(1, 1, {r});
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded[0][0].toULongLong(), quint64{1});
    const QList<LoadedLine> lines = answers(loaded);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].file, 3);
    QCOMPARE(lines[0].line, line);
    QCOMPARE(lines[0].text, text);
    QCOMPARE(lines[0].starts, starts);
    QCOMPARE(lines[0].lengths, lengths);
  }

  void largeFileAnswersEveryRequestedLineInOrder() {
    QTemporaryDir dir;
    QByteArray content;
    // Grows just past 5 MiB. Each line carries its own number, so an answer taken from a wrong
    // line is noticed.
    for (int i = 0; content.size() <= 5 * 1024 * 1024; ++i)
      content += "line " + QByteArray::number(i) + ' ' + QByteArray(90, 'x') + '\n';
    const QString path = write(dir, "large.txt", content);
    SearchLineLoader loader;
    loader.set_query(2, "line", false, false, false);
    QSignalSpy loaded(&loader, &SearchLineLoader::linesLoaded);
    const QList<MatchSpan> first_word{{0, 4}};
    loader.load(2, 0, {request(0, path, {5, 2, 5}, {first_word, first_word, first_word})});
    QCOMPARE(loaded.size(), 1);
    const QList<LoadedLine> lines = answers(loaded);
    QCOMPARE(lines.size(), 3);
    const QString tail = ' ' + QString(90, 'x');
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(lines[i].line, QList<int>({5, 2, 5})[i]);
      QCOMPARE(lines[i].text, "line " + QString::number(lines[i].line) + tail);
      QCOMPARE(lines[i].starts, QList<int>{0});
    }
  }

  void oneAnswerPerFileInRequestOrder() {
    QTemporaryDir dir;
    const QString a = write(dir, "a.txt", "needle a\n");
    const QString b = write(dir, "b.txt", "x\nneedle b\n");
    SearchLineLoader loader;
    loader.set_query(1, "needle", false, false, false);
    QSignalSpy loaded(&loader, &SearchLineLoader::linesLoaded);
    // File 1 is asked for twice with another file in between. Each request gets its own signal, so
    // the two are neither merged nor reordered.
    loader.load(1, 0, {request(1, b, {1}, {}), request(0, a, {0}, {{{0, 6}}}), request(1, b, {1}, {{{0, 6}}})});
    QCOMPARE(loaded.size(), 3);
    const QList<LoadedLine> lines = answers(loaded);
    QCOMPARE(lines[0].text, QStringLiteral("needle b"));
    QVERIFY(lines[0].starts.isEmpty());  // no stored spans for the line
    QCOMPARE(lines[1].text, QStringLiteral("needle a"));
    QCOMPARE(lines[2].starts, QList<int>{0});
  }

  void loadOfAnEndedSearchSendsNothing() {
    QTemporaryDir dir;
    const QString path = write(dir, "a.txt", "needle\n");
    SearchLineLoader loader;
    loader.set_query(1, "needle", false, false, false);
    // Search 2 takes the place of search 1, so the load below belongs to a search that is no
    // longer current.
    loader.set_query(2, QString(), false, false, false);  // the search was cancelled
    QSignalSpy loaded(&loader, &SearchLineLoader::linesLoaded);
    loader.load(1, 0, {request(0, path, {0}, {{{0, 6}}})});
    QCOMPARE(loaded.size(), 0);
  }

  void newerRequestStopsAnOlderLoadBetweenFiles() {
    QTemporaryDir dir;
    QList<LineRequest> requests;
    for (int i = 0; i < 10; ++i)
      requests << request(i, write(dir, QStringLiteral("f%1.txt").arg(i), "needle\n"), {0}, {{{0, 6}}});
    SearchLineLoader loader;
    loader.set_query(1, "needle", false, false, false);
    // Request 1 is current when the load starts, so the stop can only come from the handler below.
    loader.supersede(1);
    QSignalSpy loaded(&loader, &SearchLineLoader::linesLoaded);
    // The model asks again while the first file's answer travels.
    connect(&loader, &SearchLineLoader::linesLoaded, this, [&] { loader.supersede(2); });
    loader.load(1, 1, requests);
    // The first answer was already sent when request 2 arrived; the other nine files are dropped.
    QCOMPARE(loaded.size(), 1);
  }

  void matchLineGivesUtf16Positions_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("case_sensitive");
    QTest::addColumn<bool>("whole_word");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<QList<int>>("starts");
    // The emoji takes 2 units and the blank 1, so the match starts at 3. It is found despite the
    // capital N because case is ignored.
    QTest::newRow("after an astral character") << QString::fromUcs4(U"\U0001F600 Needle") << "needle" << false
                                               << false << false << QList<int>{3};
    QTest::newRow("case") << "Needle needle" << "needle" << true << false << false << QList<int>{7};
    // "needles" goes on after the query, so only the word at 8 counts.
    QTest::newRow("whole word") << "needles needle" << "needle" << false << true << false << QList<int>{8};
    QTest::newRow("regular expression") << "a1 b22" << "[0-9]+" << false << false << true << QList<int>{1, 4};
    // An empty query must give no match at all, not an empty one at each position.
    QTest::newRow("empty query") << "text" << "" << false << false << false << QList<int>{};
  }
  void matchLineGivesUtf16Positions() {
    QFETCH(QString, line);
    QFETCH(QString, query);
    QFETCH(bool, case_sensitive);
    QFETCH(bool, whole_word);
    QFETCH(bool, regex);
    QFETCH(QList<int>, starts);
    QList<int> found;
    // Only the start of each pair is compared; the lengths are left to the loader cases above.
    for (const QPair<int, int>& match : kiv_app::match_line(line, query, case_sensitive, whole_word, regex))
      found << match.first;
    QCOMPARE(found, starts);
  }

  // Wired as the search panel wires them: the loader on its own thread.
  void modelGetsItsLinesFromTheLoaderThread() {
    QTemporaryDir dir;
    const QString path = write(dir, "a.txt", "first\n    a needle\n");
    kiv_app::SearchResultModel model;
    // Watches the model's signals and structure throughout, and aborts the test at the first
    // inconsistency.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QThread thread;
    // Created without a parent, since an object with a parent cannot move to another thread. The
    // connection to `finished` below deletes it when the thread ends.
    auto* loader = new SearchLineLoader;
    loader->moveToThread(&thread);
    connect(&thread, &QThread::finished, loader, &QObject::deleteLater);
    // The direct connection runs this on the model's thread, so `supersede` takes effect at once
    // and can stop a load in progress. Were it queued, it would wait behind that very load.
    connect(&model, &kiv_app::SearchResultModel::windowRequested, loader,
            [loader](quint64 epoch, quint64 generation, const QList<LineRequest>& requests) {
              loader->supersede(generation);
              // The method is found by its name and argument type names at run time, so a rename
              // or a differently spelled type is not caught by the compiler.
              QMetaObject::invokeMethod(loader, "load", Qt::QueuedConnection, Q_ARG(quint64, epoch),
                                        Q_ARG(quint64, generation), Q_ARG(QList<kiv_app::LineRequest>, requests));
            },
            Qt::DirectConnection);
    // Sender and receiver live on different threads, so Qt queues the call and the model is
    // changed only on its own thread.
    connect(loader, &SearchLineLoader::linesLoaded, &model, &kiv_app::SearchResultModel::apply_lines);
    thread.start();

    // The model, the loader and the appended file must all use search number 9, or the answer
    // would belong to another search.
    model.reset(9);
    loader->set_query(9, "needle", false, false, false);
    const QFileInfo info(path);
    kiv_app::StoredFile file;
    file.path = path;
    // The file's present size and time, so the loader takes it as unchanged and keeps the recorded
    // span.
    file.size = static_cast<quint64>(info.size());
    file.mtime_ms = info.lastModified().toMSecsSinceEpoch();
    // The span starts at 6 because four blanks and "a " come before "needle" in the file's second
    // line.
    model.append_file(9, file, {1}, {1}, {{6, 6}}, {});
    model.flush();
    const QModelIndex row = model.index(1);
    // Waits with a running event loop, without which the queued answer from the loader's thread
    // would never be delivered.
    QTRY_VERIFY(model.data(row, kiv_app::SearchResultModel::LoadedRole).toBool());
    QCOMPARE(model.data(row, Qt::DisplayRole).toString(), QStringLiteral("2: a needle"));
    // The start moves with the cut: 6 less the four blanks is 2, counted from the text and not
    // from the "2: " before it.
    QCOMPARE(model.data(row, kiv_app::SearchResultModel::MatchStartsRole).value<QList<int>>(), QList<int>{2});
    // The thread must have ended before the local QThread object is destroyed, as destroying a
    // running one is fatal.
    thread.quit();
    thread.wait();
  }
};

KIV_APP_TEST_MAIN(SearchLineLoaderTest)
#include "SearchLineLoaderTest.moc"
