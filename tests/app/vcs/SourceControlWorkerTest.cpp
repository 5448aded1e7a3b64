// The refresh worker's half of the Source Control panel: the provider's
// change list turned into ChangeItem values, and one answer per request
// from the scripted provider, whatever the provider's calls return.
#include "AppTest.h"

#include <QSignalSpy>

#include "app/vcs/SourceControlWorker.h"
#include "editor/plugins/PluginManager.h"
#include "tests/app/editor/fixtures/VcsScriptHandle.h"

namespace kiv_app {

namespace {

// The requests name the folder /repo/sub, which differs from this root, so a test can tell which
// of the two reached the provider.
const QString kRoot = QStringLiteral("/repo");

}  // namespace

class SourceControlWorkerTest : public QObject {
  Q_OBJECT

  editor::PluginManager manager_;
  // Must stay below manager_: members are initialised in order, and this one is made from what the
  // manager loads.
  VcsScriptHandle scripted_{manager_.load_one(KIV_TEST_VCS_SCRIPT_PLUGIN)};

  // The worker takes the provider's record as an integer, with 0 for no provider.
  quintptr provider() const { return reinterpret_cast<quintptr>(scripted_.record); }

  // One refresh on this thread; its answer's arguments.
  QList<QVariant> refresh_once(quintptr info, quint64 epoch = 7) {
    // The worker is not moved to a thread, so refresh() runs as a plain call and the spy holds the
    // answer when it returns.
    SourceControlWorker worker;
    QSignalSpy answers(&worker, &SourceControlWorker::refreshed);
    worker.refresh(info, QStringLiteral("/repo/sub"), kRoot, epoch);
    // No answer and more than one both give an empty list, so a caller's check for four arguments
    // also proves that there was exactly one answer.
    if (answers.count() != 1) return {};
    return answers.takeFirst();
  }

 private slots:
  void initTestCase() { QVERIFY(scripted_.loaded()); }
  // Runs before each test and each data row, so the call and free counts of one case do not carry
  // over into the next.
  void init() { scripted_.reset(); }

  void theListIsCopiedWithoutLockFilesAndSplitAtTheLastSlash_data() {
    QTest::addColumn<QByteArray>("path");  // "<null>" for a null path
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QString>("folder");
    QTest::newRow("a lock file at the top") << QByteArray("a.txt.editor.lock") << false << QString() << QString();
    QTest::newRow("a lock file in a folder") << QByteArray("x/y.c.editor.lock") << false << QString() << QString();
    // The lock suffix is matched with its case, so this file stays in the list.
    QTest::newRow("another case is not a lock file")
        << QByteArray("x.editor.LOCK") << true << QStringLiteral("x.editor.LOCK") << QString();
    QTest::newRow("no folder") << QByteArray("a.txt") << true << QStringLiteral("a.txt") << QString();
    QTest::newRow("two folder levels") << QByteArray("x/y/z.c") << true << QStringLiteral("z.c") << QStringLiteral("x/y");
    // The bytes are UTF-8: the path is split at the slash and both parts come out decoded.
    QTest::newRow("UTF-8") << QByteArray("d\xc3\xa9j\xc3\xa0/\xc3\xa4.md") << true << QStringLiteral("ä.md")
                           << QStringLiteral("déjà");
    // The marker is needed because constData() of a null QByteArray still points to an empty
    // string and so cannot stand for a null pointer.
    QTest::newRow("a null path") << QByteArray("<null>") << true << QString() << QString();
  }
  void theListIsCopiedWithoutLockFilesAndSplitAtTheLastSlash() {
    QFETCH(QByteArray, path);
    QFETCH(bool, kept);
    QFETCH(QString, file_name);
    QFETCH(QString, folder);
    // The two statuses differ, 2 and 1, so that swapping them while copying would be noticed.
    EditorVcsChange entries[] = {{path == "<null>" ? nullptr : path.constData(), 2, 1}};
    const EditorVcsChangeList list{entries, 1};
    const QList<ChangeItem> items = build_change_items(&list, kRoot);
    QCOMPARE(items.size(), kept ? 1 : 0);
    if (!kept) return;
    const QString rel = path == "<null>" ? QString() : QString::fromUtf8(path);
    // With a null path the relative path, name and folder are empty and the full path is "/repo/".
    // The entry is kept, not dropped.
    QCOMPARE(items[0], (ChangeItem{kRoot + "/" + rel, rel, file_name, folder, 2, 1}));
  }

  void eachRefreshAnswersOnceWithTheListCopiedAndFreedOnce() {
    scripted_.add_change("src/a.c", 1, 0);
    scripted_.add_change("b.txt", 0, 4);
    std::strcpy(scripted_.script->branch, "topic");
    // The branch is handed over with its length, so the size must match the five letters of
    // "topic".
    scripted_.script->branch_size = 5;
    const QList<QVariant> answer = refresh_once(provider(), 42);
    QCOMPARE(answer.size(), 4);
    const auto items = answer[0].value<QList<ChangeItem>>();
    QCOMPARE(items, (QList<ChangeItem>{{"/repo/src/a.c", "src/a.c", "a.c", "src", 1, 0},
                                      {"/repo/b.txt", "b.txt", "b.txt", "", 0, 4}}));
    QCOMPARE(answer[1].toString(), QStringLiteral("topic"));
    QCOMPARE(answer[2].toBool(), true);
    // The epoch comes back unchanged, so the receiver can tell which request an answer belongs to.
    QCOMPARE(answer[3].toULongLong(), 42u);
    // The folder the user works in, not the root, to both calls.
    QCOMPARE(QByteArray(scripted_.script->last_list_folder), QByteArray("/repo/sub"));
    QCOMPARE(QByteArray(scripted_.script->last_branch_path), QByteArray("/repo/sub"));
    // The items were compared by value after the provider's list had been released, so they must
    // hold copies of its strings.
    QCOMPARE(scripted_.count(scripted_.script->list_frees), 1);
    QCOMPARE(scripted_.count(scripted_.script->branch_frees), 1);
  }

  // The two calls are independent: a failed list still leaves the branch in the answer, and a
  // failed branch still leaves the list.
  void failingCallsStillAnswerAndFreeOnlyWhatTheyOwn_data() {
    QTest::addColumn<int>("list_status");
    QTest::addColumn<int>("list_null");
    QTest::addColumn<int>("branch_status");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<int>("list_frees");
    QTest::addColumn<QString>("branch");
    QTest::newRow("the list fails") << -1 << 0 << 0 << false << 0 << QStringLiteral("main");
    // Success with a null list means there are no changes. The answer still counts as listed, but
    // there is nothing to free.
    QTest::newRow("a clean tree handed over as no list") << 0 << 1 << 0 << true << 0 << QStringLiteral("main");
    QTest::newRow("the branch fails") << 0 << 0 << -1 << true << 1 << QString();
  }
  void failingCallsStillAnswerAndFreeOnlyWhatTheyOwn() {
    QFETCH(int, list_status);
    QFETCH(int, list_null);
    QFETCH(int, branch_status);
    QFETCH(bool, listed);
    QFETCH(int, list_frees);
    QFETCH(QString, branch);
    scripted_.script->list_status = list_status;
    scripted_.script->list_null = list_null;
    scripted_.script->branch_status = branch_status;
    scripted_.add_change("a.txt", 0, 1);
    const QList<QVariant> answer = refresh_once(provider());
    QCOMPARE(answer.size(), 4);
    // One scripted change is expected only when the call succeeded and handed over a list; the
    // other two outcomes give no items.
    QCOMPARE(answer[0].value<QList<ChangeItem>>().size(), listed && !list_null ? 1 : 0);
    QCOMPARE(answer[1].toString(), branch);
    QCOMPARE(answer[2].toBool(), listed);
    QCOMPARE(scripted_.count(scripted_.script->list_frees), list_frees);
    // The branch buffer is released whatever the call returned.
    QCOMPARE(scripted_.count(scripted_.script->branch_frees), 1);
  }

  void withoutAProviderOrItsEntriesTheAnswerIsEmpty() {
    QVERIFY(build_change_items(nullptr, kRoot).isEmpty());
    // Without a provider the request is still answered, with no items, no branch and the listed
    // flag false, and neither call is made.
    QList<QVariant> answer = refresh_once(0);
    QCOMPARE(answer.size(), 4);
    QVERIFY(answer[0].value<QList<ChangeItem>>().isEmpty());
    QVERIFY(answer[1].toString().isEmpty());
    QVERIFY(!answer[2].toBool());
    QCOMPARE(scripted_.count(scripted_.script->list_calls), 0);
    QCOMPARE(scripted_.count(scripted_.script->branch_calls), 0);

    // A provider may leave these entries null. The worker has to check each before calling it, and
    // the answer is then the same as without a provider.
    scripted_.record->vcs_list_changes = nullptr;
    scripted_.record->vcs_current_branch = nullptr;
    answer = refresh_once(provider());
    QCOMPARE(answer.size(), 4);
    QVERIFY(!answer[2].toBool());
    QCOMPARE(scripted_.count(scripted_.script->branch_calls), 0);
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::SourceControlWorkerTest)
#include "SourceControlWorkerTest.moc"
