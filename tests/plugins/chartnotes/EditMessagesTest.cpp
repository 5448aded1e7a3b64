// Page messages as edit events: which texts are events, and what the adapter
// hands on and logs.
#include "plugins/chartnotes/EditMessages.h"

#include "plugins/webapi/PageMessages.h"

#include <QtTest>

namespace {

// An expected log message is matched as a whole, so this must equal the adapter's wording to the
// last space.
const QString kLogPrefix = QStringLiteral("ChartnotesPlugin: dropped malformed preview message: ");

// Wraps the given fields in an edit message, so that a row shows only what is special about it.
QString edit(const QString& fields) { return QStringLiteral("{\"t\":\"edit\",%1}").arg(fields); }

}  // namespace

// These tests call the message code directly, without the plug-in, a page or a renderer. The table
// covers the parser, which turns one text into an event or nothing; the other tests cover the
// adapter, which passes events to a handler and logs what is no event.
class EditMessagesTest : public QObject {
  Q_OBJECT

 private slots:
  // Any warning that was not announced with ignoreMessage fails the test. This is set before each
  // test function because Qt Test forgets it when a function ends.
  void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

  // The kinds are written as numbers: 0 for begin, 1 for end and 2 for edit. In rows that are not
  // accepted, the values after the flag only fill the columns and are not compared.
  void parsesEditMessages_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("line_start");
    QTest::addColumn<int>("line_end");
    QTest::addColumn<QString>("text");
    const QString none;
    QTest::newRow("begin") << QString::fromLatin1(page_messages::kEditBegin) << true << 0 << 0 << 0 << none;
    QTest::newRow("end") << QString::fromLatin1(page_messages::kEditEnd) << true << 1 << 0 << 0 << none;
    // The quotes are part of the message, which is a JSON string. The match is exact, so missing
    // quotes or one space too many are enough to refuse it.
    QTest::newRow("end without quotes") << QStringLiteral("kiv:edit-end") << false << 0 << 0 << 0 << none;
    QTest::newRow("end with a trailing space") << QStringLiteral("\"kiv:edit-end\" ") << false << 0 << 0 << 0 << none;
    QTest::newRow("render-done") << QString::fromLatin1(page_messages::kRenderDone) << false << 0 << 0 << 0 << none;
    QTest::newRow("edit") << edit(QStringLiteral("\"ls\":3,\"le\":5,\"text\":\"new\"")) << true << 2 << 3 << 5
                          << QStringLiteral("new");
    QTest::newRow("keys in any order, more keys ignored")
        << QStringLiteral("{\"text\":\"a\\nb \u00e9\",\"le\":2,\"extra\":[1],\"ls\":1,\"t\":\"edit\"}") << true << 2 << 1
        << 2 << QStringLiteral("a\nb \u00e9");
    // The parser does not compare the two line numbers, so 5 and 3 pass unchanged. Code that uses
    // an event cannot rely on their order.
    QTest::newRow("ls above le, empty text") << edit(QStringLiteral("\"ls\":5,\"le\":3,\"text\":\"\"")) << true << 2
                                             << 5 << 3 << QString();
    // The value decides, not the spelling: 3.0 is the whole number 3 and passes, while 3.5 below
    // does not.
    QTest::newRow("whole number written with a fraction")
        << edit(QStringLiteral("\"ls\":3.0,\"le\":5,\"text\":\"x\"")) << true << 2 << 3 << 5 << QStringLiteral("x");
    // 2147483647 is the largest 32-bit int. The row with 2147483648, one more, must be refused and
    // not wrap round to a negative line.
    QTest::newRow("largest int") << edit(QStringLiteral("\"ls\":0,\"le\":2147483647,\"text\":\"x\"")) << true << 2
                                 << 0 << 2147483647 << QStringLiteral("x");
    QTest::newRow("ls 3.5") << edit(QStringLiteral("\"ls\":3.5,\"le\":5,\"text\":\"x\"")) << false << 0 << 0 << 0 << none;
    QTest::newRow("ls -1") << edit(QStringLiteral("\"ls\":-1,\"le\":5,\"text\":\"x\"")) << false << 0 << 0 << 0 << none;
    QTest::newRow("le past int") << edit(QStringLiteral("\"ls\":0,\"le\":2147483648,\"text\":\"x\"")) << false << 0 << 0
                                 << 0 << none;
    QTest::newRow("ls as a string") << edit(QStringLiteral("\"ls\":\"3\",\"le\":5,\"text\":\"x\"")) << false << 0 << 0
                                    << 0 << none;
    QTest::newRow("le missing") << edit(QStringLiteral("\"ls\":3,\"text\":\"x\"")) << false << 0 << 0 << 0 << none;
    QTest::newRow("t Edit") << QStringLiteral("{\"t\":\"Edit\",\"ls\":3,\"le\":5,\"text\":\"x\"}") << false << 0 << 0
                            << 0 << none;
    QTest::newRow("t missing") << QStringLiteral("{\"ls\":3,\"le\":5,\"text\":\"x\"}") << false << 0 << 0 << 0 << none;
    QTest::newRow("t a number") << QStringLiteral("{\"t\":1,\"ls\":3,\"le\":5,\"text\":\"x\"}") << false << 0 << 0 << 0
                                << none;
    QTest::newRow("text missing") << edit(QStringLiteral("\"ls\":3,\"le\":5")) << false << 0 << 0 << 0 << none;
    QTest::newRow("text null") << edit(QStringLiteral("\"ls\":3,\"le\":5,\"text\":null")) << false << 0 << 0 << 0
                               << none;
    // The doubled backslash leaves the escape for the JSON parser to decode, so the zero character
    // only appears in the parsed text.
    QTest::newRow("text with U+0000") << edit(QStringLiteral("\"ls\":3,\"le\":5,\"text\":\"a\\u0000b\"")) << false
                                      << 0 << 0 << 0 << none;
    QTest::newRow("an array") << QStringLiteral("[\"edit\",3,5,\"x\"]") << false << 0 << 0 << 0 << none;
    QTest::newRow("not JSON") << QStringLiteral("{\"t\":\"edit\",") << false << 0 << 0 << 0 << none;
    QTest::newRow("empty") << QString() << false << 0 << 0 << 0 << none;
  }
  void parsesEditMessages() {
    QFETCH(QString, message);
    QFETCH(bool, accepted);
    QFETCH(int, kind);
    QFETCH(int, line_start);
    QFETCH(int, line_end);
    QFETCH(QString, text);
    const std::optional<PreviewEditEvent> event = chartnotes::parse_edit_message(message);
    QCOMPARE(event.has_value(), accepted);
    // A refused message has no event, so there is nothing more to compare.
    if (!event) return;
    QCOMPARE(int(event->kind), kind);
    QCOMPARE(event->line_start, line_start);
    QCOMPARE(event->line_end, line_end);
    QCOMPARE(event->text, text);
  }

  void adapterHandsOnEventsAndLogsTheRest() {
    QList<int> kinds;
    const auto adapter = chartnotes::edit_message_adapter(
        [&](const PreviewEditEvent& event) { kinds.append(event.kind); });
    adapter(QLatin1String(page_messages::kEditBegin));
    // The warning has to be announced before the call that causes it. The other three messages are
    // valid and must log nothing.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(kLogPrefix + QStringLiteral("kiv:edit-end")));
    adapter(QStringLiteral("kiv:edit-end"));
    adapter(edit(QStringLiteral("\"ls\":0,\"le\":1,\"text\":\"x\"")));
    adapter(QLatin1String(page_messages::kEditEnd));
    // The bad message in between is dropped without disturbing the events around it.
    QCOMPARE(kinds, (QList<int>{PreviewEditEvent::Begin, PreviewEditEvent::Edit, PreviewEditEvent::End}));
  }

  void longMessageIsLoggedWithItsFirst200Units() {
    // The head is 199 letters and one é, so 200 UTF-16 units but 201 bytes in UTF-8. A cut counted
    // in bytes would damage the é, and a later cut would let a "b" into the log; either way the
    // expected message would not match.
    const QString head = QString(199, u'a') + QStringLiteral("\u00e9");
    const QString message = head + QString(300, u'b');
    const auto adapter = chartnotes::edit_message_adapter([](const PreviewEditEvent&) { QFAIL("no event"); });
    QTest::ignoreMessage(QtWarningMsg, (kLogPrefix + head).toUtf8().constData());
    adapter(message);
  }

  // With no handler the adapter must neither log nor call. A warning for the first text would fail
  // the test through init(), and calling an empty std::function for the second would throw.
  void emptyHandlerIgnoresEveryMessage() {
    const auto adapter = chartnotes::edit_message_adapter({});
    adapter(QStringLiteral("not an event"));
    adapter(QLatin1String(page_messages::kEditBegin));
  }
};

// The code under test needs no application object, so none is made.
QTEST_APPLESS_MAIN(EditMessagesTest)
#include "EditMessagesTest.moc"
