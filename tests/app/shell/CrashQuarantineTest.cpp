// The program kiv killed while it opens a file, and started again: the file
// it died on is quarantined and leaves the session record; one killed well
// after the file showed is not blamed on it.
#include "AppTest.h"

#include "tests/app/session/SessionTestSupport.h"
#include "app/session/OpenJournal.h"
#include "app/session/SessionRecord.h"

#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

using session_test::pending_on_disk;
using session_test::quarantine_on_disk;
using session_test::session_paths_on_disk;
namespace session = kiv_app::session;

namespace {

using kiv_app_test::kProgramTimeoutMs;

// One run of kiv, offscreen like the tests, in the tests' home; its output
// is collected as it comes.
class Run {
 public:
  explicit Run(const QStringList& arguments) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral(KIV_PROGRAM), arguments);
  }
  ~Run() { kill(); }

  bool started() { return process_.waitForStarted(kProgramTimeoutMs); }
  const QString& output() {
    output_ += QString::fromUtf8(process_.readAll());
    return output_;
  }
  // SIGKILL: nothing of the program runs any more.
  bool kill() {
    if (process_.state() == QProcess::NotRunning) return true;
    process_.kill();
    return process_.waitForFinished(kProgramTimeoutMs);
  }

 private:
  QProcess process_;
  QString output_;
};

}  // namespace

class CrashQuarantineTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  QString file;
  QString other;

  static bool write(const QString& path) {
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write("text\n") == 5;
  }

 private slots:
  void init() {
    // What the previous case's runs wrote is not in this process's view of
    // the settings, so clearing through it could leave some behind.
    QFile::remove(QSettings().fileName());
    dir = std::make_unique<QTemporaryDir>();
    file = dir->filePath("FILE.txt");
    other = dir->filePath("OTHER.txt");
    QVERIFY(write(file) && write(other));
    session::SessionState state;
    for (const QString& path : {file, other}) {
      session::TabRecord tab;
      tab.path = path;
      state.tabs.append(tab);
    }
    state.activeIndex = 0;
    QVERIFY(session::save(state));
  }

  void aKillWhileTheFileOpensQuarantinesIt() {
    {
      Run opening({file});
      QVERIFY(opening.started());
      QTRY_COMPARE_WITH_TIMEOUT(pending_on_disk(), file, kProgramTimeoutMs);
      QVERIFY(opening.kill());
    }

    Run next({});
    QVERIFY(next.started());
    QTRY_VERIFY_WITH_TIMEOUT(next.output().contains("Previous run did not exit cleanly"), kProgramTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(quarantine_on_disk().size(), 1, kProgramTimeoutMs);
    const QJsonObject entry = quarantine_on_disk().first().toObject();
    QCOMPARE(entry.value("path").toString(), file);
    QCOMPARE(entry.value("strikes").toInt(), 1);
    // The marker left by the crash is gone; the restore of OTHER may name
    // OTHER now.
    QVERIFY(pending_on_disk() != file);
    QCOMPARE(session_paths_on_disk(), QStringList{other});
  }

  void aKillWellAfterTheFileShowedBlamesNothing() {
    // Without a recorded session the first start opens FILE and nothing
    // else, so its marker clears once and for good.
    QVERIFY(session::save(session::SessionState{}));
    {
      Run shown({file});
      QVERIFY(shown.started());
      QTRY_COMPARE_WITH_TIMEOUT(pending_on_disk(), file, kProgramTimeoutMs);
      QTRY_VERIFY_WITH_TIMEOUT(pending_on_disk().isEmpty(), kProgramTimeoutMs);
      QVERIFY(shown.kill());
    }

    // The next start sets a marker only for its own opens, which come after
    // the quarantine step; its session restore brings FILE back beside OTHER.
    Run next({other});
    QVERIFY(next.started());
    QTRY_VERIFY_WITH_TIMEOUT(!pending_on_disk().isEmpty(), kProgramTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(next.output().contains("Previous run did not exit cleanly"), kProgramTimeoutMs);
    QVERIFY(quarantine_on_disk().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(session_paths_on_disk(), (QStringList{file, other}), kProgramTimeoutMs);
  }
};

KIV_APP_TEST_MAIN(CrashQuarantineTest)
#include "CrashQuarantineTest.moc"
