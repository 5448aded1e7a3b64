// The main window's offer to exclude added folders from the malware
// scanner, against an exclusion service over a scanner that reports itself
// active, and against this system's own service, which does nothing.
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>

#include <functional>
#include <memory>
#include <mutex>

#include "AppTest.h"
#include "app/services/DefenderService.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"

namespace kiv_app {

namespace {

namespace defender = kiv_app::defender;

// A scanner that is the active one and adds whatever it is asked to, or
// nothing when `refuse` is set.
class ActiveScanner : public defender::Helper {
 public:
  // Answers with every path added so far, not just those of this call: after C:/work and then
  // D:/data the second result holds both. The lock covers the list because the service may call
  // from a thread other than the test's.
  defender::HelperResult run(const QStringList& native_paths) override {
    std::lock_guard lock(mutex);
    if (refuse) return {defender::HelperResult::kFailed, {}};
    excluded << native_paths;
    return {defender::HelperResult::kOk, excluded};
  }
  defender::RunningMode running_mode() override { return defender::Normal; }

  std::mutex mutex;
  QStringList excluded;
  bool refuse = false;
};

// Plays the user at the exclusion question: records it and clicks `button`.
struct Question {
  // The answerer is installed while `previous` is being initialised. The lists are declared above
  // `previous` and so already exist when the answerer can first write to them. It captures `this`,
  // so a Question has to stay where it was made.
  explicit Question(const QString& button = QStringLiteral("Cancel"))
      : previous(modal::set_answerer([this, button](QDialog& dialog) {
          auto* box = qobject_cast<QMessageBox*>(&dialog);
          // A dialog that is no message box is turned down and not recorded, so it shows up in
          // none of the lists.
          if (box == nullptr) return int(QDialog::Rejected);
          titles << box->windowTitle();
          texts << box->text();
          // Read before the click, while the box is still as the user would find it. True means
          // that pressing Enter at once excludes nothing.
          cancel_default << (box->defaultButton() == box->button(QMessageBox::Cancel));
          for (QAbstractButton* candidate : box->buttons())
            if (candidate->text() == button) candidate->click();
          return int(QDialog::Accepted);
        })) {}
  // Puts the former answerer back, as the installed one points into this object.
  ~Question() { modal::set_answerer(previous); }

  QStringList titles;
  QStringList texts;
  QList<bool> cancel_default;
  modal::Answerer previous;
};

// The whole question as the user reads it: the fixed text, a blank line, then one folder per line
// in the order given. Comparing all of it also catches a folder too many or a changed order.
QString offer_text(const QStringList& folders) {
  return QStringLiteral(
             "Microsoft Defender will not scan files in these folders. Searching them right after a restart becomes "
             "several times faster. Windows will ask for permission.\n\n%1")
      .arg(folders.join(QLatin1Char('\n')));
}

}  // namespace

class MainWindowDefenderTest : public QObject {
  Q_OBJECT

  std::shared_ptr<ActiveScanner> scanner;
  // The window and the spy both refer to the service, so they have to go before it. Declaring it
  // above them gives that order on destruction too.
  std::unique_ptr<defender::DefenderService> service;
  std::unique_ptr<MainWindow> window;

  // The requests the window made, as the service's answers to them.
  std::unique_ptr<QSignalSpy> answers;

  // The order matters. The stored exclusions are written before the service is made, and the
  // default empty list wipes those of an earlier case. The mode is waited for, since it is not
  // known at once and the offer depends on it. The service is handed over before the window is
  // built, and the spy is set before any request, so no answer is missed.
  void start(const QStringList& exclusions = {}) {
    QSettings().setValue(defender::kExclusionsKey, exclusions);
    scanner = std::make_shared<ActiveScanner>();
    service = std::make_unique<defender::DefenderService>(scanner);
    QTRY_COMPARE(service->mode(), defender::Normal);
    MainWindow::use_defender_service(service.get());
    window = std::make_unique<MainWindow>(nullptr, MainWindow::Folders::Empty);
    answers = std::make_unique<QSignalSpy>(service.get(), &defender::DefenderService::finished);
  }
  QString message() const { return window->statusBar()->currentMessage(); }
  // Waits for `text` in the status bar and then for it to go: how long it
  // stayed, in `elapsed`.
  void shown_for(const QString& text, qint64& elapsed) {
    QElapsedTimer clock;
    clock.start();
    QTRY_COMPARE(message(), text);
    QTRY_VERIFY_WITH_TIMEOUT(message().isEmpty(), 15000);
    elapsed = clock.elapsed();
  }

 private slots:
  void init() { SettingsStore::instance().setValue(settings::kSearchAutoDefenderExclude, true); }
  // Takes down what refers to the service first, then the service. It is also called between the
  // cases of a table, so it has to bear running twice in a row; resetting an empty pointer does
  // nothing.
  void cleanup() {
    answers.reset();
    window.reset();
    MainWindow::use_defender_service(nullptr);
    service.reset();
  }

  // Two kinds of folder need the user's consent: the home folder and those a project file named.
  // Others the user picked are requested without a question, and covered ones are dropped. With
  // home and home/src picked and Cancel clicked, the question names home alone and the request
  // still holds home/src. Cover works downwards only: with home/src excluded, home/src/deep is
  // left out but home is still offered.
  void addedFoldersAreExcludedOrOffered() {
    struct Case {
      const char* name;
      bool setting;
      QStringList exclusions;
      QStringList picked;
      QStringList named_by_project;
      QString button;
      QStringList offered;    // empty: no question
      QStringList requested;  // the folders of the window's requests, in order
    };
    const QString home = QDir::homePath();
    const QString sub = home + QStringLiteral("/src");
    const QList<Case> cases = {
        {"setting off", false, {}, {home, sub}, {home + "/p"}, "Exclude", {}, {}},
        {"the home folder and one inside it", true, {}, {home, sub}, {}, "Cancel", {home}, {sub}},
        {"the home folder excluded when the user agrees", true, {}, {home}, {}, "Exclude", {home}, {home}},
        {"covered folders left out", true, {sub}, {sub + "/deep", home}, {}, "Cancel", {home}, {}},
        {"every folder covered", true, {home}, {home, sub}, {home + "/p"}, "Exclude", {}, {}},
        {"folders a project file named", true, {}, {}, {sub, home + "/p"}, "Cancel", {sub, home + "/p"}, {}},
        {"folders a project file named, agreed", true, {}, {}, {sub}, "Exclude", {sub}, {sub}},
    };
    for (const Case& c : cases) {
      start(c.exclusions);
      // Set after start() and before the call, so it replaces the value init() gave for the whole
      // test.
      SettingsStore::instance().setValue(settings::kSearchAutoDefenderExclude, c.setting);
      Question question(c.button);
      window->exclude_added_from_defender(c.picked, c.named_by_project);
      QVERIFY2(question.texts == (c.offered.isEmpty() ? QStringList() : QStringList{offer_text(c.offered)}), c.name);
      if (!c.offered.isEmpty()) {
        QCOMPARE(question.titles, QStringList{"Exclude from Microsoft Defender"});
        QCOMPARE(question.cancel_default, QList<bool>{true});
      }
      // The request is noted before the call returns and removed when its answer comes. All
      // folders of one call travel in one request, so the count is 0 or 1, not the number of
      // folders.
      QVERIFY2(window->pending_exclusions.size() == (c.requested.isEmpty() ? 0 : 1), c.name);
      if (!c.requested.isEmpty()) {
        QTRY_COMPARE(answers->count(), 1);
        // The second and third arguments of the signal are joined, so a folder counts as requested
        // whichever of the two lists the service put it in.
        const QStringList answered =
            answers->first().at(1).toStringList() + answers->first().at(2).toStringList();
        QVERIFY2(answered == c.requested, c.name);
        QVERIFY2(window->pending_exclusions.isEmpty(), c.name);
      }
      // The framework runs cleanup() only after the whole test function, and each case needs a
      // service with its own stored exclusions.
      cleanup();
    }

    // Folders the user opens come here too.
    start();
    QVERIFY(QDir(home).mkpath(QStringLiteral("opened")));
    // The folder lies inside home and is not home itself, so it is requested at once. No Question
    // is installed here, because none may be asked.
    window->open_paths({home + QStringLiteral("/opened")});
    QCOMPARE(window->pending_exclusions.size(), 1);
  }

  void theOutcomeShowsInTheStatusBar() {
    start();
    qint64 done = 0;
    window->run_defender_exclusion({QStringLiteral("C:/work"), QStringLiteral("D:/data")});
    shown_for(QStringLiteral("Excluded from Microsoft Defender: C:/work, D:/data"), done);
    // Status-bar timers may fire up to 5% early.
    QVERIFY2(done >= 5700 && done < 9000, qPrintable(QString::number(done)));

    qint64 failed = 0;
    scanner->refuse = true;
    window->run_defender_exclusion({QStringLiteral("E:/more")});
    shown_for(QStringLiteral("Could not exclude from Microsoft Defender: E:/more. Exclusions may be blocked by a "
                             "policy or by Tamper Protection."),
              failed);
    // A message of 10 s less 5% is 9500 ms, as 6 s less 5% is the 5700 ms above. The upper bounds
    // leave about 3 s for the wait before the message shows.
    QVERIFY2(failed >= 9500 && failed < 13000, qPrintable(QString::number(failed)));

    // An answer to another window's request is not this window's to show.
    service->exclude({QStringLiteral("F:/elsewhere")});
    // The third answer, after the window's own two. It has to arrive before the message is
    // checked, or an empty status bar would prove nothing. The scanner still refuses, so a failure
    // is kept quiet too.
    QTRY_COMPARE(answers->count(), 3);
    QVERIFY(message().isEmpty());
  }

  // Without a service of its own the window falls back on the shared instance, which reports
  // passive here. The question would be answered with Exclude, so if one were asked it would show
  // both in the titles and as a pending request.
  void thisSystemsScannerIsLeftAlone() {
    MainWindow::use_defender_service(nullptr);
    QTRY_COMPARE(defender::DefenderService::instance().mode(), defender::Passive);
    MainWindow system_window(nullptr, MainWindow::Folders::Empty);
    Question question(QStringLiteral("Exclude"));
    system_window.exclude_added_from_defender({QDir::homePath(), QDir::homePath() + "/src"}, {QDir::homePath() + "/p"});
    QVERIFY(question.titles.isEmpty());
    QVERIFY(system_window.pending_exclusions.isEmpty());
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MainWindowDefenderTest)
#include "MainWindowDefenderTest.moc"
