// The window's diff models: the git provider's diff of a real repository
// against what git itself says, and the provider's failures and releases
// through the scripted provider.
#include <QRegularExpression>
#include <memory>

#include "AppTest.h"
#include "GitRepo.h"
#include "app/shell/MainWindow.h"
#include "app/vcs/DiffModel.h"
#include "tests/app/vcs/VcsWindowSupport.h"

namespace kiv_app {

namespace {

using kiv_app_test::GitRepo;

// Lines count from 1, and a changed line loses its number to the mark. The indent keeps the lines
// from being taken as the function context git adds after a hunk's range, so the headers hold
// ranges only.
QByteArray numbered_lines(int count, const QList<int>& changed = {}, const char* mark = "changed") {
  QByteArray text;
  for (int line = 1; line <= count; ++line)
    text += changed.contains(line) ? QByteArray("    ") + mark + "\n" : "    v" + QByteArray::number(line) + "\n";
  return text;
}

// The "@@" lines of a unified diff.
QStringList hunk_headers(const QByteArray& diff) {
  QStringList headers;
  for (const QByteArray& line : diff.split('\n'))
    if (line.startsWith("@@")) headers << QString::fromUtf8(line);
  return headers;
}

// The model's headers in order, in the same form as hunk_headers() gives git's, so the two lists
// can be compared as they are.
QStringList headers_of(const DiffModel& model) {
  QStringList headers;
  for (const DiffHunk& hunk : model.hunks) headers << hunk.header;
  return headers;
}

}  // namespace

class MainWindowDiffModelTest : public QObject {
  Q_OBJECT

  std::unique_ptr<MainWindow> window;
  // Shared by all the tests, so each one chooses its provider itself before it builds a model.
  vcs_test::Providers& providers = vcs_test::Providers::instance();

  // A model no build should leave behind.
  static DiffModel sentinel() {
    // The values differ from those of a fresh model, so comparing the whole model shows a field
    // that was cleared as well as one that was filled.
    DiffModel model;
    model.path = QStringLiteral("untouched");
    model.additions = 99;
    return model;
  }

 private slots:
  void initTestCase() { QVERIFY(providers.loaded()); }
  // No workspace folders: the window works in its current tab's folder.
  void init() { window = std::make_unique<MainWindow>(nullptr, MainWindow::Folders::Empty); }
  void cleanup() { window.reset(); }

  void bothModesMatchWhatGitSays() {
    providers.use_git();
    GitRepo repo;
    QVERIFY(repo.init());
    const QString path = repo.commit(QStringLiteral("f.txt"), numbered_lines(20));
    QVERIFY(!repo.write(QStringLiteral("f.txt"), numbered_lines(20, {2, 18}, "staged")).isEmpty());
    QVERIFY(repo.git({"add", "f.txt"}));
    QVERIFY(!repo.write(QStringLiteral("f.txt"), numbered_lines(20, {2, 18}, "staged").replace("v6\n", "six\nmore\n")
                                                     .replace("v14\n", "")).isEmpty());
    // Mode 1 compares the index with HEAD, mode 0 the working file with the index. Both sets of
    // edits sit in the same file, so mixing up the modes gives other counts or headers.
    const struct {
      int mode;
      QStringList args;
    } modes[] = {{1, {"--cached"}}, {0, {}}};
    for (const auto& mode : modes) {
      QByteArray numstat;
      QByteArray unified;
      QVERIFY(repo.git(QStringList{"diff", "--numstat"} + mode.args, &numstat));
      QVERIFY(repo.git(QStringList{"diff", "-U3"} + mode.args, &unified));
      // Git prints additions, deletions and name with tabs between them, so the first two fields
      // are the counts.
      const QStringList counts = QString::fromUtf8(numstat).split(QLatin1Char('\t'));
      DiffModel model;
      QVERIFY(window->build_diff_model(path, mode.mode, model));
      QCOMPARE(model.additions, counts.value(0).toInt());
      QCOMPARE(model.deletions, counts.value(1).toInt());
      QCOMPARE(headers_of(model), hunk_headers(unified));
      QCOMPARE(model.hunks.size(), 2);
      QCOMPARE(model.staged, mode.mode);
      QCOMPARE(model.path, path);
      QVERIFY(!model.untracked);
    }

    // Never added to the index, so git has no earlier side for it; the build still succeeds and
    // marks the model.
    const QString fresh = repo.write(QStringLiteral("fresh.txt"), "new\n");
    DiffModel model;
    QVERIFY(window->build_diff_model(fresh, 0, model));
    QVERIFY(model.untracked);
  }

  void failuresLeaveTheModelAndFreeNothing() {
    providers.use_none();
    DiffModel model = sentinel();
    QVERIFY(!window->build_diff_model(QStringLiteral("/r/a.txt"), 0, model));
    QCOMPARE(model, sentinel());

    providers.use_script();
    TpVcsScript& script = *providers.scripted.script;
    // The call fails and leaves its outputs null, so there is nothing to read or to free. The
    // count below shows that the file's status is not asked for once the diff has failed.
    script.side_status = -1;
    script.side_null_outputs = 1;
    QVERIFY(!window->build_diff_model(QStringLiteral("/r/a.txt"), 0, model));
    QCOMPARE(model, sentinel());
    QCOMPARE(providers.scripted.count(script.file_status_calls), 0);

    // An empty entry in the record means that the provider lacks this function. The build has to
    // fail before calling through it.
    providers.scripted.record->vcs_side_by_side = nullptr;
    QVERIFY(!window->build_diff_model(QStringLiteral("/r/a.txt"), 0, model));
    QCOMPARE(model, sentinel());
  }

  void aSuccessFreesEachRecordOnceAndAFailedStatusKeepsTracked() {
    providers.use_script();
    TpVcsScript& script = *providers.scripted.script;
    // The value 4 makes the file untracked only if the call itself succeeds. It is set from the
    // start, so the first build shows that a result of -1 makes the value count for nothing.
    script.file_status_value = 4;
    script.file_status_result = -1;
    DiffModel model = sentinel();
    QVERIFY(window->build_diff_model(QStringLiteral("/r/a.txt"), 1, model));
    QCOMPARE(model.path, QStringLiteral("/r/a.txt"));
    QCOMPARE(model.staged, 1);
    QVERIFY(!model.untracked);
    // Counted before the later builds add frees of their own. Fewer than one would leak a record,
    // more would free it twice.
    QCOMPARE(providers.scripted.count(script.diff_frees), 1);
    QCOMPARE(providers.scripted.count(script.hunk_frees), 1);

    script.file_status_result = 0;
    QVERIFY(window->build_diff_model(QStringLiteral("/r/a.txt"), 0, model));
    QVERIFY(model.untracked);
    // The model still says untracked from the build before, so this also shows that a build resets
    // the flag instead of leaving the old one.
    providers.scripted.record->vcs_file_status = nullptr;
    QVERIFY(window->build_diff_model(QStringLiteral("/r/a.txt"), 0, model));
    QVERIFY(!model.untracked);
  }
};

}  // namespace kiv_app

// Keeps git from reading the machine-wide configuration, which could change the diffs that are
// compared.
KIV_APP_TEST_MAIN_WITH(kiv_app::MainWindowDiffModelTest, ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1))
#include "MainWindowDiffModelTest.moc"
