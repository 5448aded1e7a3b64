// block_edit: which bytes an edit made in the Markdown preview page replaces.
#include <QtTest>

#include <optional>
#include <string>

#include "AppTest.h"
#include "app/editor/BlockEdit.h"
#include "editor/text/PieceTable.h"

using kiv_app::block_edit;
using kiv_app::BlockEdit;

namespace {

constexpr char kNotes[] = "# A\n\nPara one\n\nPara two\n";
// Stands for a refused edit and differs from every expected text. An empty QByteArray could not do
// that, since deleting the only block rightly leaves empty text.
constexpr char kNone[] = "(none)";

// The text after the edit, or kNone without one.
QByteArray edited(const QByteArray& text, int first, int end, const QByteArray& replacement,
                  const QByteArray& line_break) {
  // The bytes as they are, as a raw document holds them.
  editor::PieceTable table;
  table.insert(0, text.toStdString());
  const std::optional<BlockEdit> edit = block_edit(table, first, end, replacement.toStdString(), line_break.toStdString());
  if (!edit) return kNone;
  // Splices the edit into the original text: the bytes before start, the replacement, then
  // everything from end on. Both offsets count in the unedited text, so nothing has to be shifted.
  return text.left(static_cast<qsizetype>(edit->start)) + QByteArray::fromStdString(edit->replacement) +
         text.mid(static_cast<qsizetype>(edit->end));
}

}  // namespace

class BlockEditTest : public QObject {
  Q_OBJECT

 private slots:
  void editsTheBlock_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("end");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<QByteArray>("line_break");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray notes = kNotes;
    const QByteArray lf = "\n";
    QTest::newRow("text without LF on a block ending in LF keeps it")
        << notes << 2 << 3 << QByteArray("New") << lf << QByteArray("# A\n\nNew\n\nPara two\n");
    QTest::newRow("the kept break is the document's") << QByteArray("a\r\nb\r\n") << 0 << 1 << QByteArray("x")
                                                       << QByteArray("\r\n") << QByteArray("x\r\nb\r\n");
    QTest::newRow("a last block without a break gets none")
        << QByteArray("a\n\nb") << 2 << 3 << QByteArray("c") << lf << QByteArray("a\n\nc");
    // An end of 6 equals the line count and is still accepted, while the row with 7 below is
    // refused.
    QTest::newRow("up to the line count") << notes << 4 << 6 << QByteArray("Z") << lf
                                          << QByteArray("# A\n\nPara one\n\nZ\n");
    QTest::newRow("blank middle block takes the blank lines after it")
        << notes << 2 << 3 << QByteArray(" \t\n") << lf << QByteArray("# A\n\nPara two\n");
    QTest::newRow("empty last block takes the blank lines before it")
        << notes << 4 << 5 << QByteArray() << lf << QByteArray("# A\n\nPara one\n");
    // Blank lines go on both sides here: with "b" deleted, neither the empty line before it nor
    // the two blank ones after it remain, which leaves "a\n".
    QTest::newRow("last block before trailing blank lines")
        << QByteArray("a\n\nb\n\n \n") << 2 << 3 << QByteArray() << lf << QByteArray("a\n");
    QTest::newRow("the only block") << QByteArray("a\n") << 0 << 1 << QByteArray() << lf << QByteArray();
    QTest::newRow("first equal to end") << notes << 3 << 3 << QByteArray("x") << lf << QByteArray(kNone);
    QTest::newRow("first after end") << notes << 4 << 2 << QByteArray("x") << lf << QByteArray(kNone);
    QTest::newRow("end beyond the line count") << notes << 0 << 7 << QByteArray("x") << lf << QByteArray(kNone);
    QTest::newRow("negative first line") << notes << -1 << 2 << QByteArray("x") << lf << QByteArray(kNone);
  }
  void editsTheBlock() {
    QFETCH(QByteArray, text);
    QFETCH(int, first);
    QFETCH(int, end);
    QFETCH(QByteArray, replacement);
    QFETCH(QByteArray, line_break);
    QFETCH(QByteArray, expected);
    QCOMPARE(edited(text, first, end, replacement, line_break), expected);
  }

  void aProgressiveIndexGivesNothing() {
    editor::PieceTable table;
    table.seed_progressive(kNotes, 4);
    QVERIFY(table.progressive());
    QVERIFY(!block_edit(table, 0, 1, "x"));
  }
};

KIV_APP_TEST_MAIN(BlockEditTest)
#include "BlockEditTest.moc"
