// The table model over real documents loaded from files: rows and cells,
// the delimiter guess, numeric columns, the background index's pieces, and
// a large mapped file indexed without a copy.
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AppTest.h"
#include "app/io/FsPath.h"
#include "app/viewers/CsvModel.h"
#include "editor/document/Document.h"
#include "editor/text/PieceTable.h"

using kiv_app::CsvModel;
using Rows = std::vector<std::vector<std::string>>;

// Runs CsvModel over piece tables and loaded files and compares its rows, delimiter, numeric
// verdicts and row starts with expected values. A model is built either at once, or deferred: a
// RowScanner then turns pieces of the bytes into row starts, append_rows() takes them in order,
// and finish_rows() closes the last row. Both ways must end in the same model. The last test
// watches the process's peak memory to show that indexing a mapped file makes no copy of it.
// Declaring Rows as a metatype lets it serve as a test data column.
Q_DECLARE_METATYPE(Rows)

namespace {

// Peak resident memory of this process, bytes.
std::uint64_t peak_rss() {
  std::ifstream status("/proc/self/status");
  std::string line;
  // The line reads like "VmHWM: 1234 kB". Six characters are skipped, stoull passes over the
  // blanks and stops at the unit, and the factor turns kilobytes into bytes.
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  return 0;
}

// Makes the peak start again from what is resident now.
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Reads the cells without a byte limit, so long rows are compared whole.
Rows all_rows(const CsvModel& model) {
  Rows rows;
  for (int row = 0; row < model.row_count(); ++row) rows.push_back(model.row_cells(row));
  return rows;
}

}  // namespace

class CsvModelTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

  // A document loaded from a file `name` holding `bytes`.
  std::unique_ptr<editor::Document> load(const QString& name, const QByteArray& bytes) {
    // Failures come back as nullptr, since QVERIFY can only return from a void function; callers
    // check the pointer. The file is closed before loading so that buffered bytes have reached it.
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return nullptr;
    file.close();
    auto document = std::make_unique<editor::Document>();
    if (document->load(kiv_app::to_fs_path(file.fileName()), std::nullopt) != editor::Document::LoadStatus::Ok)
      return nullptr;
    return document;
  }

 private slots:
  void rowsAndCells_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<int>("columns");
    QTest::newRow("empty") << QByteArray() << Rows{} << 0;
    QTest::newRow("final LF") << QByteArray("a,b\n1,2\n") << Rows{{"a", "b"}, {"1", "2"}} << 2;
    QTest::newRow("no final LF") << QByteArray("a,b\n1,2") << Rows{{"a", "b"}, {"1", "2"}} << 2;
    QTest::newRow("CR LF") << QByteArray("a,b\r\n1,2\r\n") << Rows{{"a", "b"}, {"1", "2"}} << 2;
    // Only a line feed ends a row. A carriage return inside the row stays in its cell, while one
    // at the row's end is dropped.
    QTest::newRow("CR only: one row") << QByteArray("a,b\r1,2\r") << Rows{{"a", "b\r1", "2"}} << 3;
    QTest::newRow("a quoted LF, then a field")
        << QByteArray("\"x\ny\",z\n") << Rows{{"x\ny", "z"}} << 2;
    QTest::newRow("doubled quotes") << QByteArray("\"say \"\"hi\"\"\",b\n") << Rows{{"say \"hi\"", "b"}} << 2;
    QTest::newRow("quotes inside a cell") << QByteArray("a\"b\"c\n") << Rows{{"abc"}} << 1;
    // An empty line is still a row, with one empty cell and not zero cells.
    QTest::newRow("an empty line in the middle") << QByteArray("a,b\n\n1,2\n") << Rows{{"a", "b"}, {""}, {"1", "2"}}
                                                 << 2;
    QTest::newRow("a trailing delimiter") << QByteArray("a,b,\n1,2,\n") << Rows{{"a", "b", ""}, {"1", "2", ""}}
                                          << 3;
    QTest::newRow("an unterminated quote runs to the end")
        << QByteArray("a,\"b\nc,d\n") << Rows{{"a", "b\nc,d"}} << 2;
  }

  // Over the bytes as they are, as a mapped file holds them: a small file's
  // document turns CR and CR LF into LF on loading.
  void rowsAndCells() {
    QFETCH(QByteArray, bytes);
    QFETCH(Rows, rows);
    QFETCH(int, columns);
    const editor::PieceTable table(bytes.toStdString());
    const CsvModel model(table, "csv");
    QCOMPARE(all_rows(model), rows);
    QCOMPARE(model.column_count(), columns);
    QCOMPARE(model.header(), rows.empty() ? std::vector<std::string>{} : rows.front());
    // The starts carry one extra entry, the end of the text, so the last row has an end whether or
    // not a line feed closes it. An empty table keeps the single entry 0 and has no rows.
    QCOMPARE(model.row_starts().back(), table.size());
    // Rows outside the range, on either side, yield nothing and must not read past the starts.
    QVERIFY(model.row_cells(-1).empty());
    QVERIFY(model.row_cells(model.row_count()).empty());
    QVERIFY(model.row_text(model.row_count()).empty());
    if (rows.empty()) {
      QCOMPARE(model.row_count(), 0);
      QCOMPARE(model.delimiter(), ',');
      QCOMPARE(model.row_starts(), std::deque<std::uint64_t>{0});
    }
  }

  void guessesTheDelimiterFromTheHeader_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<char>("delimiter");
    QTest::newRow("semicolons only") << "a.csv" << QByteArray("one;two;three\n1;2;3\n") << ';';
    QTest::newRow("a comma and a TAB tie") << "b.csv" << QByteArray("a,b\tc\n") << ',';
    QTest::newRow("two commas, two pipes") << "c.csv" << QByteArray("a,b|c,d|e\n") << ',';
    QTest::newRow("more pipes") << "d.csv" << QByteArray("a|b|c,d\n") << '|';
    // Counting the two quoted commas would tie with the two semicolons, and a tie goes to the
    // comma; the expected semicolon proves that they are skipped.
    QTest::newRow("quoted commas do not count") << "e.csv" << QByteArray("\"a,b,c\";d;e\n") << ';';
    QTest::newRow("no delimiter") << "f.csv" << QByteArray("word\n") << ',';
    // The language inferred from the file name decides here, and the commas in the header are not
    // weighed against it.
    QTest::newRow(".tsv with a comma header") << "g.tsv" << QByteArray("a,b,c\n1,2,3\n") << '\t';
    QTest::newRow(".tab with a comma header") << "h.tab" << QByteArray("a,b,c\n") << '\t';
  }

  void guessesTheDelimiterFromTheHeader() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(char, delimiter);
    const auto document = load(name, bytes);
    QVERIFY(document);
    const CsvModel model(document->table(), editor::Document::infer_language(kiv_app::to_fs_path(name)));
    QCOMPARE(model.delimiter(), delimiter);
  }

  void numbersFollowOneGrammar_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("numeric");
    // A minus sign is allowed but no plus, a digit is needed on at least one side of the point,
    // and an exponent needs digits. The words for infinity and not-a-number match in either case.
    for (const char* yes : {"0", "42", "-4.5e3", "-.5", "5.", "1E+3", "2e-7", "INF", "-NaN", "Infinity", "-inf"})
      QTest::addRow("%s", yes) << QString::fromLatin1(yes) << true;
    for (const char* no : {"-", "+1", " 1", "1 ", "1,000", "1,5", "1e", "1e+", ".", "-.", "e5", "0x1F", "n/a",
                           "infinit", "1.2.3"})
      QTest::addRow("%s", no) << QString::fromLatin1(no) << false;
  }

  void numbersFollowOneGrammar() {
    QFETCH(QString, cell);
    QFETCH(bool, numeric);
    QCOMPARE(CsvModel::is_number(cell.toStdString()), numeric);
  }

  void numericColumnsSampleTheFirstHundredDataRows_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("numeric");
    // Empty cells neither confirm nor refute a column, but at least one number must be found: a
    // column of nothing but empty cells is not numeric.
    QTest::newRow("empty cells between numbers") << QByteArray("h\n\n3\n\n-4.5e3\n") << true;
    QTest::newRow("a word among numbers") << QByteArray("h\n3\nn/a\n") << false;
    QTest::newRow("only empty cells") << QByteArray("h\n\n\n") << false;
    QTest::newRow("missing cells are skipped") << QByteArray("h,x\n,1\n,2\n") << false;
    QTest::newRow("no data rows") << QByteArray("h\n") << false;
    // Data rows 1 to 149 are numbers and row 150 is text. The verdict stays numeric because the
    // sample ends after 100 rows.
    QByteArray late_word = "h\n";
    for (int row = 1; row < 150; ++row) late_word += QByteArray::number(row) + "\n";
    late_word += "text\n";
    QTest::newRow("text in data row 150") << late_word << true;
  }

  void numericColumnsSampleTheFirstHundredDataRows() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, numeric);
    const auto document = load(QStringLiteral("numbers.csv"), bytes);
    QVERIFY(document);
    const CsvModel model(document->table(), "csv");
    QCOMPARE(model.column_is_numeric(0), numeric);
    QCOMPARE(model.column_is_numeric(0), numeric);  // the cached verdict
    QVERIFY(!model.column_is_numeric(-1));
    QVERIFY(!model.column_is_numeric(model.column_count()));
  }

  // The background index hands the rows over in pieces; cut anywhere, the
  // model ends as the one built at once, and counts only complete rows.
  void aDeferredIndexEndsAsTheWholeOne() {
    // The text has no carriage return, so loading leaves it unchanged and offsets scanned from
    // these bytes fit the document's table.
    const QByteArray bytes = "name,note\n\"a\",\"two\nlines\"\nb,\"x\"\"y\"\nc,last";
    const auto document = load(QStringLiteral("pieces.csv"), bytes);
    QVERIFY(document);
    const CsvModel whole(document->table(), "csv");
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
      CsvModel deferred(document->table(), "csv", CsvModel::Deferred{});
      QCOMPARE(deferred.row_count(), 0);
      // One scanner serves both pieces, since a cut may fall inside a quoted cell or between two
      // doubled quotes and that state has to carry over.
      CsvModel::RowScanner scanner;
      std::vector<std::uint64_t> starts;
      scanner.scan(std::string_view(bytes.constData(), std::size_t(cut)), starts);
      const bool settled = deferred.append_rows(starts);
      QCOMPARE(settled, cut >= 10);  // the header's line feed is byte 9
      QCOMPARE(deferred.column_count(), settled ? 2 : 0);
      // The second call must hand over only the starts found in the second piece; repeated ones
      // would add rows twice.
      starts.clear();
      scanner.scan(std::string_view(bytes.constData() + cut, std::size_t(bytes.size() - cut)), starts);
      // append_rows() returns true only in the call that completes the header and so fixes the
      // columns. Exactly one of the two calls does so, whatever the cut.
      QCOMPARE(deferred.append_rows(starts), !settled);
      QCOMPARE(deferred.row_count(), 3);  // "c,last" is complete only at the end
      // The columns are known by now, so finishing adds the last row without reporting a change of
      // columns.
      QVERIFY(!deferred.finish_rows());
      QVERIFY(deferred.index_complete());
      QCOMPARE(deferred.row_starts(), whole.row_starts());
      QCOMPARE(all_rows(deferred), all_rows(whole));
    }
  }

  // An unbalanced quote joins the rest of a file into one row: what is shown
  // of it is its first bytes, what is copied all of it.
  void aHugeRowIsShownFromItsStart() {
    // The filler alone is as long as the display limit, so the limit surely cuts inside the quoted
    // cell.
    const std::string tail(CsvModel::kShownRowBytes, 'x');
    const editor::PieceTable table("h,i\n\"open," + tail + "\nmore,rows\n");
    const CsvModel model(table, "csv");
    QCOMPARE(model.row_count(), 2);
    const std::vector<std::string> shown = model.row_cells(1, CsvModel::kShownRowBytes);
    QCOMPARE(shown.size(), 1u);
    // The limit counts raw bytes of the row. The opening quote is one of them but is not part of
    // the cell, hence one character less; the comma after "open" is quoted and splits nothing.
    QCOMPARE(shown[0].size(), std::size_t(CsvModel::kShownRowBytes - 1));
    QCOMPARE(model.row_cells(1), (std::vector<std::string>{"open," + tail + "\nmore,rows"}));
  }

  void theIndexStopsAtItsRowLimit() {
    CsvModel::RowScanner scanner(3);
    std::vector<std::uint64_t> starts;
    scanner.scan("a\nb\nc\nd\ne\n", starts);
    // The starts after the line feeds at bytes 1 and 3 are reported, those at 6, 8 and 10 no more.
    // Start 0 is not reported by the scanner.
    QCOMPARE(starts, (std::vector<std::uint64_t>{2, 4}));
    QVERIFY(scanner.full());
  }

  void aLargeMappedFileIsIndexedWithoutACopy() {
    constexpr qint64 kSize = 64 * 1024 * 1024;
    const QString path = dir.filePath(QStringLiteral("large.csv"));
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      // Cells are inserted before the line feed until the row reaches 256 bytes. A block then
      // holds 4096 rows, and 64 blocks give 262,144 rows in exactly 64 MiB.
      QByteArray row = "id,name,value\n";
      for (int column = 0; row.size() < 250; ++column) row.insert(row.size() - 1, ",cell" + QByteArray::number(column));
      const QByteArray block = row.repeated(int(1024 * 1024 / row.size()));
      while (file.size() + block.size() <= kSize) QVERIFY(file.write(block) == block.size());
      file.close();
    }
    editor::Document document;
    QVERIFY(document.load(kiv_app::to_fs_path(path)));
    // The memory bound below means something only if the document really is mapped, so this is
    // checked first.
    QVERIFY(document.raw_bytes());
    QVERIFY(document.table().has_mapping());
    const std::uint64_t size = document.table().size();

    // Without the reset, a higher peak from earlier work could hide the growth and the rise would
    // read as 0.
    reset_peak_rss();
    const std::uint64_t before = peak_rss();
    const CsvModel model(document.table(), "csv");
    const std::uint64_t rise = peak_rss() - before;
    QVERIFY(model.row_count() > 200'000);
    QCOMPARE(model.row_starts().back(), size);
    // The mapped pages the pass touched count, a copy of the text would
    // count twice.
    QVERIFY2(rise < size + 16 * 1024 * 1024, qPrintable(QStringLiteral("peak rose by %1 bytes").arg(rise)));
  }
};

KIV_APP_TEST_MAIN(CsvModelTest)
#include "CsvModelTest.moc"
