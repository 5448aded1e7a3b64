// The result store's row layout: headers and line rows, collapsing, growth
// of the last file only, and the match counts before a row.
#include <vector>

#include "AppTest.h"
#include "app/search/SearchResultStore.h"

using kiv_app::MatchSpan;
using kiv_app::SearchResultStore;
using kiv_app::StoredFile;

namespace {

StoredFile stored(const QString& path, bool rich = false) {
  StoredFile file;
  file.path = path;
  file.rich = rich;
  return file;
}

// Lets a test write the spans as a braced list and leave out the text for plain files.
void add(SearchResultStore& store, int file, int line, std::vector<MatchSpan> spans, const QString& text = {}) {
  store.add_line(file, line, spans, text);
}

// Three files with 3, 0 and 2 matched lines holding 4, 0 and 3 matches. Rows:
// 0 header a, 1-3 its lines, 4 header b, 5 header c, 6-7 its lines.
SearchResultStore three_files() {
  SearchResultStore store;
  const int a = store.add_file(stored("/r/a.txt"));
  add(store, a, 10, {{0, 2}, {5, 2}});
  add(store, a, 20, {{1, 1}});
  add(store, a, 30, {{3, 4}});
  // A file without lines still takes a header row, which tests that looking up a row does not skip
  // it or land in its neighbour.
  store.add_file(stored("/r/b.txt"));
  const int c = store.add_file(stored("/r/c.book", true));
  add(store, c, 5, {{0, 3}}, "rich five");
  add(store, c, 6, {{1, 1}, {2, 1}}, "rich six");
  return store;
}

// Writes the rows as one string: "2" is the header of file 2 and "2.1" its second line. The part
// after the dot is the line's index within the file, not its line number.
QString layout(const SearchResultStore& store) {
  QStringList rows;
  for (int r = 0; r < store.row_count(); ++r) {
    const SearchResultStore::RowRef ref = store.row(r);
    rows << (ref.is_line ? QStringLiteral("%1.%2").arg(ref.file).arg(ref.line) : QString::number(ref.file));
  }
  return rows.join(' ');
}

}  // namespace

class SearchResultStoreTest : public QObject {
  Q_OBJECT

 private slots:
  void emptyStoreHasNoRows() {
    SearchResultStore store;
    QCOMPARE(store.row_count(), 0);
    QCOMPARE(store.file_count(), 0);
    QCOMPARE(store.match_count(), qint64{0});
    store.add_line(0, 1, {}, QString());  // no file to add to
    QCOMPARE(store.row_count(), 0);

    store = three_files();
    // Set before clear() to show that clearing also resets how new files start, not just the rows.
    store.set_collapse_new(true);
    store.clear();
    QCOMPARE(store.row_count(), 0);
    QCOMPARE(store.match_count(), qint64{0});
    QVERIFY(!store.collapse_new());
  }

  void headersThenLines() {
    const SearchResultStore store = three_files();
    QCOMPARE(layout(store), QStringLiteral("0 0.0 0.1 0.2 1 2 2.0 2.1"));
    QCOMPARE(store.match_count(), qint64{7});
    QCOMPARE(store.rows_of(0), 4);
    QCOMPARE(store.rows_of(1), 1);
    QCOMPARE(store.header_row(2), 5);
    QCOMPARE(store.line0(0, 2), 30);
    // Lines are numbered through all files: three in the first and none in the second, so the
    // third file starts at 3.
    QCOMPARE(store.first_line(2), 3);
    const auto spans = store.matches(2, 1);
    // Copied into a vector because the returned range is compared by its contents. The store has
    // to outlive that range.
    QCOMPARE(std::vector<MatchSpan>(spans.begin(), spans.end()), (std::vector<MatchSpan>{{1, 1}, {2, 1}}));
    QCOMPARE(store.matches(0, 1).size(), std::size_t{1});
    QCOMPARE(store.stored_text(2, 1), QStringLiteral("rich six"));
    QCOMPARE(store.stored_text(0, 0), QString());  // plain lines keep no text
  }

  void collapsingMovesLaterHeadersUp() {
    SearchResultStore store = three_files();
    store.set_collapsed(0, true);
    QCOMPARE(layout(store), QStringLiteral("0 1 2 2.0 2.1"));
    QCOMPARE(store.header_row(1), 1);
    QCOMPARE(store.rows_of(0), 1);
    // A repeated call must not take the file's three lines off the later headers a second time.
    store.set_collapsed(0, true);  // already collapsed: nothing moves
    QCOMPARE(layout(store), QStringLiteral("0 1 2 2.0 2.1"));
    store.set_all_collapsed(true);
    QCOMPARE(layout(store), QStringLiteral("0 1 2"));
    store.set_all_collapsed(false);
    QCOMPARE(layout(store), QStringLiteral("0 0.0 0.1 0.2 1 2 2.0 2.1"));
  }

  void onlyTheLastFileGrows() {
    SearchResultStore store = three_files();
    // File 0 is followed by others, so the line is refused as a whole: neither lines, matches nor
    // rows change.
    add(store, 0, 99, {{0, 1}});
    QCOMPARE(store.line_count(0), 3);
    QCOMPARE(store.match_count(), qint64{7});
    QCOMPARE(store.row_count(), 8);
  }

  void lineOfACollapsedFileShowsWhenExpanded() {
    SearchResultStore store = three_files();
    store.set_collapse_new(true);
    const int d = store.add_file(stored("/r/d.txt"));
    QVERIFY(store.collapsed(d));
    add(store, d, 3, {{0, 1}});
    // The header adds one row to the eight. The line is stored but hidden, and appears as the
    // tenth row once the file is expanded.
    QCOMPARE(store.row_count(), 9);
    store.set_collapsed(d, false);
    QCOMPARE(store.row_count(), 10);
    const SearchResultStore::RowRef last = store.row(9);
    QVERIFY(last.is_line);
    QCOMPARE(last.file, d);
    QCOMPARE(store.line0(d, last.line), 3);
  }

  void matchesBeforeARow_data() {
    QTest::addColumn<bool>("collapsed");
    QTest::newRow("expanded") << false;
    QTest::newRow("first file collapsed") << true;
  }
  void matchesBeforeARow() {
    QFETCH(bool, collapsed);
    SearchResultStore store = three_files();
    store.set_collapsed(0, collapsed);
    // Looked up after collapsing, since the headers sit at rows 4 and 5 when expanded and at 1 and
    // 2 otherwise.
    const int b = store.header_row(1);
    const int c = store.header_row(2);
    QCOMPARE(store.matches_before_row(0), qint64{0});
    // The four matches of the first file count even while its lines are hidden. The second file
    // has none, so the third header gives 4 too.
    QCOMPARE(store.matches_before_row(b), qint64{4});
    QCOMPARE(store.matches_before_row(c), qint64{4});
    QCOMPARE(store.matches_before_row(c + 1), qint64{4});
    // The second line of the third file comes after that file's first match, so 4 + 1.
    QCOMPARE(store.matches_before_row(c + 2), qint64{5});
    // Row 3 exists as a line of the first file only while it is expanded. The two lines before it
    // hold 2 + 1 matches.
    if (!collapsed) QCOMPARE(store.matches_before_row(3), qint64{3});
  }
};

KIV_APP_TEST_MAIN(SearchResultStoreTest)
#include "SearchResultStoreTest.moc"
