// The program's start killed with SIGKILL and started again, through
// session_start_helper (the program's own start, driven through its
// standard input): unsaved edits of a file, of an untitled tab and of an RTF
// file in a rich-text tab come back as they were, in the same recovery
// files, and a file whose open the kill interrupted stays closed.
#include "AppTest.h"

#include "tests/app/editor/EditorTabTestSupport.h"
#include "tests/app/session/SessionTestSupport.h"
#include "app/session/RecoveryStore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using session_test::pending_on_disk;
using session_test::quarantine_on_disk;
using session_test::session_paths_on_disk;
namespace recovery_store = kiv_app::recovery_store;

namespace {

using kiv_app_test::kProgramTimeoutMs;

// One start of the helper with `paths`; it reads what the helper prints as
// it comes.
class Start {
 public:
  explicit Start(const QStringList& paths, const QString& program = QStringLiteral(KIV_SESSION_START_HELPER)) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, paths);
  }
  ~Start() { kill(); }

  // The tab strip the helper printed when its restore finished; empty
  // (with a warning) when "restored" did not come.
  QList<QJsonObject> restored() {
    QList<QJsonObject> tabs;
    return read_until("restored", &tabs) ? tabs : QList<QJsonObject>();
  }
  // Sends one instruction; false when its "done" did not come.
  bool tell(const QByteArray& instruction) {
    process_.write(instruction + '\n');
    return read_until("done");
  }
  QList<QJsonObject> tabs() {
    QList<QJsonObject> tabs;
    process_.write("list\n");
    return read_until("done", &tabs) ? tabs : QList<QJsonObject>();
  }
  // SIGKILL: nothing of the program runs any more. True once it is gone.
  bool kill() {
    if (process_.state() == QProcess::NotRunning) return true;
    process_.kill();
    return process_.waitForFinished(kProgramTimeoutMs) && process_.exitStatus() == QProcess::CrashExit;
  }

 private:
  // Reads lines up to `last`, collecting the "tab" lines into `tabs`; false
  // (with a warning) when it did not come in time.
  bool read_until(const QByteArray& last, QList<QJsonObject>* tabs = nullptr) {
    const QDeadlineTimer deadline(kProgramTimeoutMs);
    for (;;) {
      while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
          qWarning("no \"%s\" from the helper", last.constData());
          return false;
        }
      }
      const QByteArray line = process_.readLine().trimmed();
      if (line.startsWith("tab ") && tabs != nullptr) *tabs << QJsonDocument::fromJson(line.mid(4)).object();
      if (line.startsWith("unanswered")) qWarning("helper: %s", line.constData());
      if (line == last) return true;
    }
  }

  QProcess process_;
};

QStringList record_files() {
  return QDir(recovery_store::app_dir()).entryList({QLatin1String("*") + recovery_store::kSuffix}, QDir::Files, QDir::Name);
}

QJsonObject tab(const QString& label, const QString& path, bool dirty, const QString& text, bool current) {
  return {{"label", label}, {"path", path}, {"dirty", dirty}, {"text", text}, {"current", current}};
}

// The tab without the fields a test cannot know beforehand.
QJsonObject known_part(QJsonObject tab) {
  tab.remove("title");
  tab.remove("recovery");
  return tab;
}

QList<QJsonObject> by_recovery_id(QList<QJsonObject> tabs) {
  std::sort(tabs.begin(), tabs.end(), [](const QJsonObject& left, const QJsonObject& right) {
    return left["recovery"].toString() < right["recovery"].toString();
  });
  return tabs;
}

}  // namespace

class SessionKillTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  QString file;
  QString other;

 private slots:
  void init() {
    // What an earlier case's starts wrote is not in this process's view of
    // the settings, so clearing through it could leave some behind.
    QFile::remove(QSettings().fileName());
    QDir(recovery_store::app_dir()).removeRecursively();
    dir = std::make_unique<QTemporaryDir>();
    file = editor_tab_test::write_file(*dir, QStringLiteral("FILE.txt"), "on disk\n");
    other = editor_tab_test::write_file(*dir, QStringLiteral("OTHER.txt"), "on disk\n");
    QVERIFY(!file.isEmpty() && !other.isEmpty());
  }

  void killedEditsComeBackDirtyInTheirOwnRecoveryFiles() {
    QList<QJsonObject> before;
    {
      Start first({file});
      QCOMPARE(first.restored().size(), 1);
      QVERIFY(first.tell("type edited "));
      QVERIFY(first.tell("new"));
      QVERIFY(first.tell("type untitled\\ntext"));
      QTRY_COMPARE_WITH_TIMEOUT(record_files().size(), 2, kProgramTimeoutMs);
      // A kill while the open marker still names FILE would quarantine it.
      QTRY_VERIFY_WITH_TIMEOUT(pending_on_disk().isEmpty(), kProgramTimeoutMs);
      before = first.tabs();
      QVERIFY(first.kill());
    }
    QCOMPARE(before.size(), 2);
    QCOMPARE(known_part(before[0]), tab("FILE.txt*", file, true, "edited on disk\n", false));
    QCOMPARE(known_part(before[1]), tab("[Untitled]*", QString(), true, "untitled\ntext", true));
    QStringList files{before[0]["recovery"].toString() + recovery_store::kSuffix,
                      before[1]["recovery"].toString() + recovery_store::kSuffix};
    files.sort();
    QCOMPARE(record_files(), files);

    Start second({});
    // The restore opens the planned active tab first, so the strip may come
    // back in another order: the tabs are compared by their recovery ids.
    QCOMPARE(by_recovery_id(second.restored()), by_recovery_id(before));
    QCOMPARE(record_files(), files);
  }

  void killedEditsOfARichTabComeBackDirty() {
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n{\\pard A letter on disk.\\par}\n}\n";
    const QString letter = editor_tab_test::write_file(*dir, QStringLiteral("LETTER.rtf"), rtf);
    const QString helper = QStringLiteral(KIV_RICH_SESSION_START_HELPER);
    QList<QJsonObject> before;
    {
      Start first({letter}, helper);
      QCOMPARE(first.restored().size(), 1);
      QVERIFY(first.tell("type Edited "));
      QTRY_COMPARE_WITH_TIMEOUT(record_files().size(), 1, kProgramTimeoutMs);
      QTRY_VERIFY_WITH_TIMEOUT(pending_on_disk().isEmpty(), kProgramTimeoutMs);
      before = first.tabs();
      QVERIFY(first.kill());
    }
    QCOMPARE(before.size(), 1);
    QCOMPARE(known_part(before[0]), tab("LETTER.rtf*", letter, true, "Edited A letter on disk.", true));
    const QStringList files = record_files();

    Start second({}, helper);
    QCOMPARE(second.restored(), before);
    QCOMPARE(record_files(), files);
  }

  void aFileKilledWhileItOpensIsQuarantinedAndNotRestored() {
    {
      Start first({file});
      QCOMPARE(first.restored().size(), 1);
      QVERIFY(first.tell("open " + other.toUtf8()));
      QTRY_COMPARE_WITH_TIMEOUT(session_paths_on_disk(), QStringList({file, other}), kProgramTimeoutMs);
      QCOMPARE(pending_on_disk(), other);
      QVERIFY(first.kill());
    }

    Start second({});
    const QList<QJsonObject> after = second.restored();
    QCOMPARE(after.size(), 1);
    QCOMPARE(known_part(after[0]), tab("FILE.txt", file, false, "on disk\n", true));
    QCOMPARE(quarantine_on_disk().size(), 1);
    QCOMPARE(quarantine_on_disk().first().toObject().value("path").toString(), other);
    QCOMPARE(session_paths_on_disk(), QStringList{file});
  }
};

KIV_APP_TEST_MAIN(SessionKillTest)
#include "SessionKillTest.moc"
