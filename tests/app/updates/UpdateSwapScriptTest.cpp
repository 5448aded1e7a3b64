/*
 * Tests the escaping function from a table of strings, then the whole generated swap script by
 * running it under /bin/sh. The second test writes a title and message into a script, checks its
 * syntax, and runs it with a staged bundle that is not there. The swap fails, so the script rolls
 * back and shows its alert, which a recorder installed through the process environment writes to a
 * file. Comparing that file, the log and a snapshot of the old bundle shows both that the text
 * came through unchanged and that the failure left nothing behind.
 */
#include "AppTest.h"

#include "UpdateFixtures.h"
#include "app/updates/UpdateSwapScript.h"

#include <QTemporaryDir>

using namespace kiv_app::updates;
using namespace update_fixtures;
using namespace Qt::StringLiterals;

namespace {

// A pid no process has: pids stay below the system's maximum.
QString pid_of_nobody() {
  // The file ends in a line break, which trimmed() drops so that the argument is a bare number.
  return QString::fromLatin1(read_file(QStringLiteral("/proc/sys/kernel/pid_max")).trimmed());
}

}  // namespace

class UpdateSwapScriptTest : public QObject {
  Q_OBJECT

 private slots:
  void escapesForAQuotedLiteralInAShellWord_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << u"Update not installed"_s << u"Update not installed"_s;
    // CR and LF are replaced one by one, so "\r\n" gives two spaces.
    QTest::newRow("line breaks") << u"a\r\nb\nc"_s << u"a  b c"_s;
    QTest::newRow("backslash") << u"a\\b"_s << u"a\\\\b"_s;
    QTest::newRow("double quote") << u"say \"hi\""_s << u"say \\\"hi\\\""_s;
    // A single-quoted shell word cannot hold a quote, so the word is closed, an escaped quote
    // added and the word opened again: it's becomes it'\''s.
    QTest::newRow("single quote") << u"it's"_s << u"it'\\''s"_s;
    // Two characters become four. Escaping the quote before the backslash would double the
    // backslash just added, and this row would fail.
    QTest::newRow("backslash before quote") << u"\\\""_s << u"\\\\\\\""_s;
  }
  void escapesForAQuotedLiteralInAShellWord() {
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(escape_for_osascript_in_shell(text), escaped);
  }

  // Each title and message is checked by the shell, then shown by a failed
  // swap: the alert must get the text as given (line breaks as spaces) and
  // nothing in it may run.
  void alertShowsAnyTextAsGiven_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("plain") << u"Update not installed"_s << u"Open Help → Check for Updates."_s;
    QTest::newRow("double quotes") << u"The \"new\" one"_s << u"\"quoted\""_s;
    // The title ends in a backslash, which would take the closing quote with it if it were not
    // doubled. The message's \n is two characters and must not turn into a line break.
    QTest::newRow("backslashes") << u"C:\\new\\"_s << u"\\\\server\\n"_s;
    // The leading quote would end a single-quoted word, and touch would then run as a command.
    QTest::newRow("single quotes") << u"it's"_s << u"'; touch pwned; '"_s;
    QTest::newRow("line breaks") << u"one\ntwo"_s << u"three\r\nfour"_s;
    QTest::newRow("shell words") << u"$(touch pwned) `touch pwned`"_s << u"$HOME ${x} -n"_s;
    QTest::newRow("leading dash") << u"-u critical"_s << u"--help"_s;
  }
  void alertShowsAnyTextAsGiven() {
    QFETCH(QString, title);
    QFETCH(QString, message);
    QTemporaryDir work;
    const QString script = work.filePath(u"install-update.sh"_s);
    QVERIFY(write_file(script, swap_script_text(title, message).toUtf8(), 0700));
    QByteArray output;
    // With -n the shell parses the script without running it, so a quoting mistake shows up here
    // as a syntax error.
    QCOMPARE(run(u"/bin/sh"_s, {u"-n"_s, script}, {}, &output), 0);
    QVERIFY2(output.isEmpty(), output.constData());

    // A swap whose staged bundle is missing: the old bundle comes back and
    // the alert is shown.
    const QString record = work.filePath(u"alert.txt"_s);
    const QString target = make_bundle(work.path(), u"Kiv"_s, u"linux-x64"_s);
    const QMap<QString, QString> before = snapshot(target);
    const QString staging = work.filePath(u".Kiv-update-0000"_s);
    // The staging folder exists but gets no Kiv inside, so moving the new bundle into place must
    // fail.
    QVERIFY(QDir().mkpath(staging));
    const QString log = work.filePath(u"update-install.log"_s);

    QProcess shell;
    shell.setProcessEnvironment(recording_alerts(work.filePath(u"tools"_s), record));
    shell.setWorkingDirectory(work.path());
    // The script takes the pid to wait for, the staged bundle, the target and the log. With a pid
    // that no process has, there is no program to wait for.
    shell.start(u"/bin/sh"_s, {script, pid_of_nobody(), staging + u"/Kiv"_s, target, log});
    QVERIFY(shell.waitForFinished(20'000));
    QCOMPARE(shell.exitCode(), 1);

    const QByteArray logged = read_file(log);
    QVERIFY2(logged.contains("ERROR: cannot move " + QFile::encodeName(staging) +
                             "/Kiv into place - rolled back"),
             logged.constData());
    QCOMPARE(snapshot(target), before);
    QVERIFY(!QFileInfo::exists(staging));
    // The shell runs in the work folder, so a touch from the title or message would leave its file
    // here.
    QVERIFY(!QFileInfo::exists(work.filePath(u"pwned"_s)));
    QString shown_title = title, shown_message = message;
    for (QString* text : {&shown_title, &shown_message}) {
      text->replace(u'\r', u' ');
      text->replace(u'\n', u' ');
    }
    // The record has "--" before the title, which keeps a text such as "-u critical" from being
    // read as an option.
    QCOMPARE(QString::fromUtf8(read_file(record)),
             u"--\n"_s + shown_title + u'\n' + shown_message + u'\n');
  }
};

KIV_APP_TEST_MAIN(UpdateSwapScriptTest)
#include "UpdateSwapScriptTest.moc"
