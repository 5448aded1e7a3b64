/*
 * Checks the helpers that stand between an open document and a version-control provider. Committed
 * bytes go one way: they are decoded, given LF line ends and split into lines, so that they can be
 * compared with the buffer. The document goes the other way: its text gets back its line ends and
 * encoding, so the provider sees what a save would write. Two smaller helpers find the hunk at a
 * line and read a label of fixed size. Each test calls plain functions on values and needs no
 * provider or window.
 */
#include "AppTest.h"

#include "app/vcs/VcsHostCalls.h"
#include "editor/document/Document.h"

#include <cstring>

using editor::encoding::TextEncoding;
using kiv_app::HunkLineRange;

class VcsHostCallsTest : public QObject {
  Q_OBJECT

 private slots:
  void findsTheHunkCoveringALine_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("index");
    // A change of line 1, a pure deletion after line 4, three lines added at 10-12 (1-based).
    QTest::newRow("inside a change") << 0 << 0;
    QTest::newRow("after a change") << 1 << -1;
    QTest::newRow("the line after a pure deletion") << 4 << 1;
    QTest::newRow("the line before a pure deletion") << 3 << -1;
    QTest::newRow("first added line") << 9 << 2;
    QTest::newRow("last added line") << 11 << 2;
    QTest::newRow("past the added lines") << 12 << -1;
  }
  void findsTheHunkCoveringALine() {
    QFETCH(int, line);
    QFETCH(int, index);
    // Each hunk is old start, old count, new start, new count, and the search uses the new side.
    // The last one starts at 10 with 3 lines, so it covers 10 to 12, or 9 to 11 when counted from
    // 0.
    const std::vector<HunkLineRange> hunks{{1, 1, 1, 1}, {5, 2, 4, 0}, {0, 0, 10, 3}};
    QCOMPARE(kiv_app::find_hunk_index_covering_line(hunks, line), index);
  }

  void aLabelEndsAtItsNulOrAfterSixteenBytes() {
    char label[16];
    // All sixteen bytes are used and no NUL follows, so reading on to a terminator would leave the
    // array.
    std::memcpy(label, "0123456789abcdef", 16);
    QCOMPARE(kiv_app::label_text(label), QStringLiteral("0123456789abcdef"));
    // Seven letters, a NUL and eight more bytes fill the array; what comes after the NUL must not
    // show.
    std::memcpy(label, "abc1234\0zzzzzzzz", 16);
    QCOMPARE(kiv_app::label_text(label), QStringLiteral("abc1234"));
  }

  void committedTextIsReadAsTheBufferHoldsText_data() {
    QTest::addColumn<QByteArray>("committed");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("lines");
    // The line break at the end closes the last line and starts no empty one: "a\nb\n" is two
    // lines, not three.
    QTest::newRow("utf-8 with CRLF") << QByteArray("a\r\nb\r\n") << TextEncoding::Utf8 << QByteArray("a\nb\n")
                                     << QStringList{"a", "b"};
    QTest::newRow("lone CR") << QByteArray("a\rb") << TextEncoding::Utf8 << QByteArray("a\nb") << QStringList{"a", "b"};
    QTest::newRow("windows-1251") << QByteArray("\xec\xe8\xf0\r\n") << TextEncoding::Windows1251
                                  << QByteArray("мир\n") << QStringList{"мир"};
    QTest::newRow("empty lines kept") << QByteArray("\n\nx\n") << TextEncoding::Utf8 << QByteArray("\n\nx\n")
                                      << QStringList{"", "", "x"};
  }
  void committedTextIsReadAsTheBufferHoldsText() {
    QFETCH(QByteArray, committed);
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, lines);
    const std::string buffer = kiv_app::committed_text_as_buffer(committed.toStdString(), encoding);
    QCOMPARE(QByteArray::fromStdString(buffer), text);
    QCOMPARE(kiv_app::committed_lines(buffer), lines);
  }

  void theProviderGetsTheBytesASaveWrites_data() {
    QTest::addColumn<editor::EolKind>("eol");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("LF UTF-8") << editor::EolKind::Lf << TextEncoding::Utf8 << QByteArray("мир\nx\n");
    QTest::newRow("CRLF") << editor::EolKind::Crlf << TextEncoding::Utf8 << QByteArray("мир\r\nx\r\n");
    QTest::newRow("UTF-8 with its mark") << editor::EolKind::Lf << TextEncoding::Utf8Bom
                                         << QByteArray("\xef\xbb\xbfмир\nx\n");
    QTest::newRow("CRLF windows-1251") << editor::EolKind::Crlf << TextEncoding::Windows1251
                                       << QByteArray("\xec\xe8\xf0\r\nx\r\n");
    // Windows-1252 has no Cyrillic letters, so the text cannot be written in it and is given as
    // UTF-8 instead of losing characters.
    QTest::newRow("unmappable falls back to UTF-8") << editor::EolKind::Lf << TextEncoding::Windows1252
                                                    << QByteArray("мир\nx\n");
  }
  void theProviderGetsTheBytesASaveWrites() {
    QFETCH(editor::EolKind, eol);
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, bytes);
    editor::Document document;
    // The buffer holds LF whatever the document's line ends are. The chosen kind is applied only
    // when the bytes are made.
    document.replace_all("мир\nx\n", encoding);
    document.set_eol(eol);
    QCOMPARE(QByteArray::fromStdString(kiv_app::bytes_as_saved(document)), bytes);
  }
};

KIV_APP_TEST_MAIN(VcsHostCallsTest)
#include "VcsHostCallsTest.moc"
