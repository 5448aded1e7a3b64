// The wire layer of the clangd client: framing, the message texts, the
// diagnostics notification, and positions from UTF-16 units to bytes.
#include "DiagnosticsTestSupport.h"
#include "lsp/DocumentUri.h"
#include "lsp/Frame.h"
#include "lsp/Messages.h"
#include "lsp/Positions.h"

#include <limits>

using diagnostics_test::describe;

namespace {

// As a line or character number this is what a JSON -1 becomes once its sign is widened into 64
// unsigned bits. The parser rows expect it and the conversion rows feed it back in, so the two
// halves of the path agree on how a negative position looks.
constexpr quint64 kHuge = std::numeric_limits<quint64>::max();

// "uri|start_line:start_character-end_line:end_character/severity" per item.
QString render(const lsp::PublishDiagnostics& published) {
  // The URI seeds the list, so a notification with no diagnostics renders as the URI alone,
  // without a trailing bar, and one without a URI or diagnostics renders as an empty string.
  QStringList parts{published.uri};
  for (const lsp::LspRange& range : published.diagnostics) {
    parts << QStringLiteral("%1:%2-%3:%4/%5")
                 .arg(range.start_line)
                 .arg(range.start_character)
                 .arg(range.end_line)
                 .arg(range.end_character)
                 .arg(range.severity);
  }
  return parts.join('|');
}

}  // namespace

// Checks the lsp functions by calling them directly, with no server process. Most tests are
// tables: Qt Test runs the slot NAME once for each row that NAME_data adds, so a new case usually
// needs only a new row. Results are turned into short strings before the comparison, so a failure
// prints the whole outcome instead of one field.
class LspWireTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The length counts UTF-8 bytes, not characters: six Cyrillic letters of two bytes each plus two
  // quotes make 14, where a character count would give 8 and the receiver would cut the body
  // short.
  void frameWritesTheByteLengthOnly() {
    QCOMPARE(lsp::frame("{}"), QByteArray("Content-Length: 2\r\n\r\n{}"));
    const QByteArray cyrillic = QStringLiteral("\"привет\"").toUtf8();
    QCOMPARE(lsp::frame(cyrillic), "Content-Length: 14\r\n\r\n" + cyrillic);
  }

  void readerReassemblesFrames_data() {
    QTest::addColumn<QByteArrayList>("chunks");
    // "k:body": the body came out right after chunk k was appended.
    QTest::addColumn<QStringList>("bodies");
    // Bytes still buffered after the last chunk has been drained; 0 means that the reader consumed
    // everything, including any blocks it skipped.
    QTest::addColumn<int>("left");

    // The blank line that ends the header is itself split, so nothing can come out until chunk 2
    // completes it.
    QTest::newRow("header split across reads")
        << QByteArrayList{"Content-Le", "ngth: 2\r", "\n\r\n{}"} << QStringList{"2:{}"} << 0;
    QTest::newRow("body split across reads")
        << QByteArrayList{"Content-Length: 5\r\n\r\n[1", ",2]"} << QStringList{"1:[1,2]"} << 0;
    QTest::newRow("two messages in one read")
        << QByteArrayList{"Content-Length: 2\r\n\r\n{}Content-Length: 3\r\n\r\n[1]"} << QStringList{"0:{}", "0:[1]"}
        << 0;
    QTest::newRow("extra header fields before and after the length")
        << QByteArrayList{"Content-Type: application/vscode-jsonrpc; charset=utf-8\r\nContent-Length: 2\r\n\r\n{}",
                          "Content-Length: 2\r\nX-Trace: 7\r\n\r\n[]"}
        << QStringList{"0:{}", "1:[]"} << 0;
    // Five bytes are announced and arrive as 2 + 1 + 2, so the body appears at chunk 2. The same
    // chunk holds a one-byte frame, x, and the y after it stays buffered as the start of a header,
    // hence 1 byte left.
    QTest::newRow("length longer than what arrived")
        << QByteArrayList{"Content-Length: 5\r\n\r\nab", "c", "deContent-Length: 1\r\n\r\nxy"}
        << QStringList{"2:abcde", "2:x"} << 1;
    // A header block without a usable length is dropped up to and including its blank line and
    // yields no body, not even an empty one. Reading resumes right behind it, so one bad block
    // does not cost the messages that follow.
    QTest::newRow("block without a length, then a good message")
        << QByteArrayList{"Content-Type: x\r\n\r\n", "Content-Length: 2\r\n\r\n{}"} << QStringList{"1:{}"} << 0;
    QTest::newRow("length without digits, then a good message")
        << QByteArrayList{"Content-Length: many\r\n\r\nContent-Length: 2\r\n\r\n{}"} << QStringList{"0:{}"} << 0;
    // A sign is not a digit, so both signed blocks count as having no length. Were +2 accepted,
    // the body would be the first two bytes of the next header and the stream would be out of step
    // from there on.
    QTest::newRow("signed length, then a good message")
        << QByteArrayList{"Content-Length: +2\r\n\r\nContent-Length: -2\r\n\r\nContent-Length: 2\r\n\r\n{}"}
        << QStringList{"0:{}"} << 0;
    // The search for the length must stop at the blank line. If the first block borrowed the
    // length of the second, its body would be "Co", the start of the next header.
    QTest::newRow("length field only after the block ends")
        << QByteArrayList{"X: 1\r\n\r\nContent-Length: 2\r\n\r\n{}"} << QStringList{"0:{}"} << 0;
    // Tabs and spaces before the number are skipped and reading stops at the first non-digit, so
    // "\t 3 bytes" means 3.
    QTest::newRow("white space and trailing junk around the digits")
        << QByteArrayList{"Content-Length:\t 3 bytes\r\n\r\nabc"} << QStringList{"0:abc"} << 0;
    // A zero length is a complete message: next() must return an empty body, which is different
    // from returning nothing.
    QTest::newRow("empty body") << QByteArrayList{"Content-Length: 0\r\n\r\n"} << QStringList{"0:"} << 0;
  }

  void readerReassemblesFrames() {
    QFETCH(QByteArrayList, chunks);
    QFETCH(QStringList, bodies);
    QFETCH(int, left);
    lsp::FrameReader reader;
    QStringList out;
    // Each chunk is drained before the next one is appended. One chunk can complete several bodies
    // while next() returns one at a time, so the inner loop runs until it has none, and k then
    // records exactly which chunk completed each body.
    for (qsizetype k = 0; k < chunks.size(); ++k) {
      reader.append(chunks[k]);
      while (std::optional<QByteArray> body = reader.next()) out << QStringLiteral("%1:%2").arg(k).arg(*body);
    }
    QCOMPARE(out, bodies);
    QCOMPARE(reader.buffered(), left);
  }

  void readerSkipsOversizedFramesWithoutKeepingThem() {
    constexpr qsizetype kChunk = 1024 * 1024;
    const qsizetype announced = 65 * kChunk;
    // Guards the test's own premise: if the limit were raised to 65 MiB or more, the frame below
    // would be an ordinary one and the skipping would no longer be exercised.
    QVERIFY(static_cast<std::uint64_t>(announced) > lsp::kMaxFrameBytes);
    lsp::FrameReader reader;
    reader.append("Content-Length: " + QByteArray::number(announced) + "\r\n\r\n");
    const QByteArray chunk(kChunk, 'x');
    // The announced size is a whole number of chunks, so exactly 65 are sent and the next header
    // starts right behind the skipped body. next() is asked before each append and must report
    // nothing while the oversized body is still arriving.
    for (qsizetype sent = 0; sent < announced; sent += kChunk) {
      QVERIFY(!reader.next());
      reader.append(chunk);
    }
    // No next() call follows the last chunk, so the tail of the skipped body and this frame are
    // pending together. A single next() has to finish the skip and still return the good message.
    reader.append("Content-Length: 2\r\n\r\n{}");
    QCOMPARE(reader.next(), std::optional<QByteArray>("{}"));
    QCOMPARE(reader.buffered(), 0);

    // The limit itself is still read.
    const QByteArray largest(static_cast<qsizetype>(lsp::kMaxFrameBytes), 'y');
    // The limit is inclusive: a body of exactly kMaxFrameBytes is delivered whole, and the reader
    // is usable again after the skip.
    reader.append(lsp::frame(largest));
    QCOMPARE(reader.next(), std::optional<QByteArray>(largest));
  }

  // The texts are compared byte for byte, so the absence of white space and the alphabetical order
  // of the keys are part of what is checked. A builder that wrote equivalent JSON in another order
  // would fail here.
  void buildersWriteCompactJson_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("initialize with a root")
        << lsp::build_initialize(1, "file:///p")
        << QByteArray(R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"capabilities":{"textDocument":)"
                      "{\"publishDiagnostics\":{},\"synchronization\":{}}},\"processId\":null,\"rootUri\":\"file:///p\"}}");
    // An empty root becomes JSON null, not an empty string, which would be sent as if it were a
    // URI.
    QTest::newRow("initialize without a root")
        << lsp::build_initialize(1, "")
        << QByteArray(R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"capabilities":{"textDocument":)"
                      R"({"publishDiagnostics":{},"synchronization":{}}},"processId":null,"rootUri":null}})");
    QTest::newRow("initialized") << lsp::build_initialized()
                                 << QByteArray(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
    QTest::newRow("didOpen")
        << lsp::build_did_open("file:///p/a.cpp", "cpp", 1, QStringLiteral("auto s = \"привет\";\n\tx\\"))
        << QStringLiteral(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":)"
                          "{\"languageId\":\"cpp\",\"text\":\"auto s = \\\"привет\\\";\\n\\tx\\\\\","
                          "\"uri\":\"file:///p/a.cpp\","
                          R"("version":1}}})")
               .toUtf8();
    // The change carries text but no range, which in the protocol means that the text replaces the
    // whole document.
    QTest::newRow("didChange")
        << lsp::build_did_change("file:///p/a.cpp", 7, "int x;")
        << QByteArray(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"contentChanges":)"
                      "[{\"text\":\"int x;\"}],\"textDocument\":{\"uri\":\"file:///p/a.cpp\",\"version\":7}}}");
    QTest::newRow("didClose")
        << lsp::build_did_close("file:///p/a.cpp")
        << QByteArray(R"({"jsonrpc":"2.0","method":"textDocument/didClose","params":{"textDocument":)"
                      "{\"uri\":\"file:///p/a.cpp\"}}}");
    // shutdown is a request and carries an id, so it can be answered; exit below is a notification
    // and must have none.
    QTest::newRow("shutdown") << lsp::build_shutdown(2)
                              << QByteArray(R"({"id":2,"jsonrpc":"2.0","method":"shutdown","params":{}})");
    QTest::newRow("exit") << lsp::build_exit() << QByteArray(R"({"jsonrpc":"2.0","method":"exit","params":{}})");
  }

  void buildersWriteCompactJson() {
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, expected);
    QCOMPARE(message, expected);
  }

  // A body counts as the answer only if it is JSON, its id is the number asked for and it has a
  // result member. Several rows contain the word result, or the right id, in the wrong place, so a
  // plain text search would accept them.
  void initializeAnswerIsTheResultForItsId_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("answer");
    QTest::newRow("result") << QByteArray(R"({"jsonrpc":"2.0","id":1,"result":{"capabilities":{}}})") << true;
    // The presence of the result member decides, not its value, so null is still an answer.
    QTest::newRow("null result") << QByteArray(R"({"jsonrpc":"2.0","id":1,"result":null})") << true;
    QTest::newRow("another id") << QByteArray(R"({"jsonrpc":"2.0","id":2,"result":{}})") << false;
    QTest::newRow("id as text") << QByteArray(R"({"jsonrpc":"2.0","id":"1","result":{}})") << false;
    QTest::newRow("notification mentioning result")
        << QByteArray(R"({"jsonrpc":"2.0","method":"window/logMessage","params":{"type":3,"message":"result"}})")
        << false;
    // Client and server number their requests independently, so a request from the server may well
    // use id 1 too.
    QTest::newRow("server request with the same id")
        << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"window/workDoneProgress/create","params":{"token":"result"}})")
        << false;
    QTest::newRow("error answer") << QByteArray(R"({"jsonrpc":"2.0","id":1,"error":{"code":-32603,"message":"result"}})")
                                  << false;
    // Both fragments are there, but the body does not parse as a JSON object.
    QTest::newRow("not JSON") << QByteArray(R"("result" "id":1)") << false;
  }

  void initializeAnswerIsTheResultForItsId() {
    QFETCH(QByteArray, body);
    QFETCH(bool, answer);
    QCOMPARE(lsp::is_result_for(body, 1), answer);
  }

  void parsesPublishDiagnostics_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");  // render() of the result, or "none"
    // A missing severity reads as 1, an error. Members that the client has no use for here, such
    // as version, message and code, do not disturb the result.
    QTest::newRow("two diagnostics, the second without severity")
        << QByteArray("{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":{\"uri\":\"file:///a.cpp\","
                      R"("version":3,"diagnostics":[{"range":{"start":{"line":2,"character":4},"end":{"line":2,)"
                      R"("character":9}},"severity":2,"message":"m","code":"c","source":"clang"},)"
                      R"({"range":{"start":{"line":0,"character":1},"end":{"line":1,"character":0}}}]}})")
        << "file:///a.cpp|2:4-2:9/2|0:1-1:0/1";
    // Widening keeps the sign, so -1 becomes the largest 64-bit value and -2 the one below it.
    // Such positions lie beyond any real text and are dealt with by the conversion, not by the
    // parser.
    QTest::newRow("negative positions widen with their sign")
        << QByteArray(R"({"method":"textDocument/publishDiagnostics","params":{"uri":"u","diagnostics":[)"
                      R"({"range":{"start":{"line":-1,"character":-2},"end":{"line":0,"character":0}},"severity":1}]}})")
        << QStringLiteral("u|%1:%2-0:0/1").arg(kHuge).arg(kHuge - 1);
    // A fraction, a number in quotes and 4294967296, which is 2^32 and too large for 32 bits, all
    // read as 0, as do absent members. An empty object therefore still yields a diagnostic, at 0:0
    // with severity 1.
    QTest::newRow("non-integer and missing positions read as 0")
        << QByteArray(R"({"method":"textDocument/publishDiagnostics","params":{"uri":"u","diagnostics":[)"
                      R"({"range":{"start":{"line":1.5,"character":"3"},"end":{"line":4294967296}},"severity":3},{}]}})")
        << "u|0:0-0:0/3|0:0-0:0/1";
    // An empty list is a valid result, not the absence of one: in the protocol it is how a server
    // clears the diagnostics of a file.
    QTest::newRow("empty list") << QByteArray(
        "{\"method\":\"textDocument/publishDiagnostics\",\"params\":{\"uri\":\"file:///a.cpp\",\"diagnostics\":[]}}")
                                << "file:///a.cpp";
    // Still the right notification, so it parses to an empty URI with no diagnostics and not to
    // "none".
    QTest::newRow("no params") << QByteArray(R"({"method":"textDocument/publishDiagnostics"})") << "";
    QTest::newRow("another method") << QByteArray(R"({"method":"window/logMessage","params":{"uri":"u"}})")
                                    << "none";
    QTest::newRow("method in another case")
        << QByteArray(R"({"method":"textDocument/PublishDiagnostics","params":{"uri":"u"}})") << "none";
    QTest::newRow("an answer") << QByteArray(R"({"jsonrpc":"2.0","id":2,"result":null})") << "none";
    QTest::newRow("not JSON") << QByteArray("textDocument/publishDiagnostics") << "none";
  }

  void parsesPublishDiagnostics() {
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    const std::optional<lsp::PublishDiagnostics> published = lsp::parse_publish_diagnostics(body);
    QCOMPARE(published ? render(*published) : QStringLiteral("none"), expected);
  }

  // Only LF ends a line, so a text with n of them gives n + 1 lines: an empty text has one empty
  // line, and a final LF leaves an empty line after it.
  void cutsLinesAtLf_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::newRow("empty text") << QByteArray("") << QByteArrayList{""};
    QTest::newRow("no line break") << QByteArray("a") << QByteArrayList{"a"};
    QTest::newRow("final LF") << QByteArray("a\n") << QByteArrayList{"a", ""};
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << QByteArrayList{"a", "b"};
    // Exactly one CR directly before the LF belongs to the line break; further ones are content
    // and keep their byte positions.
    QTest::newRow("only one CR dropped") << QByteArray("a\r\r\nb") << QByteArrayList{"a\r", "b"};
    QTest::newRow("lone CR stays") << QByteArray("a\rb\r") << QByteArrayList{"a\rb\r"};
    QTest::newRow("empty lines") << QByteArray("\n\r\n") << QByteArrayList{"", "", ""};
  }

  void cutsLinesAtLf() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, lines);
    QByteArrayList cut;
    for (std::string_view line : lsp::cut_lines(std::string_view(text.constData(), text.size())))
      cut << QByteArray(line.data(), static_cast<qsizetype>(line.size()));
    QCOMPARE(cut, lines);
  }

  void countsUtf16UnitsAsBytes_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<quint64>("units");
    QTest::addColumn<quint64>("byte");
    // The first character takes four bytes and two UTF-16 units, the letter one of each: five
    // bytes and three units in all.
    const QByteArray astral_then_ascii = QStringLiteral("\U0001F600a").toUtf8();
    QTest::newRow("astral, 0 units") << astral_then_ascii << quint64(0) << quint64(0);
    // One unit falls between the two halves of the pair, where no byte position exists, so the
    // result moves on to the end of the character, byte 4.
    QTest::newRow("astral, inside the pair") << astral_then_ascii << quint64(1) << quint64(4);
    QTest::newRow("astral, after the pair") << astral_then_ascii << quint64(2) << quint64(4);
    QTest::newRow("astral, after the letter") << astral_then_ascii << quint64(3) << quint64(5);
    QTest::newRow("past the end") << astral_then_ascii << quint64(9) << quint64(5);
    QTest::newRow("two-byte letters") << QStringLiteral("привет").toUtf8() << quint64(2) << quint64(4);
    QTest::newRow("three-byte letters") << QStringLiteral("€€x").toUtf8() << quint64(2) << quint64(6);
    // A continuation byte with no lead byte counts as one unit, so two units cover it and the a.
    // The literal is in two parts because a and b are hex digits and would otherwise be read as
    // part of the escape.
    QTest::newRow("stray continuation byte") << QByteArray("\x80" "ab") << quint64(2) << quint64(2);
    // The lead byte promises four bytes but only two are left; the result stops at the end of the
    // line, 3, and not beyond it.
    QTest::newRow("cut sequence at the end") << QByteArray("a\xF0\x9F") << quint64(2) << quint64(3);
    QTest::newRow("empty line") << QByteArray() << quint64(3) << quint64(0);
  }

  void countsUtf16UnitsAsBytes() {
    QFETCH(QByteArray, line);
    QFETCH(quint64, units);
    QFETCH(quint64, byte);
    QCOMPARE(lsp::utf16_to_byte(std::string_view(line.constData(), line.size()), units), byte);
  }

  void convertsDiagnostics_data() {
    QTest::addColumn<quint64>("start_line");
    QTest::addColumn<quint64>("start_character");
    QTest::addColumn<quint64>("end_line");
    QTest::addColumn<quint64>("end_character");
    QTest::addColumn<int>("severity");
    QTest::addColumn<QString>("expected");  // "line:column:length:severity" or "none"
    // Lines of kText: "int x = y;" (10 bytes), "\U0001F600ab = 1;" (10 bytes, 8 units), "".
    QTest::newRow("error within a line") << quint64(0) << quint64(8) << quint64(0) << quint64(9) << 1 << "0:8:1:0";
    // Severity is renumbered on the way: 1 (error) becomes 0 and 2 (warning) becomes 1. All other
    // values, including the unknown 0, make the diagnostic disappear.
    QTest::newRow("warning") << quint64(0) << quint64(4) << quint64(0) << quint64(5) << 2 << "0:4:1:1";
    QTest::newRow("information dropped") << quint64(0) << quint64(4) << quint64(0) << quint64(5) << 3 << "none";
    QTest::newRow("hint dropped") << quint64(0) << quint64(4) << quint64(0) << quint64(5) << 4 << "none";
    QTest::newRow("unknown severity dropped") << quint64(0) << quint64(4) << quint64(0) << quint64(5) << 0 << "none";
    QTest::newRow("0,0 to 0,0 kept as one byte")
        << quint64(0) << quint64(0) << quint64(0) << quint64(0) << 1 << "0:0:1:0";
    // A diagnostic is at least one byte long, so an empty or reversed range still marks something.
    QTest::newRow("empty range") << quint64(0) << quint64(6) << quint64(0) << quint64(6) << 1 << "0:6:1:0";
    QTest::newRow("end before start") << quint64(0) << quint64(6) << quint64(0) << quint64(2) << 1 << "0:6:1:0";
    // The minimum length holds even here: the line has bytes 0 to 9, and the item covers the
    // position just past them.
    QTest::newRow("start at the line end") << quint64(0) << quint64(10) << quint64(0) << quint64(12) << 1
                                           << "0:10:1:0";
    QTest::newRow("start past the line end") << quint64(0) << quint64(30) << quint64(0) << quint64(31) << 2
                                             << "0:10:1:1";
    // The end is clamped to the line's 10 bytes, so the length is 10 - 8 = 2.
    QTest::newRow("end past the line end") << quint64(0) << quint64(8) << quint64(0) << quint64(99) << 1 << "0:8:2:0";
    QTest::newRow("range over lines cut at the first line's end")
        << quint64(0) << quint64(4) << quint64(1) << quint64(3) << 1 << "0:4:6:0";
    // Unit 1 is inside the pair and moves to byte 4, unit 3 is byte 5, so one byte remains, the
    // letter a.
    QTest::newRow("units after an astral character")
        << quint64(1) << quint64(1) << quint64(1) << quint64(3) << 1 << "1:4:1:0";
    QTest::newRow("astral character itself") << quint64(1) << quint64(0) << quint64(1) << quint64(2) << 1 << "1:0:4:0";
    QTest::newRow("last, empty line") << quint64(2) << quint64(0) << quint64(2) << quint64(5) << 1 << "2:0:1:0";
    // The text has three lines, 0 to 2. A start line outside them drops the diagnostic, whereas a
    // start character outside its line is only clamped.
    QTest::newRow("start line equal to the line count") << quint64(3) << quint64(0) << quint64(3) << quint64(1) << 1
                                                        << "none";
    QTest::newRow("negative line") << kHuge << quint64(0) << quint64(0) << quint64(1) << 1 << "none";
    // The start clamps to byte 10, which puts the end, 3, before it, so the length falls back to
    // 1.
    QTest::newRow("negative character") << quint64(0) << kHuge << quint64(0) << quint64(3) << 1 << "0:10:1:0";
  }

  void convertsDiagnostics() {
    QFETCH(quint64, start_line);
    QFETCH(quint64, start_character);
    QFETCH(quint64, end_line);
    QFETCH(quint64, end_character);
    QFETCH(int, severity);
    QFETCH(QString, expected);
    // The first line ends in CR LF and the second in LF. The CR must not count, or the rows that
    // clamp to the line end would give 11 instead of 10. The lines are views and not copies, so
    // the text is kept in a local that outlives them.
    const QByteArray text = QStringLiteral("int x = y;\r\n\U0001F600ab = 1;\n").toUtf8();
    const std::vector<std::string_view> lines = lsp::cut_lines(std::string_view(text.constData(), text.size()));
    const std::optional<EditorDiagnostic> item =
        lsp::to_diagnostic(lines, {start_line, start_character, end_line, end_character, severity});
    QCOMPARE(item ? describe({*item}).join(QString()) : QStringLiteral("none"), expected);
    // describe() leaves this field out, so it needs a check of its own.
    if (item) QCOMPARE(item->reserved, 0u);
  }

  void documentUrisAreFullyEncoded_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("uri");
    QTest::newRow("plain") << "/tmp/p/a.cpp" << "file:///tmp/p/a.cpp";
    QTest::newRow("letters outside ASCII and a space")
        << QStringLiteral("/tmp/Проект dir/a.cpp")
        << "file:///tmp/%D0%9F%D1%80%D0%BE%D0%B5%D0%BA%D1%82%20dir/a.cpp";
    // The percent sign itself must be escaped, or decoding the URI could take it for the start of
    // an escape and not return the same path.
    QTest::newRow("percent sign") << "/tmp/100%/a.cpp" << "file:///tmp/100%25/a.cpp";
  }

  // Both directions are checked against the same row, so encoding a path and decoding the URI must
  // be exact inverses.
  void documentUrisAreFullyEncoded() {
    QFETCH(QString, path);
    QFETCH(QString, uri);
    QCOMPARE(lsp::document_uri(path), uri);
    QCOMPARE(lsp::local_path(uri), path);
  }

  void serverUrisMeetTheirDocumentUri_data() {
    QTest::addColumn<QString>("server_uri");
    QTest::addColumn<QString>("path");
    // As clangd 14 writes them: everything but letters, digits and "-._~/" escaped.
    QTest::newRow("escaped plus and hash") << "file:///tmp/c%2B%2B%20%23x/a.cpp" << "/tmp/c++ #x/a.cpp";
    QTest::newRow("lower-case escapes") << "file:///tmp/%d0%9f/a.cpp" << QStringLiteral("/tmp/П/a.cpp");
    QTest::newRow("unescaped letters") << QStringLiteral("file:///tmp/Проект dir/a.cpp")
                                       << QStringLiteral("/tmp/Проект dir/a.cpp");
  }

  // Servers may escape the same path differently from document_uri(), so URIs cannot be compared
  // as received. canonical_uri() has to bring each spelling to the exact string that
  // document_uri() gives for the path.
  void serverUrisMeetTheirDocumentUri() {
    QFETCH(QString, server_uri);
    QFETCH(QString, path);
    QCOMPARE(lsp::canonical_uri(server_uri), lsp::document_uri(path));
    QCOMPARE(lsp::local_path(server_uri), path);
  }
};

DIAGNOSTICS_TEST_MAIN(LspWireTest)
#include "LspWireTest.moc"
