// The result model under Qt's model tester: the roles of header and line
// rows, how arriving files become rows, the window of loaded texts, what it
// asks the loader for and what it keeps of the answers.
#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "AppTest.h"
#include "app/search/SearchResultModel.h"

using kiv_app::LineRequest;
using kiv_app::LoadedLine;
using kiv_app::MatchSpan;
using kiv_app::SearchResultModel;
using kiv_app::StoredFile;
using Model = SearchResultModel;

namespace {

// Above zero, so that kEpoch - 1 is a valid earlier epoch and does not wrap around in the unsigned
// type.
constexpr quint64 kEpoch = 4;

// A model of epoch kEpoch watched by the model tester, with every request
// it sends.
struct Rig {
  Model model;
  // Declared after the model, so it is built later and destroyed first. In Fatal mode a broken
  // model signal or index ends the test program at once.
  QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
  QList<QList<LineRequest>> requests;

  Rig() {
    model.reset(kEpoch);
    // The connection is direct, so a request is in `requests` as soon as the call that caused it
    // returns. The lambda holds `this`, so a Rig has to stay where it was built.
    QObject::connect(&model, &Model::windowRequested, &model,
                     [this](quint64 epoch, quint64, const QList<LineRequest>& list) {
                       QCOMPARE(epoch, kEpoch);
                       requests << list;
                     });
  }

  // A file with one match of 1 byte at column 0 on each line.
  void add(const QString& path, const QList<int>& lines, bool rich = false, const QList<QString>& texts = {},
           quint64 epoch = kEpoch) {
    StoredFile file;
    file.path = path;
    file.display_dir = QStringLiteral("dir");
    file.rich = rich;
    // append_file() takes one match count per line and a single flat span list for all lines. With
    // one match each, both lists are as long as `lines`.
    QList<int> counts(lines.size(), 1);
    QList<MatchSpan> spans(lines.size(), MatchSpan{0, 1});
    model.append_file(epoch, file, lines, counts, spans, texts);
  }

  // `files` files of `lines` lines each (line numbers 0..), flushed.
  void fill(int files, int lines) {
    // While nothing is collapsed, file f has its header at row f * (lines + 1) and its lines right
    // after it. The tests below work out their row numbers this way.
    QList<int> numbers;
    for (int l = 0; l < lines; ++l) numbers << l;
    for (int f = 0; f < files; ++f) add(QStringLiteral("/r/f%1.txt").arg(f), numbers);
    model.flush();
  }

  QVariant at(int row, int role) const { return model.data(model.index(row), role); }
};

// `line` is the line's number in the file, counted from 0, not its position among the matched
// lines.
LoadedLine loaded(int file, int line, const QString& text, QList<int> starts, QList<int> lengths) {
  return {file, line, text, std::move(starts), std::move(lengths)};
}

}  // namespace

class SearchResultModelTest : public QObject {
  Q_OBJECT

 private slots:
  void rolesOfHeaderAndLineRows() {
    Rig rig;
    StoredFile file;
    file.path = "/r/sub/main.cpp";
    file.display_dir = "sub";
    rig.model.append_file(kEpoch, file, {4, 9}, {1, 2}, {{6, 3}, {0, 1}, {5, 2}}, {});
    rig.model.flush();
    QCOMPARE(rig.model.rowCount(), 3);

    const QList<std::pair<int, QVariant>> header{
        {Model::KindRole, 0},          {Qt::DisplayRole, "main.cpp"}, {Model::FileNameRole, "main.cpp"},
        {Model::DirRole, "sub"},       {Model::SuffixRole, "cpp"},    {Model::PathRole, "/r/sub/main.cpp"},
        {Model::LineCountRole, 2},     {Model::CollapsedRole, false}};
    for (const auto& [role, value] : header) QCOMPARE(rig.at(0, role), value);
    for (int role : {int(Model::LineNumberRole), int(Model::LoadedRole), int(Qt::ToolTipRole), 270})
      QVERIFY2(!rig.at(0, role).isValid(), qPrintable(QString::number(role)));

    // Used before and after the text arrives, so the kind, path and line number are shown to stay
    // the same while the text roles change.
    const auto check_line = [&](const QString& display, const QString& text, const QList<int>& starts,
                                const QList<int>& lengths, bool is_loaded, int first_column) {
      QCOMPARE(rig.at(1, Model::KindRole), QVariant(1));
      QCOMPARE(rig.at(1, Model::PathRole), QVariant("/r/sub/main.cpp"));
      QCOMPARE(rig.at(1, Model::LineNumberRole), QVariant(4));
      QCOMPARE(rig.at(1, Qt::DisplayRole), QVariant(display));
      QCOMPARE(rig.at(1, Model::LineTextRole), QVariant(text));
      QCOMPARE(rig.at(1, Model::MatchStartsRole).value<QList<int>>(), starts);
      QCOMPARE(rig.at(1, Model::MatchLengthsRole).value<QList<int>>(), lengths);
      QCOMPARE(rig.at(1, Model::LoadedRole), QVariant(is_loaded));
      QCOMPARE(rig.at(1, Model::FirstMatchColumnRole), QVariant(first_column));
    };
    check_line("5: ", "", {}, {}, false, 0);
    for (int role : {int(Model::FileNameRole), int(Model::DirRole), int(Model::CollapsedRole), 300})
      QVERIFY2(!rig.at(1, role).isValid(), qPrintable(QString::number(role)));

    // The spy is set up after the rows were inserted, so it counts only what apply_lines() emits.
    QSignalSpy changed(&rig.model, &Model::dataChanged);
    rig.model.apply_lines(kEpoch, {loaded(0, 4, "  int abc;", {6}, {3})});
    // Two leading blanks are cut, so the match moves from 6 to 4 in the shown text, while the
    // first match column keeps the position 6 of the untrimmed line.
    check_line("5: int abc;", "int abc;", {4}, {3}, true, 6);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex().row(), 1);
    QCOMPARE(changed[0][1].toModelIndex().row(), 1);

    // Row 3 is one past the end. Lookups outside the list answer with an invalid value or -1.
    QVERIFY(!rig.model.data(rig.model.index(3), Model::KindRole).isValid());
    QVERIFY(!rig.model.data(QModelIndex(), Model::KindRole).isValid());
    QCOMPARE(rig.model.rowCount(rig.model.index(0)), 0);
    QCOMPARE(rig.model.file_of_row(3), -1);
    QCOMPARE(rig.model.row_of_file(1), -1);
    QCOMPARE(rig.model.matches_before_row(2), qint64{1});
    QCOMPARE(rig.model.matches_before_row(-1), qint64{3});
  }

  void richLinesAreThereAtOnce() {
    Rig rig;
    StoredFile file;
    file.path = "/r/book";
    file.rich = true;
    // "é" takes two bytes and one UTF-16 unit; the second span runs past the text.
    rig.model.append_file(kEpoch, file, {0}, {2}, {{5, 6}, {9, 50}}, {"  \u00e9 needle"});
    rig.model.flush();
    // The text came with the file, so there is nothing to ask the loader for.
    QVERIFY(rig.requests.isEmpty());
    QCOMPARE(rig.at(0, Model::SuffixRole), QVariant(QString()));
    QCOMPARE(rig.at(1, Model::LoadedRole), QVariant(true));
    QCOMPARE(rig.at(1, Model::LineTextRole), QVariant("\u00e9 needle"));
    // Spans arrive in bytes and are kept in UTF-16 units. Byte 5 is unit 4 because of the two-byte
    // letter, and cutting two blanks makes it 2. Byte 9 becomes unit 8, then 6, and its length of
    // 50 is cut to the 2 units left of the 8.
    QCOMPARE(rig.at(1, Model::MatchStartsRole).value<QList<int>>(), (QList<int>{2, 6}));
    QCOMPARE(rig.at(1, Model::MatchLengthsRole).value<QList<int>>(), (QList<int>{6, 2}));
    QCOMPARE(rig.at(1, Model::FirstMatchColumnRole), QVariant(4));
  }

  void trimsLeadingBlanksUpToTheFirstMatch_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("starts");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QList<int>>("shown_starts");
    QTest::addColumn<int>("first_column");
    // All six blanks go, since the match at 8 lies behind them, and 8 - 6 = 2.
    QTest::newRow("six spaces") << "      a needle" << QList<int>{8} << "a needle" << QList<int>{2} << 8;
    // The cut stops at the match: of four blanks only two are removed, so the match starts at 0
    // and never becomes negative.
    QTest::newRow("match inside the blanks") << "    text" << QList<int>{2} << "  text" << QList<int>{0} << 2;
    // The starts are not sorted. The smallest, 3, limits the cut and is the first column, and the
    // list keeps its order when shifted.
    QTest::newRow("tabs like spaces") << "\t \tx y" << QList<int>{5, 3} << "x y" << QList<int>{2, 0} << 3;
    // Without a match nothing limits the cut, and the first column falls back to 0.
    QTest::newRow("no match") << "   abc" << QList<int>{} << "abc" << QList<int>{} << 0;
    QTest::newRow("nothing to trim") << "x  y" << QList<int>{3} << "x  y" << QList<int>{3} << 3;
  }
  void trimsLeadingBlanksUpToTheFirstMatch() {
    QFETCH(QString, text);
    QFETCH(QList<int>, starts);
    QFETCH(QString, shown);
    QFETCH(QList<int>, shown_starts);
    QFETCH(int, first_column);
    Rig rig;
    rig.add("/r/a.txt", {0});
    rig.model.flush();
    // Every start gets a length of 1, because the two lists must be equally long.
    rig.model.apply_lines(kEpoch, {loaded(0, 0, text, starts, QList<int>(starts.size(), 1))});
    QCOMPARE(rig.at(1, Model::LineTextRole).toString(), shown);
    QCOMPARE(rig.at(1, Model::MatchStartsRole).value<QList<int>>(), shown_starts);
    QCOMPARE(rig.at(1, Model::FirstMatchColumnRole).toInt(), first_column);

  }

  void trimmingClampsTheColumn() {
    QString text = "  ab";
    // The return value is the number of characters removed. A negative column counts as 0 and
    // removes nothing, and one past the end still removes only the two blanks.
    QCOMPARE(kiv_app::trim_search_preview(text, -1), 0);
    QCOMPARE(text, QStringLiteral("  ab"));
    QCOMPARE(kiv_app::trim_search_preview(text, 99), 2);
    QCOMPARE(text, QStringLiteral("ab"));
  }

  void ignoresOtherEpochsAndFilesWithoutLines() {
    Rig rig;
    rig.add("/r/old.txt", {1}, false, {}, kEpoch - 1);
    rig.add("/r/none.txt", {});
    // Neither file is even queued: one belongs to an earlier epoch, the other has no lines and so
    // would show a bare header.
    QCOMPARE(rig.model.pending_matches(), qint64{0});
    rig.model.flush();
    QCOMPARE(rig.model.rowCount(), 0);

    rig.add("/r/a.txt", {1, 2});
    rig.model.flush();
    // The file and line exist in the current list, so only the epoch can reject this answer.
    rig.model.apply_lines(kEpoch - 1, {loaded(0, 1, "old", {}, {})});
    QCOMPARE(rig.at(1, Model::LoadedRole), QVariant(false));
  }

  void collapsedListTakesOneRowPerFile() {
    Rig rig;
    rig.fill(2, 3);
    rig.model.set_all_collapsed(true);
    // Collapsing all files also sets the state that files arriving later start in.
    QVERIFY(rig.model.collapse_new());
    QCOMPARE(rig.model.rowCount(), 2);
    rig.add("/r/b.txt", {1, 2, 3});
    rig.add("/r/c.txt", {4});
    // Waiting matches are counted whether or not their file will show its lines: 3 + 1.
    QCOMPARE(rig.model.pending_matches(), qint64{4});
    rig.model.flush();
    QCOMPARE(rig.model.rowCount(), 4);
    QCOMPARE(rig.at(3, Model::CollapsedRole), QVariant(true));
    rig.model.set_all_collapsed(false);
    // Expanding reaches the files that arrived collapsed as well: two files of 4 rows, one of 4
    // and one of 2, 14 in all.
    QCOMPARE(rig.model.rowCount(), 2 * 4 + 4 + 2);
  }

  void arrivingFilesWaitForTheTimer() {
    // These values grow by one millisecond per 250 and never fall below 150: 30,000 would give 120
    // and is raised to 150, 50,000 gives 200.
    QCOMPARE(Model::flush_interval_ms(0), 150);
    QCOMPARE(Model::flush_interval_ms(30'000), 150);
    QCOMPARE(Model::flush_interval_ms(50'000), 200);
    QCOMPARE(Model::flush_interval_ms(250'000), 1000);

    Rig rig;
    rig.add("/r/a.txt", {1});
    QCOMPARE(rig.model.rowCount(), 0);
    QCOMPARE(rig.model.pending_matches(), qint64{1});
    // The timer needs a running event loop, which this macro keeps turning until the rows appear
    // or its timeout ends.
    QTRY_COMPARE(rig.model.rowCount(), 2);
    QCOMPARE(rig.model.pending_matches(), qint64{0});

    // A collapse toggle inserts what waits first.
    rig.add("/r/b.txt", {1, 2});
    rig.model.toggle_collapsed(0);
    // The first file shrinks to its header and the second comes in with a header and two lines.
    QCOMPARE(rig.model.rowCount(), 1 + 3);
  }

  void toggleInsertsAndRemovesExactlyTheFileLines() {
    Rig rig;
    rig.fill(3, 4);
    // The signal sent before the removal carries row numbers that are still those of the old
    // layout.
    QSignalSpy removing(&rig.model, &Model::rowsAboutToBeRemoved);
    QSignalSpy inserted(&rig.model, &Model::rowsInserted);
    // Each file takes 5 rows, so row 5 is the header of file 1 and rows 6 to 9 are its lines. Once
    // they are gone, the header of file 2 moves from 11 to 6.
    rig.model.toggle_collapsed(5);
    QCOMPARE(removing.size(), 1);
    QCOMPARE(removing[0][1].toInt(), 6);
    QCOMPARE(removing[0][2].toInt(), 9);
    QCOMPARE(rig.model.row_of_file(2), 6);
    rig.model.toggle_collapsed(7);  // a line row: nothing happens
    QCOMPARE(rig.model.rowCount(), 3 * 5 - 4);
    rig.model.toggle_collapsed(5);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted[0][1].toInt(), 6);
    QCOMPARE(inserted[0][2].toInt(), 9);
    QCOMPARE(rig.model.rowCount(), 3 * 5);
    // Expanding must not remove and reinsert rows, as that would disturb a view's selection.
    QCOMPARE(removing.size(), 1);
  }

  void windowFollowsTheViewOutsideItsMiddle() {
    Rig rig;
    rig.fill(1000, 9);  // 10,000 rows
    // Row 1300 is close enough to the middle of the window 0 to 5000 to leave it in place.
    // Centring on it would have ended the window at 3800.
    rig.model.ensure_window_around(1300);
    QCOMPARE(rig.model.window_start(), 0);
    QCOMPARE(rig.model.window_end(), 5000);
    rig.model.ensure_window_around(3800);
    // Too far from the middle, so the window is centred anew: 3800 - 2500 = 1300 to 3800 + 2500 =
    // 6300.
    QCOMPARE(rig.model.window_start(), 1300);
    QCOMPARE(rig.model.window_end(), 6300);
    rig.model.ensure_window_around(9990);
    // The start is still 9990 - 2500, but the end is cut to the row count, so the window gets
    // shorter and is not pushed back.
    QCOMPARE(rig.model.window_start(), 7490);
    QCOMPARE(rig.model.window_end(), 10000);
    rig.model.ensure_window_around(100);
    QCOMPARE(rig.model.window_start(), 0);
  }

  void requestsNearestFirstAndOnlyOnce() {
    Rig rig;
    // The list is still empty here. The model has to remember row 60 and use it when the files are
    // flushed.
    rig.model.ensure_window_around(60);
    QList<int> lines{0, 1, 2, 3};
    // Twenty files of 5 rows make 100 rows, all inside the window, so only the rich file 12 is
    // left out of the request.
    for (int f = 0; f < 20; ++f) rig.add(QStringLiteral("/r/f%1.txt").arg(f), lines, f == 12, {"a", "b", "c", "d"});
    rig.model.flush();
    QCOMPARE(rig.requests.size(), 1);
    const QList<LineRequest>& sent = rig.requests[0];
    QCOMPARE(sent.size(), 19);  // the rich file is never asked for
    int previous = -1;
    for (const LineRequest& request : sent) {
      QVERIFY(request.file != 12);
      QCOMPARE(request.lines, lines);
      QCOMPARE(request.spans.size(), 4);
      QCOMPARE(request.spans[0], (QList<MatchSpan>{{0, 1}}));
      const int header = rig.model.row_of_file(request.file);
      int nearest = 1 << 30;
      // A file is as near as its nearest line. The lines start one row below the header, and the
      // distances must not fall from one request to the next.
      for (int k = 0; k < 4; ++k) nearest = std::min(nearest, std::abs(header + 1 + k - 60));
      QVERIFY(nearest >= previous);
      previous = nearest;
    }
    QCOMPARE(sent.front().file, 11);  // rows 56..59: 59 is one row from 60

    // Nothing new is missing: nothing is asked again.
    rig.model.set_all_collapsed(false);
    // The lines asked for have not been answered yet. They count as asked, not as missing.
    QCOMPARE(rig.requests.size(), 1);

    // Once some lines came, a new file asks only for what is still missing.
    QList<LoadedLine> answer;
    // Answers all 76 lines of the 19 files, so that only the late file can still be missing.
    for (const LineRequest& request : sent)
      for (int line : request.lines) answer << loaded(request.file, line, "x", {0}, {1});
    rig.model.apply_lines(kEpoch, answer);
    rig.add("/r/late.txt", {7});
    rig.model.flush();
    QCOMPARE(rig.requests.size(), 2);
    QCOMPARE(rig.requests[1].size(), 1);
    // Files are numbered in order of arrival from 0, so the one after the first twenty is 20.
    QCOMPARE(rig.requests[1][0].file, 20);
    QCOMPARE(rig.requests[1][0].lines, QList<int>{7});
  }

  void dropsAnswersNoLongerAskedFor() {
    Rig rig;
    rig.fill(1000, 9);
    QCOMPARE(rig.requests.size(), 1);
    rig.model.ensure_window_around(9000);  // the first rows leave the window
    rig.model.apply_lines(kEpoch, {loaded(0, 0, "late", {0}, {1})});
    rig.model.ensure_window_around(0);
    QCOMPARE(rig.at(1, Model::LoadedRole), QVariant(false));
    // The same answer to the new request is kept.
    rig.model.apply_lines(kEpoch, {loaded(0, 0, "fresh", {0}, {1})});
    QCOMPARE(rig.at(1, Model::LineTextRole), QVariant("fresh"));
    // A line that is no matched line of its file is dropped too.
    rig.model.apply_lines(kEpoch, {loaded(1, 42, "other", {}, {}), loaded(5000, 0, "none", {}, {})});
    QCOMPARE(rig.at(11, Model::LoadedRole), QVariant(false));
  }
};

KIV_APP_TEST_MAIN(SearchResultModelTest)
#include "SearchResultModelTest.moc"
