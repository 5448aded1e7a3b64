// The main window's shell: its layout and chrome at construction, the
// autosave timer and pass, the window title, the status segments of the
// current tab and the order of teardown.
#include <QDir>
#include <QLayout>
#include <QFile>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTabBar>
#include <QToolButton>

#include <memory>

#include "AppTest.h"
#include "tests/app/editor/EditorTabTestSupport.h"
#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/AppRestart.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"
#include "app/view/TextView.h"
#include "app/widgets/EditorStatusBar.h"
#include "app/widgets/ExternalChangeBanner.h"
#include "app/widgets/QuarantineBanner.h"
#include "editor/document/Document.h"

namespace kiv_app {

namespace {

using editor_tab_test::sparse_file;
using editor_tab_test::write_file;

// Asks build_segments() for the texts instead of looking at the painted bar, so tests can use it
// on a window that was not shown.
QStringList segment_texts(const EditorStatusBar& bar) {
  QStringList texts;
  for (const EditorStatusBar::Seg& segment : bar.build_segments()) texts << segment.text;
  return texts;
}

// A file that can't be opened reads as empty, so a comparison with the expected bytes fails
// instead of the helper having to report an error.
QByteArray read_all(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<MainWindow> window;
  // Members are destroyed in reverse order, which would remove the folder before the window;
  // cleanup() therefore resets both by hand.
  std::unique_ptr<QTemporaryDir> dir;

  // A text tab added to the window; `path` empty for an untitled one.
  EditorWidget* add_tab(const QString& path, std::optional<editor::encoding::TextEncoding> encoding = std::nullopt) {
    // The new tab becomes the current one, which the title and segment tests rely on: they read
    // the window right after this call.
    return editor_tab_test::add_text_tab(*window->tabs, MainWindow::plugin_manager(), path, encoding);
  }

  // Goes to the document directly, at offset 0, so typing "edited " into "one\n" gives "edited
  // one\n".
  static void type_into(EditorWidget& tab, std::string_view bytes) { tab.document()->insert(0, bytes, 1); }

  EditorStatusBar& segments() { return *window->status_segments; }

 private slots:
  void init() {
    // Cleared before the window is built, because its constructor reads the settings: autosave
    // left on by one test would start the timer in the next.
    QSettings().clear();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    window = std::make_unique<MainWindow>();
  }

  void cleanup() {
    // The window goes first, so no tab outlives the folder its file lies in.
    window.reset();
    dir.reset();
  }

  void buildsTheShell() {
    QCOMPARE(window->size(), QSize(MainWindow::kInitialWidth, MainWindow::kInitialHeight));
    // Pins the numbers themselves; the comparison above would still pass if the two constants were
    // changed.
    QCOMPARE(window->size(), QSize(1280, 800));
    QCOMPARE(window->windowTitle(), QStringLiteral("Kiv"));
    QVERIFY(window->acceptDrops());
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Ready"));
    // Asked for (270, 800): the side panel keeps its width and the editor
    // column, the one that stretches, takes the rest of the window.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QSplitter& splitter = *window->main_splitter;
    // The sizes hold only once the window is laid out, hence the wait. With a splitter 1280 wide
    // and a handle of 5, for example, the editor column gets 1280 - 270 - 5 = 1005.
    QCOMPARE(splitter.sizes(), QList<int>({270, splitter.width() - 270 - splitter.handleWidth()}));
    QCOMPARE(window->main_splitter->widget(0), window->side_stack);
    QCOMPARE(window->side_stack->minimumWidth(), 180);
    QCOMPARE(window->page_stack->widget(0), window->main_splitter);
    QCOMPARE(window->page_stack->currentIndex(), 0);
    // The banner sits above the tabs in the editor column.
    QWidget* column = window->main_splitter->widget(1);
    QCOMPARE(window->tabs->parentWidget(), column);
    QCOMPARE(column->layout()->indexOf(window->quarantine_banner), 0);
    QCOMPARE(column->layout()->indexOf(window->tabs), 1);
    // A widget without a cursor of its own takes its parent's, so each of them is checked for
    // itself.
    for (QWidget* chrome : std::initializer_list<QWidget*>{window->menuBar(), window->statusBar(),
                                                           window->status_segments, window->tabs->tabBar()})
      QCOMPARE(chrome->cursor().shape(), Qt::ArrowCursor);

    QToolButton* pill = window->findChild<QToolButton*>(QStringLiteral("updatePill"));
    QVERIFY(pill != nullptr);
    // isHidden() asks about the pill's own state, not whether some parent keeps it off the screen.
    QVERIFY(pill->isHidden());
    QCOMPARE(pill->parentWidget(), window->status_segments->parentWidget());
    QVERIFY(!pill->icon().isNull());
  }

  void chromeFollowsThemeAndFonts() {
    QToolButton* pill = window->findChild<QToolButton*>(QStringLiteral("updatePill"));
    QVERIFY(pill != nullptr);
    ThemeManager& themes = ThemeManager::instance();
    // Going through both modes makes at least one pass a real change, whichever mode the window
    // started in.
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
      themes.setMode(mode);
      QCOMPARE(themes.mode(), mode);
      // The colour is written into the style sheet as text, so the sheet has to be built again on
      // a theme change. The tokens are read after setMode() for the same reason.
      QVERIFY2(pill->styleSheet().contains(css_rgba(themes.tokens().accentDim)), qPrintable(pill->styleSheet()));
    }

    // Nothing is called on the window here and no event loop runs, so the change has to reach the
    // widgets before setValue() returns.
    SettingsStore::instance().setValue(settings::kFontUiSize, 17);
    for (QWidget* widget : std::initializer_list<QWidget*>{window->menuBar(), window->tabs, window->tabs->tabBar(),
                                                           window->status_segments})
      QCOMPARE(widget->font().pointSize(), 17);
  }

  // Positive settings are held between 5 and 600 seconds, so 3 gives 5000 ms and 601 gives 600000
  // ms. Zero and negative values count as unset and give the default of 30 seconds, not the lower
  // bound.
  void autosaveIntervalFollowsTheSetting_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("interval_ms");
    QTest::newRow("below the least") << 3 << 5000;
    QTest::newRow("zero falls back") << 0 << 30000;
    QTest::newRow("negative falls back") << -4 << 30000;
    QTest::newRow("above the most") << 601 << 600000;
    QTest::newRow("in range") << 120 << 120000;
  }

  void autosaveIntervalFollowsTheSetting() {
    QFETCH(int, seconds);
    QFETCH(int, interval_ms);
    SettingsStore& store = SettingsStore::instance();
    store.setValue(settings::kAutosaveIntervalSec, seconds);
    // Storing an interval alone must not start the timer; the value is picked up when autosave is
    // switched on.
    QVERIFY(!window->autosave_timer->isActive());
    store.setValue(settings::kAutosaveEnabled, true);
    QVERIFY(window->autosave_timer->isActive());
    QCOMPARE(window->autosave_timer->interval(), interval_ms);
  }

  void autosaveTimerRunsOnlyWhileWanted() {
    SettingsStore& store = SettingsStore::instance();
    QVERIFY(!window->autosave_timer->isActive());
    store.setValue(settings::kAutosaveEnabled, true);
    QVERIFY(window->autosave_timer->isActive());
    // No interval was stored since init() cleared the settings, so this is the default.
    QCOMPARE(window->autosave_timer->interval(), 30000);
    // A running timer takes a new interval at once, without being switched off and on.
    store.setValue(settings::kAutosaveIntervalSec, 60);
    QVERIFY(window->autosave_timer->isActive());
    QCOMPARE(window->autosave_timer->interval(), 60000);
    store.setValue(settings::kAutosaveEnabled, false);
    QVERIFY(!window->autosave_timer->isActive());
    // A second window starts with the timer already running.
    store.setValue(settings::kAutosaveEnabled, true);
    // The setting doesn't change after this point, so only the constructor can have started the
    // timer.
    MainWindow second(nullptr, MainWindow::Folders::Empty);
    QVERIFY(second.autosave_timer->isActive());
  }

  // One tab that may be saved and four that may not, each for a different reason. All five are
  // edited before the pass, so being dirty can't be what tells them apart.
  void autosaveSavesOnlyTabsItMay() {
    SettingsStore::instance().setValue(settings::kAutosaveEnabled, true);
    const QString plain = write_file(*dir, QStringLiteral("plain.txt"), "one\n");
    EditorWidget* saved = add_tab(plain);
    QVERIFY(saved);
    type_into(*saved, "edited ");

    EditorWidget* untitled = add_tab(QString());
    type_into(*untitled, "draft");

    const QString locked = write_file(*dir, QStringLiteral("locked.txt"), "three\n");
    EditorWidget* read_only = add_tab(locked);
    QVERIFY(read_only);
    // Edited before it is locked, so the tab is both dirty and read-only when the pass reaches it.
    type_into(*read_only, "x");
    read_only->set_read_only(true);

    // Changed on disk while edited here: the user has to choose first.
    const QString changed = write_file(*dir, QStringLiteral("changed.txt"), "two\n");
    EditorWidget* external = add_tab(changed);
    QVERIFY(external);
    type_into(*external, "mine ");
    // The new content has 15 bytes where the old had 4, so the files differ in size even if their
    // timestamps are equal.
    QVERIFY(!write_file(*dir, QStringLiteral("changed.txt"), "theirs, longer\n").isEmpty());
    // Called directly instead of waiting for a file watcher, so the pending state can be checked
    // on the next line.
    external->on_file_changed(changed);
    QVERIFY(external->external_change_pending());

    // A character Windows-1251 has no byte for.
    const QString cyrillic = write_file(*dir, QStringLiteral("cp.txt"), "\xcf\xf0\xe8\n");
    EditorWidget* unencodable = add_tab(cyrillic, editor::encoding::TextEncoding::Windows1251);
    QVERIFY(unencodable);
    type_into(*unencodable, "\xe6\x97\xa5");
    // Confirms the obstacle before the pass, so that a tab still dirty afterwards is dirty for
    // this reason.
    QVERIFY(unencodable->document()->first_unmappable().has_value());

    window->autosave_now();

    // A save may finish after autosave_now() returns, so this waits for it. The other tabs are
    // checked only afterwards: checked at once, they would look dirty even with a save under way.
    QTRY_VERIFY(!saved->is_dirty());
    QCOMPARE(read_all(plain), QByteArray("edited one\n"));
    QVERIFY(untitled->is_dirty());
    QVERIFY(read_only->is_dirty());
    // The file is compared as well as the flag, since a save could write the file and still leave
    // the tab dirty.
    QCOMPARE(read_all(locked), QByteArray("three\n"));
    QVERIFY(external->is_dirty());
    QCOMPARE(read_all(changed), QByteArray("theirs, longer\n"));
    QVERIFY(unencodable->is_dirty());
    QCOMPARE(read_all(cyrillic), QByteArray("\xcf\xf0\xe8\n"));
  }

  // autosave_now() looks at the setting itself, so a direct call does nothing while autosave is
  // off, as it is after init().
  void autosaveLeavesTabsAloneWhenOff() {
    const QString path = write_file(*dir, QStringLiteral("off.txt"), "one\n");
    EditorWidget* tab = add_tab(path);
    QVERIFY(tab);
    type_into(*tab, "x");
    window->autosave_now();
    QVERIFY(tab->is_dirty());
    QCOMPARE(read_all(path), QByteArray("one\n"));
  }

  void autosaveReportsAFailedSave() {
    SettingsStore::instance().setValue(settings::kAutosaveEnabled, true);
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("gone")));
    const QString path = write_file(*dir, QStringLiteral("gone/lost.txt"), "one\n");
    EditorWidget* tab = add_tab(path);
    QVERIFY(tab);
    type_into(*tab, "x");
    // Removed only after the tab has loaded the file, so that opening succeeds and the save has no
    // folder to write to.
    QVERIFY(QDir(dir->filePath(QStringLiteral("gone"))).removeRecursively());

    window->autosave_now();

    // The message gives the file name without its folder. It is waited for because the failure may
    // be reported after the call returns.
    QTRY_COMPARE(window->statusBar()->currentMessage(), QStringLiteral("Autosave failed: lost.txt"));
    QVERIFY(tab->is_dirty());
  }

  void titleNamesTheCurrentTab() {
    QCOMPARE(window->windowTitle(), QStringLiteral("Kiv"));

    EditorWidget* untitled = add_tab(QString());
    QCOMPARE(window->windowTitle(), QStringLiteral("[Untitled] \u2014 Kiv"));
    type_into(*untitled, "draft");
    // The edit went straight into the document, so the test refreshes the title by hand before
    // looking for the star.
    window->update_title();
    QCOMPARE(window->windowTitle(), QStringLiteral("[Untitled]* \u2014 Kiv"));

    EditorWidget* source = add_tab(write_file(*dir, QStringLiteral("main.cpp"), "int main() {}\n"));
    QVERIFY(source);
    QCOMPARE(window->windowTitle(), QStringLiteral("main.cpp \u2014 Kiv"));
    type_into(*source, "// ");
    window->update_title();
    QCOMPARE(window->windowTitle(), QStringLiteral("main.cpp* \u2014 Kiv"));

    // Deleting the widgets also takes them out of the tabs. The title must then return to the bare
    // name without a call to update_title().
    delete source;
    delete untitled;
    QCOMPARE(window->windowTitle(), QStringLiteral("Kiv"));
  }

  // The text after the last dot, in upper case, names the format, so "dump.tar.gz" gives GZ; a
  // name without a dot gives TEXT.
  void formatSegmentComesFromTheExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");
    QTest::newRow("no extension") << QStringLiteral("Makefile") << QStringLiteral("TEXT");
    QTest::newRow("lower case") << QStringLiteral("main.cpp") << QStringLiteral("CPP");
    QTest::newRow("mixed case") << QStringLiteral("Notes.MkD") << QStringLiteral("MKD");
    QTest::newRow("last of two") << QStringLiteral("dump.tar.gz") << QStringLiteral("GZ");
  }

  void formatSegmentComesFromTheExtension() {
    QFETCH(QString, name);
    QFETCH(QString, format);
    QVERIFY(add_tab(write_file(*dir, name, "text\n")));
    QCOMPARE(segment_texts(segments()).last(), format);
  }

  void segmentsDescribeATextTab() {
    EditorWidget* tab = add_tab(write_file(*dir, QStringLiteral("main.cpp"), "int x;\r\nint yz;\r\n"));
    QVERIFY(tab);
    tab->view()->carets().set_primary_range(11, 11);
    window->update_status_segments();
    QCOMPARE(segment_texts(segments()),
             QStringList({QStringLiteral("Ln 2, Col 5"), QStringLiteral("UTF-8"), QStringLiteral("CRLF"),
                          QStringLiteral("CPP")}));

    // Only a text tab's encoding segment opens the encodings.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QSignalSpy clicks(&segments(), &EditorStatusBar::encodingClicked);
    QTest::mouseClick(&segments(), Qt::LeftButton, {}, segments().encodingSegmentRect().center());
    QCOMPARE(clicks.count(), 1);

    EditorWidget* untitled = add_tab(QString());
    QCOMPARE(segment_texts(segments()).last(), QStringLiteral("TEXT"));
    delete untitled;
    delete tab;
    QVERIFY(segments().build_segments().isEmpty());
  }

  void segmentsNameEncodingAndSizeMode_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("mode");
    QTest::newRow("raw code page of 1 GiB")
        << QStringLiteral("huge") << QStringLiteral("Windows-1251 · not decoded") << QStringLiteral("HugeSlice");
    QTest::newRow("code page of 10 MiB, decoded")
        << QStringLiteral("large") << QStringLiteral("Windows-1251") << QStringLiteral("LargeText");
    QTest::newRow("mapped UTF-8") << QStringLiteral("utf8") << QStringLiteral("UTF-8") << QStringLiteral("LargeText");
  }

  void segmentsNameEncodingAndSizeMode() {
    QFETCH(QString, kind);
    QFETCH(QString, encoding);
    QFETCH(QString, mode);
    const QString path = dir->filePath(kind + QStringLiteral(".txt"));
    std::optional<editor::encoding::TextEncoding> forced;
    if (kind == QStringLiteral("huge")) {
      // A hole of 1 GiB after a Cyrillic line.
      QVERIFY(!sparse_file(*dir, kind + QStringLiteral(".txt"), std::uint64_t{1} << 30, "\xcf\xf0\xe8\n").isEmpty());
      forced = editor::encoding::TextEncoding::Windows1251;
    } else if (kind == QStringLiteral("large")) {
      // 4 bytes repeated 10 * 2^18 times make 10485760 bytes, exactly 10 MiB.
      QVERIFY(!write_file(*dir, kind + QStringLiteral(".txt"), QByteArray("\xcf\xf0\xe8\n").repeated(10 << 18))
                   .isEmpty());
      forced = editor::encoding::TextEncoding::Windows1251;
    } else {
      // 5 bytes repeated 2^20 times make 5 MiB. No encoding is forced here, so the tab has to
      // arrive at UTF-8 by itself.
      QVERIFY(!write_file(*dir, kind + QStringLiteral(".txt"), QByteArray("line\n").repeated(1 << 20)).isEmpty());
    }
    EditorWidget* tab = add_tab(path, forced);
    QVERIFY(tab);
    const QStringList texts = segment_texts(segments());
    // A list's contains() compares whole entries, so plain "Windows-1251" does not match the
    // segment that adds "not decoded".
    QVERIFY2(texts.contains(encoding), qPrintable(texts.join(u'|')));
    QVERIFY2(texts.contains(mode), qPrintable(texts.join(u'|')));
  }

  // Tabs left to the base class would be deleted as its children, after MainWindow's own
  // destructor body and members are gone. The tab's destroyed signal is used to look at the window
  // at that moment.
  void destroyingTheWindowDeletesTabsFirst() {
    EditorWidget* tab = add_tab(write_file(*dir, QStringLiteral("a.txt"), "a\n"));
    QVERIFY(tab);
    const QPointer<QTimer> timer = window->autosave_timer;
    const QPointer<EditorStatusBar> bar = window->status_segments;
    bool inside_window = false;
    bool members_alive = false;
    // unique_ptr::reset() clears the pointer before it deletes the object, so the callback can't
    // reach the window through `window`.
    MainWindow* raw = window.get();
    connect(tab, &QObject::destroyed, this, [&] {
      // Still inside ~MainWindow: the base class has not taken over.
      inside_window = qobject_cast<MainWindow*>(static_cast<QObject*>(raw)) != nullptr && raw->is_closing();
      members_alive = !timer.isNull() && !bar.isNull();
    });
    window.reset();
    // Both flags start as false, so a signal that never came fails here too.
    QVERIFY(inside_window);
    QVERIFY(members_alive);
  }

  void closingHidesAndMarksTheWindow() {
    window->show();
    // close() returns true only if the window accepted the event. The object lives on until
    // cleanup(), hidden and marked as closing.
    QVERIFY(window->close());
    QVERIFY(window->isHidden());
    QVERIFY(window->is_closing());
  }

  // Last: the armed restart stays armed for the rest of the process.
  void restartArmsTheRelaunchAndEndsTheLoop() {
    QTimer stuck;
    stuck.setSingleShot(true);
    // Ends the loop with 1 after five seconds, so a restart that never ends it fails the test
    // instead of hanging it.
    connect(&stuck, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    stuck.start(5000);
    // Called before exec(), and exit() has no effect on a loop that isn't running yet, so the end
    // has to arrive as a later event.
    window->restart_application();
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(app_restart::armed());
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::MainWindowTest)
#include "MainWindowTest.moc"
