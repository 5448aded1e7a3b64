// Registration through the freedesktop files in the test's own XDG folders,
// checked with GIO's own reading of them, and the line edits of
// mimeapps.list that must leave everything else byte for byte.
#include "AppTest.h"

#include "app/fileassoc/FileAssoc.h"
#include "app/fileassoc/MimeAppsList.h"
#include "app/fileassoc/SupportedFileTypes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace kiv_app;

namespace {

// Each call asks QStandardPaths again, so the path follows XDG_CONFIG_HOME as it stands at that
// moment. init() deletes this folder and the data folder whole, so both must point into the test's
// own place.
QString config_dir() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }
QString data_dir() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }
QString list_path() { return config_dir() + "/mimeapps.list"; }
QString desktop_path() { return data_dir() + "/applications/kiv.desktop"; }

// A file that cannot be opened reads as empty bytes, the same as an empty file. Where absence
// itself matters, the tests ask QFile::exists() instead.
QByteArray read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folder first, because init() has removed it. A failed QVERIFY in here marks the
// test as failed but returns from this helper alone, so the caller goes on. The bytes are flushed
// when `file` goes out of scope, before other code reads them.
void write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Joins both output streams, so that an error printed by gio shows up in the failure message. A
// timeout or a failed start comes back as text too, which the QVERIFY2 calls then print.
QString gio(const QStringList& arguments) {
  QProcess process;
  process.start("gio", arguments);
  if (!process.waitForFinished(30000)) return "gio did not finish";
  return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

QStringList all_extensions() {
  QStringList extensions;
  for (const SupportedFileType& type : supported_file_types()) extensions << type.extension;
  return extensions;
}

// Mixes what an edit could disturb: one CRLF line among LF lines, spaces around "=", lists with
// and without a closing semicolon, and no final newline. text/csv also stands under the defaults,
// and text/x-log is removed for another application.
const QByteArray kForeignList =
    "# kept as the user wrote it\r\n"
    "[Default Applications]\n"
    "text/csv=calc.desktop\n"
    "\n"
    "[Added Associations]\n"
    "text/csv=calc.desktop;\n"
    "text/plain = pad.desktop\n"
    "image/png=viewer.desktop;\n"
    "\n"
    "[Removed Associations]\n"
    "text/x-log=pager.desktop;";

}  // namespace

// The mime_apps and exec_argument tests compare plain values in memory; the others go through the
// real files and start from empty folders.
class FileAssocTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test and each data row, so no registration carries over from one to the next.
  void init() {
    QDir(config_dir()).removeRecursively();
    QDir(data_dir()).removeRecursively();
  }

  // Each row follows one list through both edits: `before` plus the types gives `added`, and
  // taking the types out of that gives `removed`. The last column can differ from `before`, since
  // a group header made by the add stays.
  void mime_apps_edits_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QByteArray>("added");
    QTest::addColumn<QByteArray>("removed");
    QTest::newRow("no file") << QByteArray() << QStringList{"text/csv", "text/plain"}
                             << QByteArray("[Added Associations]\ntext/csv=kiv.desktop;\ntext/plain=kiv.desktop;\n")
                             << QByteArray("[Added Associations]\n");
    // The missing line end is supplied before the new header. The text/csv line under the defaults
    // does not count as an association, so the add still writes its own.
    QTest::newRow("group missing, no final newline")
        << QByteArray("[Default Applications]\ntext/csv=a.desktop") << QStringList{"text/csv"}
        << QByteArray("[Default Applications]\ntext/csv=a.desktop\n[Added Associations]\ntext/csv=kiv.desktop;\n")
        << QByteArray("[Default Applications]\ntext/csv=a.desktop\n[Added Associations]\n");
    const QByteArray lines("[Added Associations]\na/b=x.desktop;\nc/d=y.desktop\n");
    // The new entry keeps the line's own ending: "x.desktop;" becomes "x.desktop;kiv.desktop;",
    // while "y.desktop" becomes "y.desktop;kiv.desktop" with no closing semicolon. That is what
    // lets the removal give back the exact old bytes.
    QTest::newRow("closed and open lines")
        << lines << QStringList{"a/b", "c/d"}
        << QByteArray("[Added Associations]\na/b=x.desktop;kiv.desktop;\nc/d=y.desktop;kiv.desktop\n") << lines;
    // The e/f line goes after the last filled line of its group and ends in a bare \n, even among
    // CRLF lines. The kiv.desktop under Removed Associations neither counts as an association nor
    // gets cut by the removal.
    const QByteArray crlf("[Added Associations]\r\na/b=x.desktop;\r\n\r\n[Removed Associations]\r\ne/f=kiv.desktop;\r\n");
    QTest::newRow("new line before the blank lines of the next group")
        << crlf << QStringList{"e/f"}
        << QByteArray("[Added Associations]\r\na/b=x.desktop;\r\ne/f=kiv.desktop;\n\r\n"
                      "[Removed Associations]\r\ne/f=kiv.desktop;\r\n")
        << crlf;
    // Spaces around an entry are ignored when it is looked for, so the add changes nothing. The
    // removal takes the entry with its spaces and its semicolon, turning "= kiv.desktop
    // ;x.desktop;" into "=x.desktop;".
    QTest::newRow("already listed") << QByteArray("[Added Associations]\na/b= kiv.desktop ;x.desktop;\n")
                                    << QStringList{"a/b"}
                                    << QByteArray("[Added Associations]\na/b= kiv.desktop ;x.desktop;\n")
                                    << QByteArray("[Added Associations]\na/b=x.desktop;\n");
  }

  // Adding gives the expected bytes once, however often it is asked, and
  // removing cuts exactly what an add put there.
  void mime_apps_edits() {
    QFETCH(QByteArray, before);
    QFETCH(QStringList, types);
    QFETCH(QByteArray, added);
    QFETCH(QByteArray, removed);
    const QByteArray after = mime_apps::with_added(before, types, "kiv.desktop");
    QCOMPARE(after, added);
    for (const QString& type : types) QVERIFY(mime_apps::associated(after, type, "kiv.desktop"));
    // A second add over its own result must change nothing, or registering twice would list the
    // application twice.
    QCOMPARE(mime_apps::with_added(after, types, "kiv.desktop"), after);
    QCOMPARE(mime_apps::without(after, types, "kiv.desktop"), removed);
    for (const QString& type : types) QVERIFY(!mime_apps::associated(removed, type, "kiv.desktop"));
  }

  // Goes once round: a user's list, all types registered, the files checked by content and through
  // gio, all types unregistered, and the first bytes back.
  void registers_through_the_desktop_files() {
    write(list_path(), kForeignList);
    QString error;
    QVERIFY2(file_assoc::register_types(all_extensions(), &error), qPrintable(error));
    for (const QString& extension : all_extensions()) QVERIFY2(file_assoc::is_registered(extension), qPrintable(extension));

    const QByteArray entry = read(desktop_path());
    QVERIFY(entry.startsWith("[Desktop Entry]\nType=Application\nName=Kiv\nExec=\""));
    // Looks for the path unescaped, so it holds while the test program's own path has none of the
    // characters that desktop_exec_argument() changes, such as $ or %.
    QVERIFY(entry.contains(QCoreApplication::applicationFilePath().toUtf8() + "\" %F\n"));
    // Seven types stand for eight extensions, because md and markdown share text/markdown.
    QVERIFY(entry.contains("MimeType=text/plain;text/markdown;text/csv;text/tab-separated-values;text/x-log;"
                           "application/rtf;application/x-kivproject;\n"));
    const QByteArray list = read(list_path());
    QVERIFY(list.contains("text/csv=calc.desktop;kiv.desktop;\n"));
    QVERIFY(list.contains("text/plain = pad.desktop;kiv.desktop\n"));
    // The default handler stays as the user chose it: registering adds Kiv to the choices without
    // putting it first.
    QVERIFY(list.contains("[Default Applications]\ntext/csv=calc.desktop\n"));

    // GIO, which desktops use to pick handlers, reads the files as meant.
    const QString csv_handlers = gio({"mime", "text/csv"});
    // Cuts away what comes before the heading, so a mention of kiv.desktop on the default
    // application line would not be enough.
    QVERIFY2(csv_handlers.section("Registered applications:", 1).contains("kiv.desktop"), qPrintable(csv_handlers));
    QTemporaryDir folder;
    // The same file is asked about before and after unregistering. Its content, "{}", says nothing
    // of Kiv, so the type has to come from the registered file name pattern.
    const QString project = folder.filePath("work.kivproject");
    write(project, "{}\n");
    QVERIFY2(gio({"info", "-a", "standard::content-type", project}).contains("application/x-kivproject"),
             qPrintable(gio({"info", "-a", "standard::content-type", project})));

    QVERIFY2(file_assoc::unregister_types(all_extensions(), &error), qPrintable(error));
    for (const QString& extension : all_extensions()) QVERIFY(!file_assoc::is_registered(extension));
    // Full equality is possible because the list had an Added Associations group from the start;
    // otherwise an empty header would remain.
    QCOMPARE(read(list_path()), kForeignList);
    QVERIFY(!QFile::exists(desktop_path()));
    QVERIFY(!QFile::exists(data_dir() + "/mime/packages/kiv-project.xml"));
    QVERIFY(!gio({"info", "-a", "standard::content-type", project}).contains("application/x-kivproject"));
  }

  // Extensions of one type go together; removing the last type takes the
  // desktop entry with it, removing some keeps the rest.
  void removes_only_the_given_types() {
    QString error;
    QVERIFY(file_assoc::register_types({"txt", "md", "csv"}, &error));
    // Only md was asked for, but both extensions stand for text/markdown. For the same reason,
    // removing markdown below takes md away as well.
    QVERIFY(file_assoc::is_registered("markdown"));
    QVERIFY(!file_assoc::is_registered("tsv"));
    QVERIFY(file_assoc::unregister_types({"markdown"}, &error));
    QVERIFY(!file_assoc::is_registered("md"));
    QVERIFY(file_assoc::is_registered("txt"));
    QVERIFY(read(desktop_path()).contains("MimeType=text/plain;text/csv;\n"));
    // The package describes the project type alone, so registering text types does not create it.
    QVERIFY(!QFile::exists(data_dir() + "/mime/packages/kiv-project.xml"));

    // One unknown extension makes the whole call fail, even beside a known one, and the message
    // names it with its dot.
    QVERIFY(!file_assoc::register_types({"txt", "exe"}, &error));
    QCOMPARE(error, QString("Unknown file type .exe."));
    QVERIFY(!file_assoc::is_packaged());
  }

  // A desktop entry that is only half there (the association went) is not
  // reported as registered.
  void needs_both_the_entry_and_the_association() {
    QString error;
    QVERIFY(file_assoc::register_types({"log"}, &error));
    // Puts a bare group header over the list while the desktop entry stays, which leaves just one
    // of the two halves.
    write(list_path(), "[Added Associations]\n");
    QVERIFY(!file_assoc::is_registered("log"));
  }

  void write_failure_leaves_nothing_behind() {
    // Kept so that the variable can be put back before the first check on the result. A failing
    // QVERIFY returns at once and would leave later tests with the blocked folder.
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    // Under a regular file nothing can be made, even for root.
    const QString blocker = QDir::temp().filePath("kiv-fileassoc-blocker-" + QString::number(QCoreApplication::applicationPid()));
    write(blocker, "x");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker + "/config"));
    QString error;
    const bool registered = file_assoc::register_types({"txt"}, &error);
    qputenv("XDG_CONFIG_HOME", config);
    QFile::remove(blocker);
    QVERIFY(!registered);
    QCOMPARE(error, QString("Could not write %1/config/mimeapps.list.").arg(blocker));
    // The data folder could be written all along, so this shows that a failed list write leaves no
    // desktop entry without its association.
    QVERIFY(!QFile::exists(desktop_path()));
  }

  void exec_argument_quotes_and_escapes_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("argument");
    QTest::newRow("plain") << "/opt/kiv/bin/kiv" << "\"/opt/kiv/bin/kiv\"";
    QTest::newRow("space") << "/home/a b/kiv" << "\"/home/a b/kiv\"";
    // Two layers of escaping: the quoted argument puts a backslash before $, ` and ", and the
    // desktop file's string value then doubles that backslash. The entry therefore holds \\$ for a
    // single $.
    QTest::newRow("shell characters") << "/x/$HOME`id`\"q\"" << "\"/x/\\\\$HOME\\\\`id\\\\`\\\\\"q\\\\\"\"";
    // A backslash passes through both layers and becomes four. A percent sign is doubled because a
    // single one starts a field code such as %F.
    QTest::newRow("backslash and percent") << "/x\\y/100%" << "\"/x\\\\\\\\y/100%%\"";
  }

  void exec_argument_quotes_and_escapes() {
    QFETCH(QString, program);
    QFETCH(QString, argument);
    QCOMPARE(file_assoc::desktop_exec_argument(program), argument);
  }
};

KIV_APP_TEST_MAIN(FileAssocTest)
#include "FileAssocTest.moc"
