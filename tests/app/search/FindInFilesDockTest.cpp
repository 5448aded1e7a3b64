// The search panel: its widgets and style sheet, the progress strip, the
// scopes it offers, a search from Return to the summary (over free folders,
// a table and a content index), the status texts, stopping and cancelling,
// the notices while the file-table service re-checks or rebuilds a folder,
// and a teardown in the middle of a search.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QTreeView>

#include <memory>

#include "../services/FileTableTestSupport.h"
#include "AppTest.h"
#include "WorkerReports.h"
#include "app/projects/ProjectFile.h"
#include "app/search/FindInFilesDock.h"
#include "app/search/FindInFilesWorker.h"
#include "app/search/FlowLayout.h"
#include "app/search/SearchFragment.h"
#include "app/search/SearchResultDelegate.h"
#include "app/search/SearchResultModel.h"
#include "app/search/SearchToken.h"
#include "app/search/StickyFileHeader.h"
#include "app/services/ContentIndexService.h"
#include "app/services/FileTableService.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/UiLanguage.h"
#include "app/theme/ThemeManager.h"
#include "editor/find/SearchEngine.h"
#include "editor/plugins/PluginManager.h"

using kiv_app_test::WorkerReports;

namespace kiv_app {

namespace {

using Scope = FindInFilesDock::SearchScope;
using Tables = FileTableService;

// Where the file-table service's worker can be held; it outlives the
// service, which lives for the process.
file_table_test::Stops& stops() {
  // Built on first use. The language makes that initialization thread-safe, which matters because
  // the service's worker calls in here as well as the tests.
  static file_table_test::Stops instance;
  return instance;
}

// `count` files "d<i % 10>/f<i>.txt" under `base`; `content` gives each
// file's text.
void write_tree(const QString& base, int count, const std::function<QByteArray(int)>& content) {
  for (int i = 0; i < count; ++i) {
    // File 13, for example, becomes d3/f13.txt, so the files spread over at most ten folders.
    const QString path = QStringLiteral("%1/d%2/f%3.txt").arg(base).arg(i % 10).arg(i);
    QVERIFY(file_table_test::write_file(path, content(i)));
  }
}

// The pixels of row 0 that hold some colour, as "first..last".
QString filled_span(const QImage& image) {
  // Both stay at -1 when the row holds no colour, which reads "-1..-1". Only the outer ends are
  // reported, and they are inclusive: a strip filled over 100 pixels gives "0..99".
  int first = -1;
  int last = -1;
  for (int x = 0; x < image.width(); ++x) {
    if (qAlpha(image.pixel(x, 0)) == 0) continue;
    if (first < 0) first = x;
    last = x;
  }
  return QStringLiteral("%1..%2").arg(first).arg(last);
}

}  // namespace

// Checks the panel at two levels. Tests of texts and states put it into a pretended search and
// call its worker slots by hand, with no worker involved. The others run real searches over
// temporary folders, where WorkerReports listens to the worker and a later wait lets the panel
// handle the same signals. The panel's epoch ties these together: each started or cancelled search
// raises it, and reports carrying an older one are dropped. The settings, the search history and
// the file-table service are shared by the process, so tests put settings back and release their
// roots.
class FindInFilesDockTest : public QObject {
  Q_OBJECT

 private:
  editor::PluginManager plugins_;

  static QStringList scope_menu_texts(const FindInFilesDock& panel) {
    QStringList texts;
    for (const QAction* action : panel.scope_menu_->actions()) texts << action->text();
    return texts;
  }
  // Puts the panel into a search of `epoch` without asking the worker.
  static void pretend_running(FindInFilesDock& panel, quint64 epoch) {
    panel.epoch_ = epoch;
    panel.show_running(true);
  }
  // Waits for the worker's own report. The panel gets its signal on its own thread and may handle
  // it later, so callers still wait for running_ to fall.
  static bool search_over(WorkerReports& reports, quint64 epoch) {
    return reports.wait_finished(epoch, file_table_test::kScanTimeoutMs);
  }

 private slots:
  void initTestCase() {
    QVERIFY(install_ui_language(settings::UiLanguage::English));
    // Installed before any root is registered, so that no job of the service runs past a point
    // where a test may want to hold it. The function runs for each job and point reached; a job
    // goes on unless a test has added a stop for it.
    Tables::instance().set_seam({[](const Tables::Job& job, Tables::SeamPoint point) { stops().at(job, point); },
                                 {}, {}});
    // Made now, so it hears the reconciles of the roots registered below.
    ContentIndexService::instance();
  }
  // A failed check leaves its test early and skips its let_go(). A job still held then would keep
  // the service's worker waiting when the process ends.
  void cleanupTestCase() { stops().let_all_go(); }

  void buildsItsWidgets() {
    FindInFilesDock panel(plugins_);
    const struct {
      const char* name;
      QSize size;
    } fixed[] = {{"fragmentMode", {24, 24}}, {"collapseAll", {24, 24}}, {"historyButton", {34, 24}},
                 {"stopButton", {22, 22}},   {"stopSeparator", {1, 14}}};
    for (const auto& expected : fixed) {
      auto* widget = panel.findChild<QWidget*>(expected.name);
      QVERIFY2(widget, expected.name);
      // The same minimum and maximum pin the widget to one size, whatever room the layout has.
      QCOMPARE(widget->minimumSize(), expected.size);
      QCOMPARE(widget->maximumSize(), expected.size);
    }
    QCOMPARE(panel.search_strip_->objectName(), QStringLiteral("searchStrip"));
    QCOMPARE(panel.search_strip_->maximumHeight(), 2);
    // A fraction of -1 stands for a search of unknown length. The value is read as a property here
    // because the strip offers it both ways.
    QCOMPARE(panel.search_strip_->property("fraction").toDouble(), -1.0);
    // The hidden strip keeps its two pixels, so the widgets below do not jump when a search starts
    // or ends.
    QVERIFY(panel.search_strip_->sizePolicy().retainSizeWhenHidden());
    QVERIFY(panel.search_strip_->isHidden());
    QVERIFY(panel.findChild<QWidget*>("stopButton")->isHidden());
    QVERIFY(panel.findChild<QWidget*>("stopSeparator")->isHidden());

    const struct {
      const char* name;
      const char* text;
      const char* tip;
    } texts[] = {{"searchHead", "Search", ""},
                 {"fragmentMode", "", "Show the fragment on selection"},
                 {"historyButton", "", "Recent searches"},
                 {"stopButton", "", "Stop search"},
                 {"addToken", "Filter", "Include or exclude files"}};
    for (const auto& expected : texts) {
      auto* widget = panel.findChild<QWidget*>(expected.name);
      QVERIFY2(widget, expected.name);
      // The names cover labels and buttons, which share no class with a text() method. Both have a
      // "text" property, so one loop can read them.
      QCOMPARE(widget->property("text").toString(), QString::fromUtf8(expected.text));
      QCOMPARE(widget->toolTip(), QString::fromUtf8(expected.tip));
    }
    QCOMPARE(panel.search_edit_->objectName(), QStringLiteral("searchEdit"));
    QCOMPARE(panel.search_edit_->placeholderText(), QStringLiteral("Search"));
    QVERIFY(panel.fragment_button_->isCheckable());

    const struct {
      QToolButton* toggle;
      const char* text;
      const char* tip;
      const char* role;
    } toggles[] = {{panel.case_toggle_, "Aa", "Match case", "matchCase"},
                   {panel.word_toggle_, "“”", "Whole word", "wholeWord"},
                   {panel.regex_toggle_, ".*", "Regular expression (RE2)", "regex"}};
    for (const auto& expected : toggles) {
      QCOMPARE(expected.toggle->objectName(), QStringLiteral("findToggle"));
      QCOMPARE(expected.toggle->text(), QString::fromUtf8(expected.text));
      QCOMPARE(expected.toggle->toolTip(), QString::fromUtf8(expected.tip));
      QCOMPARE(expected.toggle->property("role").toString(), QString::fromUtf8(expected.role));
      QCOMPARE(expected.toggle->size(), QSize(26, 24));
      QVERIFY(expected.toggle->isCheckable());
      // Clicking a toggle leaves the keyboard in the search field, so the user can go on typing or
      // press Return.
      QCOMPARE(expected.toggle->focusPolicy(), Qt::NoFocus);
    }

    QCOMPARE(panel.search_field_->objectName(), QStringLiteral("searchField"));
    QCOMPARE(panel.search_field_->property("error").toBool(), false);
    QVERIFY(panel.regex_error_->isHidden());
    QCOMPARE(panel.regex_error_->objectName(), QStringLiteral("regexError"));
    // The filter field stands outside the chip row's layout until it is opened.
    QCOMPARE(panel.filter_edit_->objectName(), QStringLiteral("filterEdit"));
    QCOMPARE(panel.filter_edit_->placeholderText(), QStringLiteral("Pattern, e.g. src/** or !*.h"));
    QCOMPARE(panel.filter_edit_->maximumHeight(), 20);
    QCOMPARE(panel.filter_edit_->minimumWidth(), 150);
    QVERIFY(panel.filter_edit_->isHidden());
    QCOMPARE(panel.token_row_->layout()->indexOf(panel.filter_edit_), -1);
    QCOMPARE(panel.token_row_->layout()->indexOf(panel.scope_token_), 0);
    QCOMPARE(panel.scope_menu_->objectName(), QStringLiteral("scopeMenu"));
    QCOMPARE(panel.findChild<QLabel*>("searchMeta"), panel.status_label_);

    const struct {
      FindInFilesDock::Chip chip;
      const char* name;
      const char* role;
      const char* action;
      bool marked;
    } chips[] = {{panel.check_chip_, "chipCheck", "warn", "Folders", true},
                 {panel.done_chip_, "chipDone", "info", "Repeat", false},
                 {panel.rebuild_chip_, "chipRebuild", "warn", "", true}};
    for (const auto& expected : chips) {
      QCOMPARE(expected.chip.frame->objectName(), QString::fromUtf8(expected.name));
      QCOMPARE(expected.chip.frame->property("chipRole").toString(), QString::fromUtf8(expected.role));
      QCOMPARE(expected.chip.action->text(), QString::fromUtf8(expected.action));
      // The mark is looked up by name inside the chip's own frame, since each marked chip has a
      // label of that name.
      QCOMPARE(expected.chip.frame->findChild<QLabel*>("chipMark") != nullptr, expected.marked);
      QVERIFY(expected.chip.frame->isHidden());
    }
    QCOMPARE(panel.done_chip_.text->text(), QStringLiteral("Check finished"));
    QCOMPARE(panel.rebuild_chip_.text->text(), QStringLiteral("Rules changed — the file list is being rebuilt"));
    // This chip has nothing to offer, so its empty button is hidden and takes no room.
    QVERIFY(panel.rebuild_chip_.action->isHidden());

    QTreeView* tree = panel.result_tree_;
    QCOMPARE(tree->objectName(), QStringLiteral("searchResults"));
    QVERIFY(tree->isHeaderHidden());
    QVERIFY(!tree->rootIsDecorated());
    QCOMPARE(tree->indentation(), 0);
    // Folding is the model's work: it removes and adds rows in a flat list. The tree's own
    // expanding is therefore switched off, along with its indentation and decoration.
    QVERIFY(!tree->itemsExpandable());
    QVERIFY(!tree->expandsOnDoubleClick());
    QCOMPARE(tree->verticalScrollMode(), QAbstractItemView::ScrollPerItem);
    QCOMPARE(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(tree->itemDelegate(), panel.delegate_);
    QCOMPARE(tree->model(), panel.model_);
    QCOMPARE(panel.splitter_->objectName(), QStringLiteral("searchSplit"));
    QCOMPARE(panel.splitter_->orientation(), Qt::Vertical);
    QVERIFY(!panel.splitter_->childrenCollapsible());
    QCOMPARE(panel.splitter_->widget(0), tree);
    QCOMPARE(panel.splitter_->widget(1), panel.fragment_);
    QCOMPARE(panel.fragment_->minimumHeight(), 80);
    QVERIFY(panel.fragment_->isHidden());
    // Single shot with a short interval: moving quickly through the rows does not load a preview
    // for each row passed.
    QVERIFY(panel.fragment_timer_->isSingleShot());
    QCOMPARE(panel.fragment_timer_->interval(), 80);
    QCOMPARE(panel.sticky_header_->objectName(), QStringLiteral("stickyHeader"));
    QCOMPARE(panel.sticky_header_->parentWidget(), tree->viewport());
    // The pinned header covers the top of the viewport. Mouse events pass through it to the tree
    // beneath, so wheel and clicks still reach the rows.
    QVERIFY(panel.sticky_header_->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(panel.scroll_tip_->objectName(), QStringLiteral("scrollTip"));
    QVERIFY(panel.scroll_tip_->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(panel.scroll_tip_->isHidden());
    QVERIFY(panel.worker_thread_->isRunning());
    QVERIFY(panel.loader_thread_->isRunning());
    // The worker object lives in its thread, so slots invoked through queued connections run there
    // and do not hold up the panel.
    QCOMPARE(panel.worker_->thread(), panel.worker_thread_);
  }

  // Between rules of equal weight the later one wins, so the order is part of the look. A toggle
  // that is both checked and under the mouse, for example, takes the hover rule because it follows
  // the checked one.
  void styleSheetKeepsItsRuleOrder() {
    FindInFilesDock panel(plugins_);
    const QString sheet = panel.styleSheet();
    const char* const selectors[] = {
        "QWidget#searchHeadRow {",
        "QToolButton#collapseAll, QToolButton#fragmentMode {",
        "QToolButton#collapseAll:hover, QToolButton#fragmentMode:hover, QToolButton#fragmentMode:checked {",
        "QLabel#scrollTip {",
        "QLabel#searchHead {",
        "QLabel#searchMeta {",
        "QFrame#searchField {",
        "QFrame#searchField[error=\"true\"] {",
        "QLineEdit#searchEdit {",
        "QToolButton#findToggle {",
        "QToolButton#findToggle:checked {",
        "QToolButton#findToggle:hover {",
        "QToolButton#stopButton {",
        "QToolButton#stopButton:hover {",
        "QFrame#stopSeparator {",
        "QTreeView#searchResults {",
        "QLabel#regexError {",
        "QFrame#tokenRow {",
        "QFrame#lockPopup {",
        "QLabel#lockHeader {",
        "QMenu#scopeMenu {",
        "QMenu#scopeMenu::item {",
        "QMenu#scopeMenu::item:selected {",
        "QMenu#scopeMenu::item:disabled {",
        "QFrame[chipRole=\"warn\"] {",
        "QFrame[chipRole=\"info\"] {",
        "QLabel#chipText {",
        "QLabel#chipMark {",
        "QToolButton#chipAction {",
        "QToolButton#chipAction:hover {",
    };
    // Starting at -1 lets the first rule stand at position 0. A selector that is absent is also
    // found at -1, which is never greater than the last position, so it fails like one out of
    // order.
    qsizetype at = -1;
    for (const char* selector : selectors) {
      const qsizetype found = sheet.indexOf(QString::fromUtf8(selector));
      QVERIFY2(found > at, selector);
      at = found;
    }
    QVERIFY(sheet.endsWith(token_qss(ThemeManager::instance().tokens())));
    QVERIFY(sheet.contains(QStringLiteral("QFrame#searchField[error=\"true\"] { border-color: %1; }")
                               .arg(ThemeManager::instance().tokens().warn.name())));
  }

  void stripPaints_data() {
    QTest::addColumn<double>("fraction");
    QTest::addColumn<double>("phase");
    QTest::addColumn<QString>("filled");
    // The strip is 200 pixels wide, so 0.5 fills 100 of them and 1.7 is cut to the full width. A
    // negative fraction slides a piece 50 pixels wide instead: at phase 0.5 it stands centred on
    // 75..124, at phase 0 it is still outside on the left.
    QTest::newRow("half done") << 0.5 << 0.0 << "0..99";
    QTest::newRow("past the end") << 1.7 << 0.0 << "0..199";
    QTest::newRow("nothing done") << 0.0 << 0.0 << "-1..-1";
    QTest::newRow("sliding") << -1.0 << 0.5 << "75..124";
    QTest::newRow("sliding in from the left") << -1.0 << 0.0 << "-1..-1";
  }
  void stripPaints() {
    QFETCH(double, fraction);
    QFETCH(double, phase);
    QFETCH(QString, filled);
    FindInFilesDock::SearchStrip strip(nullptr);
    strip.resize(200, 2);
    strip.color = Qt::red;
    strip.fraction = fraction;
    strip.phase = phase;
    QImage image(200, 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The flags are empty, so no window background is drawn and a pixel the strip did not paint
    // stays transparent. filled_span() relies on that.
    strip.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    QCOMPARE(filled_span(image), filled);
  }

  void stripTicksOnlyWhileShownAndSliding() {
    QWidget host;
    auto* strip = new FindInFilesDock::SearchStrip(&host);
    host.show();
    strip->active = true;
    // Being active is not enough to start the timer: while the strip is not shown, ticking would
    // only cost wakeups.
    strip->sync_timer();
    QVERIFY(!strip->timer.isActive());
    strip->show();
    QVERIFY(strip->timer.isActive());
    strip->tick();
    // One tick moves the phase by 0.02, so a pass takes about 50 ticks. A step past the end starts
    // at exactly 0: 0.995 + 0.02 does not carry its 0.015 over.
    QCOMPARE(strip->phase, 0.02);
    strip->phase = 0.995;
    strip->tick();
    QCOMPARE(strip->phase, 0.0);
    // Hiding the host hides the strip with it. The timer follows from the strip's own show and
    // hide events; the test does not call sync_timer() here.
    host.hide();
    QVERIFY(!strip->timer.isActive());
    host.show();
    QVERIFY(strip->timer.isActive());
    // With a known fraction the strip stands still between reports and needs no timer, even though
    // it is active and visible.
    strip->fraction = 0.3;
    strip->sync_timer();
    QVERIFY(!strip->timer.isActive());

    // The panel's own strip runs exactly while a search of unknown length
    // runs in a shown panel.
    FindInFilesDock panel(plugins_);
    panel.show();
    pretend_running(panel, 3);
    QVERIFY(panel.search_strip_->isVisible());
    QVERIFY(panel.search_strip_->timer.isActive());
    panel.on_scan_progress(3, 5, 10, 0);
    // 5 files done of 10 give 0.5. From this report on the length is known, so the sliding ends.
    QCOMPARE(panel.search_strip_->property("fraction").toDouble(), 0.5);
    QVERIFY(!panel.search_strip_->timer.isActive());
    panel.on_scan_finished(3, 10, 0, 0, false, QString());
    QVERIFY(panel.search_strip_->isHidden());
  }

  void offersScopes_data() {
    QTest::addColumn<QStringList>("all");
    QTest::addColumn<QStringList>("project");
    // The numbers are the scopes' values: 0 is the folder, 1 the project and 2 all folders. They
    // are passed as int so that the column needs no registered type.
    QTest::addColumn<QList<int>>("offered");
    QTest::addColumn<QStringList>("menu");
    QTest::addColumn<QString>("token");
    const QString heading = QStringLiteral("WHERE TO SEARCH");
    QTest::newRow("no folder") << QStringList() << QStringList() << QList<int>() << QStringList() << "All folders";
    // With a single folder each scope would search the same place, so none is offered and the
    // token has no menu.
    QTest::newRow("one folder") << QStringList{"/w/a"} << QStringList() << QList<int>() << QStringList()
                                << "Folder a";
    QTest::newRow("two free folders") << QStringList{"/w/a", "/w/b"} << QStringList() << QList<int>{0, 2}
                                      << QStringList{heading, "Folder \"a\"", "All folders"} << "Folder a";
    // The project covers each open folder here, so "All folders" would repeat it and is left out.
    // With only one of the three in the project, all scopes differ and are offered.
    QTest::newRow("all three in the project")
        << QStringList{"/w/a", "/w/b", "/w/c"} << QStringList{"/w/a", "/w/b", "/w/c"} << QList<int>{0, 1}
        << QStringList{heading, "Folder \"a\"", "Project \"Game\""} << "Folder a";
    QTest::newRow("one of three in the project")
        << QStringList{"/w/a", "/w/b", "/w/c"} << QStringList{"/w/b"} << QList<int>{0, 1, 2}
        << QStringList{heading, "Folder \"a\"", "Project \"Game\"", "All folders"} << "Folder a";
    // Shown as named, not as a mnemonic with a shortcut.
    QTest::newRow("an ampersand in a name") << QStringList{"/w/R&D", "/w/b"} << QStringList() << QList<int>{0, 2}
                                            << QStringList{heading, "Folder \"R&&D\"", "All folders"}
                                            << "Folder R&&D";
  }
  void offersScopes() {
    QFETCH(QStringList, all);
    QFETCH(QStringList, project);
    QFETCH(QList<int>, offered);
    QFETCH(QStringList, menu);
    QFETCH(QString, token);
    QList<int> values;
    for (const Scope scope : FindInFilesDock::offered_scopes(project, all)) values << static_cast<int>(scope);
    QCOMPARE(values, offered);

    FindInFilesDock panel(plugins_);
    // value(0) gives an empty string for the row with no folder, where indexing an empty list
    // would not be allowed.
    panel.set_folders(all.value(0), all, project, QStringLiteral("Game"), QString());
    QCOMPARE(scope_menu_texts(panel), menu);
    QCOMPARE(panel.scope_token_->has_menu(), !offered.isEmpty());
    if (offered.isEmpty()) panel.scope_token_->click();  // opens no menu: none would be answered
    QCOMPARE(panel.scope_token_->text(), token);
    QCOMPARE(panel.scope_token_->isHidden(), all.isEmpty());
    // A single ampersand in a button's text would make the next letter a shortcut. The doubled one
    // in "R&&D" shows as one and leaves the shortcut empty.
    QVERIFY(panel.scope_token_->shortcut().isEmpty());
    // The folder is the scope of a new panel. mid() gives the first folder, or an empty list when
    // there is none.
    QCOMPARE(panel.current_targets(), all.mid(0, 1));
    for (const QAction* action : panel.scope_menu_->actions()) {
      QCOMPARE(action->isEnabled(), action->text() != QStringLiteral("WHERE TO SEARCH"));
      // The action's data is the scope's value, and 0 is the folder, so exactly that entry is
      // ticked. The heading is disabled and is passed over.
      if (action->isEnabled()) QCOMPARE(action->isChecked(), action->data().toUInt() == 0);
    }
  }

  void targetsFallBackToAllFolders() {
    const QStringList all{"/w/a", "/w/b"};
    // A scope with nothing behind it, a project without folders or a folder scope without a
    // folder, searches all folders and does not come back empty.
    QCOMPARE(FindInFilesDock::search_targets(Scope::Project, "/w/a", {}, all), all);
    QCOMPARE(FindInFilesDock::search_targets(Scope::Folder, QString(), {"/w/a"}, all), all);
    QCOMPARE(FindInFilesDock::search_targets(Scope::Project, "/w/a", {"/w/b"}, all), QStringList{"/w/b"});
    QCOMPARE(FindInFilesDock::search_targets(Scope::AllFolders, "/w/a", {"/w/b"}, all), all);

    // An offered scope that is no longer offered gives way to the folder.
    FindInFilesDock panel(plugins_);
    panel.set_folders("/w/a", all, {}, QString(), QString());
    panel.choose_scope(Scope::AllFolders);
    panel.set_folders("/w/a", {"/w/a"}, {}, QString(), QString());
    QCOMPARE(panel.scope_, Scope::Folder);
  }

  void choosingAScopeSearchesAtOnce() {
    QTemporaryDir temp;
    const QStringList all{file_table_test::made_folder(temp, "a", {}), file_table_test::made_folder(temp, "b", {})};
    FindInFilesDock panel(plugins_);
    panel.set_folders(all[0], all, {}, QString(), QString());
    QPoint opened_at;
    // The answerer takes the place of the user at the menu and returns the action to trigger. It
    // holds references to locals of this test and is set for the whole process, so the previous
    // one is put back right after the click.
    const modal::MenuAnswerer previous = modal::set_menu_answerer([&](QMenu& menu, const QPoint& at) {
      opened_at = at;
      return menu.actions().last();  // "All folders"
    });
    panel.scope_token_->click();  // no query yet
    modal::set_menu_answerer(previous);
    // The menu opens with its corner at the token's lower left, like a drop-down.
    QCOMPARE(opened_at, panel.scope_token_->mapToGlobal(QPoint(0, panel.scope_token_->height())));
    QCOMPARE(panel.scope_, Scope::AllFolders);
    // Without a query the choice changes the scope but starts no search, so the epoch stays at its
    // first value.
    QCOMPARE(panel.epoch_, 0u);
    QCOMPARE(panel.scope_token_->text(), QStringLiteral("All folders"));
    QVERIFY(panel.scope_menu_->actions().last()->isChecked());

    panel.search_edit_->setText(QStringLiteral("needle"));
    // Entry 0 is the heading, so entry 1 is the folder. There is a query now, and the change of
    // scope starts a search.
    panel.scope_menu_->actions().at(1)->trigger();
    QCOMPARE(panel.scope_, Scope::Folder);
    QCOMPARE(panel.epoch_, 1u);
    QCOMPARE(panel.last_targets_, all.mid(0, 1));
    panel.scope_menu_->actions().at(1)->trigger();  // the scope it has already
    // Choosing the current scope again must not repeat a search whose results are already in the
    // list.
    QCOMPARE(panel.epoch_, 1u);
  }

  void autoScopeFollowsANewProject() {
    SettingsStore& settings = SettingsStore::instance();
    // Set before the panel is built, so the first project it hears of already moves the scope.
    settings.setValue(QString(settings::kSearchAutoScope), true);
    const QStringList all{"/w/a", "/w/b", "/w/c"};
    const QStringList game{"/w/a", "/w/b"};
    FindInFilesDock panel(plugins_);
    panel.set_folders("/w/a", all, game, QStringLiteral("Game"), QStringLiteral("/w/game.kivproject"));
    QCOMPARE(panel.scope_, Scope::Project);
    QCOMPARE(panel.scope_token_->text(), QStringLiteral("Game · 2 folders"));
    QCOMPARE(panel.current_targets(), game);

    // The same context again leaves a scope the user chose.
    panel.choose_scope(Scope::Folder);
    // Neither the project file nor the folders differ from the last call. Only a new context may
    // override the user's choice, or each refresh of the folders would undo it.
    panel.set_folders("/w/a", all, game, QStringLiteral("Game"), QStringLiteral("/w/game.kivproject"));
    QCOMPARE(panel.scope_, Scope::Folder);
    panel.set_folders("/w/a", all, {"/w/c"}, QStringLiteral("Tools"), QStringLiteral("/w/tools.kivproject"));
    QCOMPARE(panel.scope_, Scope::Project);
    QCOMPARE(panel.scope_token_->text(), QStringLiteral("Tools · 1 folder"));

    // Turning the setting off changes nothing; turning it on applies it.
    panel.choose_scope(Scope::AllFolders);
    settings.setValue(QString(settings::kSearchAutoScope), false);
    QCOMPARE(panel.scope_, Scope::AllFolders);
    // A context that is new again, but with the setting off the scope stays. It is applied only
    // when the setting comes back on, without another set_folders().
    panel.set_folders("/w/b", all, game, QStringLiteral("Game"), QStringLiteral("/w/game.kivproject"));
    QCOMPARE(panel.scope_, Scope::AllFolders);
    settings.setValue(QString(settings::kSearchAutoScope), true);
    QCOMPARE(panel.scope_, Scope::Project);
    // Off again for the tests that follow, whose panels expect to start with the folder scope.
    settings.setValue(QString(settings::kSearchAutoScope), false);
  }

  void invalidRegexStartsNothing() {
    QTemporaryDir temp;
    FindInFilesDock panel(plugins_);
    panel.set_folders(temp.path(), {temp.path()}, {}, QString(), QString());
    panel.regex_toggle_->click();  // no query: no search
    QCOMPARE(panel.epoch_, 0u);
    panel.search_edit_->setText(QStringLiteral("a(b"));
    QTest::keyClick(panel.search_edit_, Qt::Key_Return);
    // The expected text comes from the engine itself, so the test holds whatever wording the
    // engine uses. The third option is regex.
    const std::optional<std::string> error = editor::SearchEngine::regex_error("a(b", {false, false, true});
    QVERIFY(error);
    QCOMPARE(panel.regex_error_->text(), QString::fromStdString(*error));
    QVERIFY(!panel.regex_error_->isHidden());
    QCOMPARE(panel.search_field_->property("error").toBool(), true);
    // The query is checked before an epoch is taken, so a bad pattern neither reaches the worker
    // nor drops the results of an earlier search.
    QCOMPARE(panel.epoch_, 0u);
    QVERIFY(!panel.running_);

    // This leaves "a(", which is still no valid pattern. The error goes because the text changed;
    // the new text is not checked until a search is asked for.
    QTest::keyClick(panel.search_edit_, Qt::Key_Backspace);  // an edit clears it
    QVERIFY(panel.regex_error_->isHidden());
    QCOMPARE(panel.search_field_->property("error").toBool(), false);
    panel.search_edit_->setText(QStringLiteral("a(b"));
    QTest::keyClick(panel.search_edit_, Qt::Key_Return);
    QVERIFY(!panel.regex_error_->isHidden());
    panel.regex_toggle_->click();  // so does switching regex off, which then searches literally
    QVERIFY(panel.regex_error_->isHidden());
    // As literal text "a(b" is a valid query, so this is the first search to take an epoch.
    QCOMPARE(panel.epoch_, 1u);

    // The engine's text quotes the query: markup in it shows as typed.
    panel.regex_toggle_->click();
    panel.search_edit_->setText(QStringLiteral("<b>x</b>("));
    QTest::keyClick(panel.search_edit_, Qt::Key_Return);
    QVERIFY(panel.regex_error_->text().contains(QStringLiteral("<b>x</b>")));
    // A QLabel left at its default guesses the format and would draw the tags as bold text.
    QCOMPARE(panel.regex_error_->textFormat(), Qt::PlainText);
  }

  void toggleSearchesOnlyWithText() {
    QTemporaryDir temp;
    FindInFilesDock panel(plugins_);
    panel.set_folders(temp.path(), {temp.path()}, {}, QString(), QString());
    panel.case_toggle_->click();
    QCOMPARE(panel.epoch_, 0u);
    panel.search_edit_->setText(QStringLiteral("needle"));
    // The case toggle is still on from the click above, so the one search started here has both
    // flags set. It is also the newest entry in the history.
    panel.word_toggle_->click();
    QCOMPARE(panel.epoch_, 1u);
    QCOMPARE(panel.last_query_, (search_history::Entry{QStringLiteral("needle"), true, true, false}));
    QCOMPARE(SearchHistoryStore::instance().entries().value(0), panel.last_query_);
  }

  void progressTexts_data() {
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("matches");
    QTest::addColumn<QString>("status");
    QTest::addColumn<double>("fraction");
    // A total of -1 means the number of files is not known yet: the text names only the files done
    // and the fraction stays at -1.
    QTest::newRow("walking") << qint64(12) << qint64(-1) << qint64(3) << "Searching… 3 matches · 12 files" << -1.0;
    QTest::newRow("one of one") << qint64(1) << qint64(1) << qint64(1) << "Searching… 1 match · 1 of 1 file" << 1.0;
    QTest::newRow("a table") << qint64(1234) << qint64(5000) << qint64(0)
                             << "Searching… 0 matches · 1,234 of 5,000 files" << 0.2468;
    // Nothing to do counts as done: the fraction is 1, where dividing 0 by 0 would give no usable
    // number.
    QTest::newRow("an empty table") << qint64(0) << qint64(0) << qint64(0)
                                    << "Searching… 0 matches · 0 of 0 files" << 1.0;
    // Counts past the range of int are shown as its largest value, 2,147,483,647, and do not wrap
    // to a negative number.
    QTest::newRow("past int") << qint64(5000000000) << qint64(-1) << qint64(5000000000)
                              << "Searching… 2,147,483,647 matches · 2,147,483,647 files" << -1.0;
  }
  void progressTexts() {
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(qint64, matches);
    QFETCH(QString, status);
    QFETCH(double, fraction);
    FindInFilesDock panel(plugins_);
    pretend_running(panel, 4);
    panel.on_scan_progress(4, done, total, matches);
    QCOMPARE(panel.status_label_->text(), status);
    QCOMPARE(panel.search_strip_->fraction, fraction);
    QCOMPARE(panel.search_strip_->property("fraction").toDouble(), fraction);
    // The report carries epoch 3 while the panel is at 4, so neither the text nor the fraction may
    // move.
    panel.on_scan_progress(3, 1, 1, 1);  // an older search
    QCOMPARE(panel.status_label_->text(), status);
  }

  void finishedTexts_data() {
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<int>("files");
    QTest::addColumn<qint64>("matches");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("status");
    // The time is given to a tenth of a second: 1234 ms become "1.2 s".
    QTest::newRow("found") << qint64(1234) << 2 << qint64(5) << false << "" << "5 matches in 2 files · 1.2 s";
    QTest::newRow("one") << qint64(1000) << 1 << qint64(1) << false << "" << "1 match in 1 file · 1.0 s";
    QTest::newRow("with a note") << qint64(1234) << 2 << qint64(5) << false << "index 3 days old"
                                 << "5 matches in 2 files · 1.2 s · index 3 days old";
    // With no match the time is left out, but a note is still shown, as it may explain the empty
    // result.
    QTest::newRow("nothing") << qint64(5) << 0 << qint64(0) << false << "" << "Nothing found";
    QTest::newRow("nothing, with a note") << qint64(5) << 0 << qint64(0) << false << "no index"
                                          << "Nothing found · no index";
    // A stopped search drops both the time and the note and gives only what was found until then.
    QTest::newRow("stopped") << qint64(5) << 3 << qint64(7) << true << "no index" << "Stopped · 7 matches in 3 files";
    QTest::newRow("past int") << qint64(60000) << 1 << qint64(5000000000) << false << ""
                              << "2,147,483,647 matches in 1 file · 60.0 s";
  }
  void finishedTexts() {
    QFETCH(qint64, elapsed);
    QFETCH(int, files);
    QFETCH(qint64, matches);
    QFETCH(bool, stopped);
    QFETCH(QString, note);
    QFETCH(QString, status);
    FindInFilesDock panel(plugins_);
    pretend_running(panel, 9);
    // A late finish of the search before. Taking it would end the running state of search 9 while
    // its worker is still at work.
    panel.on_scan_finished(8, elapsed, files, matches, stopped, note);  // an older search
    QVERIFY(panel.running_);
    panel.on_scan_finished(9, elapsed, files, matches, stopped, note);
    QCOMPARE(panel.status_label_->text(), status);
    QVERIFY(!panel.running_);
    QVERIFY(panel.stop_button_->isHidden());
  }

  void stopHoldsWhileTheWorkerWindsDown() {
    FindInFilesDock panel(plugins_);
    pretend_running(panel, 2);
    panel.on_scan_progress(2, 10, -1, 4);
    const QString before = panel.status_label_->text();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape only asks for the stop. The flag is raised for the worker and the button goes, but
    // the panel counts as running until the worker reports its end.
    QVERIFY(panel.eventFilter(panel.search_edit_, &escape));
    QVERIFY(panel.stop_requested_);
    QVERIFY(panel.worker_->cancel);
    QVERIFY(panel.stop_button_->isHidden());
    // A worker that cleared the flag starting over sees it raised again.
    panel.worker_->cancel = false;
    panel.on_scan_progress(2, 20, -1, 8);
    QVERIFY(panel.worker_->cancel);
    // Progress that arrives after the request does not replace the text, so the count seems to
    // halt at the moment of the key press.
    QCOMPARE(panel.status_label_->text(), before);
    QVERIFY(panel.eventFilter(panel.search_edit_, &escape));  // consumed again while running

    panel.on_scan_finished(2, 100, 3, 8, true, QString());
    QVERIFY(!panel.eventFilter(panel.search_edit_, &escape));  // nothing runs: left to the field
  }

  void cancelLeavesThePanelIdle() {
    FindInFilesDock panel(plugins_);
    pretend_running(panel, 6);
    panel.status_label_->setText(QStringLiteral("Searching…"));
    panel.worker_->cancel = false;
    panel.cancel_search();
    // Taking the next epoch cuts the old search off: whatever it still sends carries 6 and is
    // ignored, so the panel can be idle at once without waiting for the worker. That is the
    // difference from a stop, which waits for the summary.
    QCOMPARE(panel.epoch_, 7u);
    QVERIFY(panel.worker_->cancel);
    QVERIFY(!panel.running_);
    QVERIFY(panel.search_strip_->isHidden());
    QVERIFY(panel.status_label_->text().isEmpty());
    panel.on_scan_finished(6, 10, 1, 1, false, QString());
    QVERIFY(panel.status_label_->text().isEmpty());
  }

  void searchStreamsResults() {
    QTemporaryDir temp;
    const QString root = temp.path();
    // 300 files, every tenth with the word on two lines, once twice on one.
    write_tree(root, 300, [](int i) {
      QByteArray text = "alpha\nbeta\n";
      if (i % 10 == 0) text += "the needle here\ngamma\nneedle and needle\n";
      return text;
    });
    QObject owner;
    // The table is complete before the search starts, so the worker can name the number of files
    // in its first report. The owner object is the key under which the roots are released at the
    // end.
    QVERIFY(file_table_test::registered(Tables::instance(), owner, {file_table_test::free_root(root)}));

    FindInFilesDock panel(plugins_);
    panel.resize(320, 600);
    panel.show();
    // Connected before the search starts, so that its first report is not missed.
    WorkerReports reports(panel.worker_);
    panel.set_folders(root, {root}, {}, QString(), QString());
    QTest::keyClicks(panel.search_edit_, QStringLiteral("needle"));
    QTest::keyClick(panel.search_edit_, Qt::Key_Return);
    QVERIFY(panel.running_);
    QVERIFY(search_over(reports, panel.epoch_));
    QVERIFY(!reports.progress.isEmpty());
    QCOMPARE(reports.progress.front().files_total, 300);  // the table knows how many files there are
    QTRY_VERIFY(!panel.running_);
    // Only the ends of the text are compared, since the time between them differs from run to run.
    QVERIFY(panel.status_label_->text().startsWith(QStringLiteral("90 matches in 30 files · ")));
    QVERIFY(panel.status_label_->text().endsWith(QStringLiteral(" s")));

    const SearchResultModel& model = *panel.model_;
    // One file row and two line rows for each of the 30 files. That this equals the 90 matches is
    // chance: the double match on one line still takes a single row.
    QCOMPARE(model.rowCount(), 30 * 3);
    QCOMPARE(model.index(0).data(SearchResultModel::KindRole).toInt(), 0);
    QVERIFY(model.index(0).data(SearchResultModel::FileNameRole).toString().endsWith(QStringLiteral(".txt")));
    QCOMPARE(model.index(2).data(SearchResultModel::LineNumberRole).toInt(), 4);
    QTRY_VERIFY(model.index(2).data(SearchResultModel::LoadedRole).toBool());
    QCOMPARE(model.index(2).data(SearchResultModel::LineTextRole).toString(), QStringLiteral("needle and needle"));
    QVERIFY(panel.result_tree_->visualRect(model.index(0)).isValid());
    Tables::instance().release(&owner);
  }

  void indexNarrowsTheSearch() {
    QTemporaryDir temp;
    const QString root = temp.filePath(QStringLiteral("src"));
    write_tree(root, 300, [](int i) {
      // Files 7, 107 and 207 of the 300 hold the word.
      return i % 100 == 7 ? QByteArray("one rare_marker_word\n") : QByteArray("common text\n");
    });
    const QString project_file = project::project_file_in(temp.path());
    // The root is registered under a project here, unlike the free folders of the other tests, so
    // that a content index is built for it.
    QCOMPARE(project::create(project_file, root).error, project::Error::None);
    QObject owner;
    QVERIFY(file_table_test::registered(Tables::instance(), owner, {{root, project_file, nullptr}}));
    // The search picks its files when it starts, so the index has to be ready by then. Otherwise
    // all 300 files could be read and the total would not be 3.
    QTRY_VERIFY_WITH_TIMEOUT(ContentIndexService::instance().search_index(root) != nullptr,
                             file_table_test::kScanTimeoutMs);
    QTRY_VERIFY(Tables::instance().is_watched(root));

    FindInFilesDock panel(plugins_);
    WorkerReports reports(panel.worker_);
    panel.set_folders(root, {root}, {}, QString(), QString());
    panel.search_edit_->setText(QStringLiteral("rare_marker_word"));
    panel.start_search();
    QVERIFY(search_over(reports, panel.epoch_));
    // The result alone would be the same without an index. The total of the first report shows
    // that the other 297 files were not even candidates.
    QCOMPARE(reports.progress.front().files_total, 3);  // only the files the index holds the word in
    QTRY_VERIFY(!panel.running_);
    QCOMPARE(panel.model_->store().file_count(), 3);
    Tables::instance().release(&owner);
  }

  void aNewSearchDropsTheOldOnesSignals() {
    QTemporaryDir temp;
    write_tree(temp.path(), 50, [](int) { return QByteArray("needle\n"); });
    FindInFilesDock panel(plugins_);
    WorkerReports reports(panel.worker_);
    panel.set_folders(temp.path(), {temp.path()}, {}, QString(), QString());
    panel.search_edit_->setText(QStringLiteral("needle"));
    panel.start_search();
    const quint64 first = panel.epoch_;
    // Started in the same turn, so signals of the first search can still be under way when the
    // second takes over.
    panel.start_search();
    QCOMPARE(panel.epoch_, first + 1);
    QVERIFY(search_over(reports, first + 1));
    QTRY_VERIFY(!panel.running_);
    // Both runs reported all 50 files; the list holds them once.
    QCOMPARE(panel.model_->store().file_count(), 50);
    const QString summary = panel.status_label_->text();
    QVERIFY(summary.startsWith(QStringLiteral("50 matches in 50 files")));
    MatchedFile stale;
    stale.path = temp.filePath(QStringLiteral("stale.txt"));
    stale.lines = {0};
    stale.counts = {1};
    stale.spans = {{0, 6}};
    panel.on_files_matched(first, {stale});
    panel.on_scan_finished(first, 1, 1, 1, true, QString());
    // The model adds rows in batches. Without the flush a wrongly accepted file could still be
    // waiting and the count would look right.
    panel.model_->flush();
    QCOMPARE(panel.model_->store().file_count(), 50);
    QCOMPARE(panel.status_label_->text(), summary);
  }

  void noticesFollowTheChecks() {
    QTemporaryDir temp;
    const QStringList roots{file_table_test::made_folder(temp, "alpha", {}),
                            file_table_test::made_folder(temp, "beta", {})};
    for (const QString& root : roots) write_tree(root, 5, [](int) { return QByteArray("needle\n"); });
    Tables& tables = Tables::instance();
    QObject owner;
    QList<Tables::Root> registered;
    for (const QString& root : roots) registered << file_table_test::free_root(root);
    // A first check builds the tables, which the release writes; registered
    // again, each loads its table and waits in its next check.
    QVERIFY(file_table_test::registered(tables, owner, registered));
    // Releasing drops the roots, so that registering them again counts as new and starts a second
    // check. The table files must be on disk first, or there would be nothing to load.
    tables.release(&owner);
    for (const Tables::Root& root : registered)
      QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Tables::table_file_for(root)), file_table_test::kScanTimeoutMs);
    QList<int> held;
    for (const QString& root : roots)
      held << stops().add(Tables::JobKind::Reconcile, root, Tables::SeamPoint::JobStarting);
    tables.set_roots(&owner, registered);
    for (const QString& root : roots)
      QTRY_VERIFY_WITH_TIMEOUT(tables.snapshot(root).table && tables.is_reconciling(root),
                               file_table_test::kScanTimeoutMs);

    FindInFilesDock panel(plugins_);
    QSignalSpy folders(&panel, &FindInFilesDock::foldersRequested);
    panel.set_folders(roots[0], roots, {}, QString(), QString());
    // The checks are already running, but the notice is about a search's results and there has
    // been no search yet.
    QVERIFY(panel.check_chip_.frame->isHidden());
    panel.search_edit_->setText(QStringLiteral("needle"));
    panel.start_search();
    QVERIFY(!panel.check_chip_.frame->isHidden());
    QCOMPARE(panel.check_chip_.text->text(), QStringLiteral("alpha is being checked — results may be incomplete"));
    QVERIFY(panel.done_chip_.frame->isHidden());
    // There is a query, so this searches again, now over both folders. The text names the first
    // one and counts the rest.
    panel.choose_scope(Scope::AllFolders);
    QCOMPARE(panel.check_chip_.text->text(),
             QStringLiteral("alpha and 1 more are being checked — results may be incomplete"));
    panel.check_chip_.action->click();
    QCOMPARE(folders.count(), 1);

    // The spy is made before the job is let go, so that the signal cannot pass unseen.
    QSignalSpy reconciled(&tables, &Tables::reconcileFinished);
    stops().let_go(held[0]);
    QTRY_COMPARE(file_table_test::count_of(reconciled, roots[0]), 1);
    // The notice follows each check that ends: alpha drops out and beta, still held, is named
    // alone.
    QCOMPARE(panel.check_chip_.text->text(), QStringLiteral("beta is being checked — results may be incomplete"));
    stops().let_go(held[1]);
    QTRY_VERIFY(panel.check_chip_.frame->isHidden());
    // The last check has ended, so the files may differ from what the search saw. The second
    // notice offers to repeat it.
    QVERIFY(!panel.done_chip_.frame->isHidden());
    const quint64 epoch = panel.epoch_;
    panel.done_chip_.action->click();  // "Repeat"
    QCOMPARE(panel.epoch_, epoch + 1);
    QVERIFY(panel.done_chip_.frame->isHidden());  // nothing was being checked this time

    // New rules rebuild a table; the notice lasts while the rebuild does.
    const int rebuild = stops().add(Tables::JobKind::Reconcile, roots[1], Tables::SeamPoint::JobStarting);
    registered[1].rules = file_table_test::excluding({"*.log"});
    // The same owner hands in its whole list again. Only beta's rules differ, so only its table is
    // rebuilt, and the stop keeps that going while the scope is changed.
    tables.set_roots(&owner, registered);
    QTRY_VERIFY(!panel.rebuild_chip_.frame->isHidden());
    panel.choose_scope(Scope::Folder);  // alpha is not being rebuilt
    // The notice depends on the folders in the scope, so it comes and goes with the scope while
    // the rebuild stands still.
    QVERIFY(panel.rebuild_chip_.frame->isHidden());
    panel.choose_scope(Scope::AllFolders);
    QVERIFY(!panel.rebuild_chip_.frame->isHidden());
    stops().let_go(rebuild);
    QTRY_VERIFY(panel.rebuild_chip_.frame->isHidden());
    tables.release(&owner);
  }

  void fragmentButtonFollowsTheSetting() {
    FindInFilesDock panel(plugins_);
    QVERIFY(!panel.fragment_button_->isChecked());
    SettingsStore::instance().setValue(QString(settings::kSearchShowFragment), true);
    // The panel listens to the setting, so a change made elsewhere reaches the button without a
    // new panel.
    QVERIFY(panel.fragment_button_->isChecked());
    SettingsStore::instance().setValue(QString(settings::kSearchShowFragment), false);
    QVERIFY(!panel.fragment_button_->isChecked());
  }

  void togglesStartAsStored() {
    SettingsStore& settings = SettingsStore::instance();
    // Stored before the panel is built, because it is the starting state of the toggles that is
    // tested. Both go back to false at the end, or later panels would search with them on.
    settings.setValue(QString(settings::kSearchRegex), true);
    settings.setValue(QString(settings::kSearchCaseSensitive), true);
    FindInFilesDock panel(plugins_);
    QVERIFY(panel.case_toggle_->isChecked());
    QVERIFY(!panel.word_toggle_->isChecked());
    QVERIFY(panel.regex_toggle_->isChecked());
    settings.setValue(QString(settings::kSearchRegex), false);
    settings.setValue(QString(settings::kSearchCaseSensitive), false);
  }

  void teardownWaitsForTheSearch() {
    QTemporaryDir temp;
    QByteArray text;
    // 400 lines in each of 3000 files make the search long enough to be caught in the middle.
    for (int line = 0; line < 400; ++line) text += "needle needle needle in a long line of hay\n";
    write_tree(temp.path(), 3000, [&](int) { return text; });
    auto panel = std::make_unique<FindInFilesDock>(plugins_);
    WorkerReports reports(panel->worker_);
    bool thread_finished = false;
    bool worker_deleted = false;
    // A direct connection runs the lambda in the thread that sends the signal. A queued one would
    // wait for this thread's event loop, which does not turn before the flags are checked.
    connect(panel->worker_thread_, &QThread::finished, this, [&] { thread_finished = true; }, Qt::DirectConnection);
    connect(panel->worker_, &QObject::destroyed, this, [&] { worker_deleted = true; }, Qt::DirectConnection);
    panel->set_folders(temp.path(), {temp.path()}, {}, QString(), QString());
    panel->search_edit_->setText(QStringLiteral("needle"));
    panel->start_search();
    // Two progress reports show that the worker is well inside its search, and the next line that
    // the panel has not seen its end.
    QTRY_VERIFY(reports.progress.count() >= 2);
    QVERIFY(panel->running_);
    // The destructor returns only after the thread has ended. That makes the two flags, set from
    // the worker's side, readable here without a lock.
    panel.reset();
    QVERIFY(thread_finished);
    QVERIFY(worker_deleted);
    // Whatever the worker had queued for the panel is gone with it.
    QCoreApplication::processEvents();
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::FindInFilesDockTest)
#include "FindInFilesDockTest.moc"
