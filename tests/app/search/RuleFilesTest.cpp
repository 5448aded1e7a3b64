// The rule-file readers: the size limit, the byte-order mark, the error
// records and the written order of named sets.
#include "AppTest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include "../projects/ProjectTestFiles.h"
#include "SearchRulesTestSupport.h"
#include "app/search/RuleFiles.h"

using namespace kiv_app;
using file_sets::UserSet;
using search_rules_test::parser_text;
using project_test::write_bytes;

namespace {

// Serves as both the group and the user id of the child in reportsAnUnreadableFile. It must not be
// root's id, since root ignores permission bits.
constexpr uid_t kNobody = 65534;

// Passed beside the path. Errors are expected to carry this label and not the path, so one
// expected record fits every temporary file.
const QString kLabel = QStringLiteral("rules.json");

}  // namespace

// Most cases write bytes to a fresh path, call one reader and compare the whole returned record,
// while the last two groups hand JSON to sets_of and patterns_of without a file. A slot ending in
// _data fills the table for the slot of the same name, so each QFETCH must match a column in name
// and type.
class RuleFilesTest : public QObject {
  Q_OBJECT

  QTemporaryDir temp_;
  // Never reset: all cases and data rows share one object and one directory, so a repeated number
  // would let the "missing" row find an earlier row's file.
  int case_count_ = 0;

  // A fresh file path for each case.
  QString next_path() { return temp_.filePath(QString::number(++case_count_)); }

 private slots:
  void readsWithinTheLimit_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");  // empty: no error
    // 1048576 is 1024 * 1024, the largest size still accepted.
    const QByteArray full(1048576, 'x');
    QTest::newRow("exactly the limit") << full << true << full << QString();
    // An oversized file yields no bytes at all, not its first megabyte.
    QTest::newRow("one byte over") << full + 'x' << true << QByteArray() << "The file is larger than 1 MB";
    // The limit counts the mark: 3 + 1048573 = 1048576 bytes on disk, of which 1048573 are
    // returned.
    QTest::newRow("the limit after a mark") << "\xEF\xBB\xBF" + full.first(1048573) << true
                                            << full.first(1048573) << QString();
    QTest::newRow("byte-order mark dropped") << QByteArray("\xEF\xBB\xBF{}") << true << QByteArray("{}")
                                             << QString();
    QTest::newRow("a mark only at the start") << QByteArray("a\xEF\xBB\xBF") << true
                                              << QByteArray("a\xEF\xBB\xBF") << QString();
    // A missing file is not an error: exists is false, and both bytes and error stay empty.
    QTest::newRow("missing") << QByteArray() << false << QByteArray() << QString();
  }
  void readsWithinTheLimit() {
    QFETCH(QByteArray, content);
    QFETCH(bool, create);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString path = next_path();
    if (create) QVERIFY(write_bytes(path, content));
    const rule_files::Read read = rule_files::read_file(path, kLabel);
    QCOMPARE(read.exists, create);
    QCOMPARE(read.bytes, bytes);
    if (message.isEmpty()) {
      QVERIFY(!read.error);
    } else {
      QVERIFY(read.error);
      QCOMPARE(*read.error, (RuleFileError{kLabel, 0, message}));
    }
  }

  void reportsAFolderInPlaceOfTheFile() {
    const QString path = next_path();
    QVERIFY(QDir().mkpath(path));
    const rule_files::Read read = rule_files::read_file(path, kLabel);
    QVERIFY(read.exists);
    QVERIFY(read.error);
    QCOMPARE(read.error->line, 0);
    // The wording is left open here; only an empty message would fail.
    QVERIFY(!read.error->message.isEmpty());
  }

  // Root reads every file, so the read runs in a child that gives up root.
  void reportsAnUnreadableFile() {
    QTemporaryDir open_dir;
    // QTemporaryDir admits only its owner. Without these bits for others, the child could not even
    // reach the file, and the case would test the folder instead.
    QVERIFY(QFile::setPermissions(open_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadOther | QFile::ExeOther));
    const QString path = open_dir.filePath("locked");
    QVERIFY(write_bytes(path, "{}"));
    QVERIFY(QFile::setPermissions(path, {}));
    // The child must leave through _exit on every path. Returning would run the remaining tests
    // twice and let its destructors delete folders that the parent still uses.
    const pid_t child = ::fork();
    if (child == 0) {
      // The group goes first, because after setuid the process may no longer change it. Exit code
      // 100 tells a failed switch from a wrong read, which gives 1. Without root the switch is
      // skipped, as the empty permissions already stop the owner.
      if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(100);
      const rule_files::Read read = rule_files::read_file(path, kLabel);
      // A failed QCOMPARE in the child would be recorded only in its own copy of the test state,
      // so the verdict travels as the exit code.
      const bool right = read.exists && read.bytes.isEmpty() && read.error &&
                         *read.error == RuleFileError{kLabel, 0, QStringLiteral("Permission denied")};
      ::_exit(right ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only after a normal exit; a child killed by a signal fails here.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
  }

  void readsOneJsonObject_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("line");  // -1: no error
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("keys");
    // The colon after "b" is missing, on the third line of the text.
    const QByteArray broken = "{\n  \"a\": [],\n  \"b\" []\n}\n";
    QTest::newRow("syntax error on line 3") << broken << 3 << parser_text(broken) << QStringList();
    QTest::newRow("top-level array") << QByteArray("[\"*.h\"]") << 1 << "The file does not hold a JSON object"
                                     << QStringList();
    // JSON itself does not allow blank text, yet it reads as an empty object without an error.
    QTest::newRow("blank") << QByteArray(" \n\t\r\n") << -1 << QString() << QStringList();
    QTest::newRow("object after a mark") << QByteArray("\xEF\xBB\xBF{\"a\": []}") << -1 << QString()
                                         << QStringList{"a"};
  }
  void readsOneJsonObject() {
    QFETCH(QByteArray, content);
    QFETCH(int, line);
    QFETCH(QString, message);
    QFETCH(QStringList, keys);
    const QString path = next_path();
    QVERIFY(write_bytes(path, content));
    const rule_files::JsonRead read = rule_files::read_json_object(path, kLabel);
    QVERIFY(read.exists);
    QCOMPARE(read.object.keys(), keys);
    if (line < 0) {
      QVERIFY(!read.error);
      // A good read hands back the text with the object, because sets_of needs both. A failed one
      // leaves the bytes empty.
      QVERIFY(!read.bytes.isEmpty());
    } else {
      QVERIFY(read.error);
      QCOMPARE(*read.error, (RuleFileError{kLabel, line, message}));
      QVERIFY(read.bytes.isEmpty());
    }
  }

  void readsSetsInWrittenOrder_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QList<UserSet>>("sets");
    // QJsonObject sorts its keys and would give alpha, mid, zeta. The expected zeta, alpha, mid
    // can only come from the text.
    QTest::newRow("written order")
        << QByteArray(R"({"zeta": ["*.z"], "alpha": ["*.a"], "mid": []})") << QString()
        << QList<UserSet>{{"zeta", {"*.z"}}, {"alpha", {"*.a"}}, {"mid", {}}};
    QTest::newRow("escapes in names and patterns")
        << QByteArray(R"({"a\"b": ["x\"y", "\\"], "c\\d\u0041": ["*.c"], "after": ["*.f"]})") << QString()
        << QList<UserSet>{{"a\"b", {"x\"y", "\\"}}, {"c\\dA", {"*.c"}}, {"after", {"*.f"}}};
    // A value that is no array still gives a set, but without patterns; an object inside an array
    // is skipped and "*.t" beside it is kept.
    QTest::newRow("a nested object adds no names")
        << QByteArray(R"({"one": {"inner": ["*.x"]}, "two": [{"deep": 1}, "*.t"]})") << QString()
        << QList<UserSet>{{"one", {}}, {"two", {"*.t"}}};
    QTest::newRow("blank name skipped, padded one trimmed")
        << QByteArray(R"({"  ": ["*.x"], " pad ": [" *.p "]})") << QString() << QList<UserSet>{{"pad", {"*.p"}}};
    QTest::newRow("under the key, before another member")
        << QByteArray(R"({"fileSets": {"l2": ["*.2"], "l1": []}, "only": {"sets": ["x"], "y": []}})")
        << "fileSets" << QList<UserSet>{{"l2", {"*.2"}}, {"l1", {}}};
    QTest::newRow("under the key, after another member")
        << QByteArray(R"({"only": {"sets": ["x"], "y": []}, "exclude": ["q"], "fileSets": {"l2": [], "l1": []}})")
        << "fileSets" << QList<UserSet>{{"l2", {}}, {"l1", {}}};
    // QJsonObject keeps the last of two equal keys, so the names must be taken from that same
    // occurrence in the text.
    QTest::newRow("the last occurrence of the key")
        << QByteArray(R"({"fileSets": {"first": []}, "fileSets": {"second": ["*.s"]}})") << "fileSets"
        << QList<UserSet>{{"second", {"*.s"}}};
    QTest::newRow("no such key") << QByteArray(R"({"only": {"sets": []}})") << "fileSets" << QList<UserSet>{};
  }
  void readsSetsInWrittenOrder() {
    QFETCH(QByteArray, text);
    QFETCH(QString, key);
    QFETCH(QList<UserSet>, sets);
    QJsonParseError error;
    const QJsonObject top = QJsonDocument::fromJson(text, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // An empty key means that the sets are the members of the top-level object itself.
    const QJsonObject object = key.isEmpty() ? top : top.value(key).toObject();
    QCOMPARE(rule_files::sets_of(text, object, key), sets);
  }

  void keepsTrimmedStringPatterns() {
    // The blank, the number and the null are dropped, while the duplicate "*.h" stays.
    QCOMPARE(rule_files::patterns_of(QJsonArray{"*.h", " ", 3, "*.h", QJsonValue::Null}),
             QStringList({"*.h", "*.h"}));
    // A lone string is not taken as a list of one.
    QCOMPARE(rule_files::patterns_of(QJsonValue("*.h")), QStringList());
  }
};

KIV_APP_TEST_MAIN(RuleFilesTest)
#include "RuleFilesTest.moc"
