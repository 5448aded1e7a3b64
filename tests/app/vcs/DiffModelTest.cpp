// DiffView::from_abi: the provider's side-by-side records, built here, as a
// diff model.
#include "AppTest.h"

#include <cstring>

#include "app/vcs/DiffView.h"

namespace kiv_app {

namespace {

const QString kPath = QStringLiteral("/repo/src/main.cpp");

}  // namespace

// Each slot builds provider records on its own stack and compares the DiffModel that
// DiffView::from_abi makes of them. The diff record and the hunk list are separate arguments and
// either may be null, so each half is checked without the other.
class DiffModelTest : public QObject {
  Q_OBJECT

 private slots:
  void rowsKeepTheirKindsLinesAndTextWithSpansInUtf16() {
    // "ä+b": the plus sign is byte 2 and character 1.
    EditorVcsSpan plus[] = {{2, 1}};
    // A length of -1 runs to the end of the text: from byte 2 of "ä+b", which is character 1, it
    // becomes the span {1, 2}.
    EditorVcsSpan to_end[] = {{2, -1}};
    EditorVcsSpan outside[] = {{9, 1}, {0, 1}};
    EditorVcsSpan past_end[] = {{1, 50}};
    // Each row gives kind, old line, new line, text, spans and span count. The text is UTF-8, so
    // offsets must be converted, not copied: "ä" takes two bytes but one UTF-16 unit.
    EditorVcsDiffRow rows[] = {
        {2, 3, 0, "\xc3\xa4+b", plus, 1},
        {1, 0, (std::int64_t{1} << 32) + 5, "\xc3\xa4+b", to_end, 1},
        {0, 7, 8, nullptr, plus, 1},       // spans without a text
        {0, 1, 1, "abc", outside, 2},      // a span starting outside the text is dropped
        {1, 0, 2, "abc", past_end, 1},     // one running past its end ends with it
        {1, 0, 3, "abc", nullptr, 3},      // no span array
        {5, 4, 4, "odd kind", nullptr, 0},
    };
    EditorSideBySideDiff diff{};
    diff.rows = rows;
    diff.row_count = std::size(rows);
    diff.additions = 3;
    diff.deletions = 9;  // taken as given, not counted from the rows
    const DiffModel model = DiffView::from_abi(&diff, nullptr, kPath, 0);
    QCOMPARE(model.rows.size(), 7);
    QCOMPARE(model.rows[0], (DiffRow{2, 3, 0, QStringLiteral("ä+b"), {{1, 1}}}));
    // The 64-bit line number 2^32 + 5 is expected back as 5, its low 32 bits.
    QCOMPARE(model.rows[1], (DiffRow{1, 0, 5, QStringLiteral("ä+b"), {{1, 2}}}));
    QCOMPARE(model.rows[2], (DiffRow{0, 7, 8, QString(), {}}));
    QCOMPARE(model.rows[3].spans, (QList<DiffSpan>{{0, 1}}));
    QCOMPARE(model.rows[4].spans, (QList<DiffSpan>{{1, 2}}));
    // The row claims three spans but has a null array, so the count alone must not cause a read.
    QVERIFY(model.rows[5].spans.isEmpty());
    // An unknown kind passes through unchanged.
    QCOMPARE(model.rows[6].kind, 5);
    QCOMPARE(model.additions, 3);
    QCOMPARE(model.deletions, 9);
    QVERIFY(model.hunks.isEmpty());
  }

  void theLabelIsLatin1UpToItsFirstNulOrAllSixteenBytes_data() {
    QTest::addColumn<QByteArray>("bytes");  // 16 bytes
    QTest::addColumn<QString>("label");
    // The letters after \xe9 are hex escapes too, because a plain d, e or f would be read as a
    // further digit of it. The explicit size of 16 keeps bytes after an embedded NUL.
    QTest::newRow("16 bytes, no NUL") << QByteArray("abc\xe9\x64\x65\x66\x67hijklmno", 16)
                                      << QStringLiteral("abcédefghijklmno");
    QTest::newRow("a short label") << QByteArray("1a2b3c4\0xxxxxxxx", 16) << QStringLiteral("1a2b3c4");
    QTest::newRow("first byte NUL") << QByteArray("\0abcdefghijklmno", 16) << QString();
  }
  void theLabelIsLatin1UpToItsFirstNulOrAllSixteenBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, label);
    EditorSideBySideDiff diff{};
    // Copies the whole array without adding a terminator, so the 16-byte row leaves from_abi no
    // NUL to stop at.
    std::memcpy(diff.head_label, bytes.constData(), sizeof diff.head_label);
    QCOMPARE(DiffView::from_abi(&diff, nullptr, kPath, 1).head_label, label);
  }

  void theModeNamesAndHunksComeFromTheArguments_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("staged");
    QTest::newRow("the index against the working tree") << 0 << 0;
    QTest::newRow("HEAD against the index") << 1 << 1;
    QTest::newRow("any other mode") << 7 << 0;
  }
  void theModeNamesAndHunksComeFromTheArguments() {
    QFETCH(int, mode);
    QFETCH(int, staged);
    // The second hunk has a null header, which must become an empty string while its line numbers
    // survive.
    EditorVcsHunk entries[] = {{1, 2, 1, 3, "@@ -1,2 +1,3 @@ int main()"}, {10, 0, 11, 1, nullptr}};
    const EditorVcsHunkList hunks{entries, 2};
    const DiffModel model = DiffView::from_abi(nullptr, &hunks, kPath, mode);
    QCOMPARE(model.staged, staged);
    QCOMPARE(model.path, kPath);
    QCOMPARE(model.file_name, QStringLiteral("main.cpp"));
    QCOMPARE(model.folder_name, QStringLiteral("src"));
    QCOMPARE(model.hunks, (QList<DiffHunk>{{1, 2, 1, 3, QStringLiteral("@@ -1,2 +1,3 @@ int main()")},
                                           {10, 0, 11, 1, QString()}}));
    // No diff record: no rows, zero counts, no label.
    QVERIFY(model.rows.isEmpty());
    QCOMPARE(model.additions, 0);
    QCOMPARE(model.deletions, 0);
    QVERIFY(model.head_label.isEmpty());
    QVERIFY(!model.untracked);
    QVERIFY(DiffView::from_abi(nullptr, nullptr, kPath, mode).hunks.isEmpty());
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::DiffModelTest)
#include "DiffModelTest.moc"
