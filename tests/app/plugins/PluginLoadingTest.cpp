// Loading native plug-ins at start: the Qt-version gate and its sidecar,
// which files count as plug-ins, the turned-off list, the plug-in themes and
// the panel's switches as the main window handles them. The fixture
// plug-ins (fixtures/ThemePlugin.c) are copied into a temporary folder per
// case; the real paper theme comes from the program's plug-in folder.
#include "AppTest.h"

#include "app/io/FsPath.h"
#include "app/plugins/PluginGate.h"
#include "app/plugins/PluginThemes.h"
#include "app/plugins/PluginsPanel.h"
#include "app/shell/MainWindow.h"
#include "app/theme/ThemeManager.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/ToggleSwitch.h"
#include "editor/plugins/PluginManager.h"

#include <QFile>
#include <QLibraryInfo>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <vector>

using namespace kiv_app;

namespace {

const QString kFixtures = QStringLiteral(KIV_TEST_PLUGIN_DIR);
const QString kPaperPlugin = QStringLiteral(KIV_PLUGIN_DIR "/parchment_scheme.so");
constexpr char kPaperPluginId[] = "com.editor.theme.paper-gradients";
const QString kPaperThemeId = QStringLiteral("paper-gradients");
const QString kFixtureThemeId = QStringLiteral("fixture-theme");

// Version "6.7" gives {"qt":{"version":"6.7"}}. The version is put in unescaped, so it must not
// contain quotes or backslashes.
QByteArray sidecar_of(const QString& version) {
  return QStringLiteral("{\"qt\":{\"version\":\"%1\"}}").arg(version).toUtf8();
}

// A failed check returns from this helper only: the test is marked as failed, but the caller goes
// on with its next line.
void write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
  QCOMPARE(file.write(bytes), bytes.size());
}

// QFile::copy does not overwrite, so the target name must still be free in the folder.
void copy_fixture(const QString& fixture, const QString& target) {
  QVERIFY2(QFile::copy(kFixtures + QLatin1Char('/') + fixture, target), qPrintable(target));
}

// Sorted, so that a comparison does not depend on the order in which the folder's files were
// loaded.
std::vector<std::string> loaded_ids() {
  std::vector<std::string> ids;
  for (const editor::LoadedPlugin& plugin : MainWindow::plugin_manager().plugins()) ids.emplace_back(plugin.info->id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Whether the process has `path` mapped: a library that was never opened is not.
bool is_mapped(const QString& path) {
  // Linux lists the path of every mapped file here, so the whole listing is searched for the
  // library's path as plain text.
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return false;
  return maps.readAll().contains(path.toUtf8());
}

QStringList theme_ids(const std::vector<ThemeDocument>& themes) {
  QStringList ids;
  for (const ThemeDocument& theme : themes) ids.append(theme.id);
  return ids;
}

// Compares the full text, since the text on screen may be elided. Gives null when no row has the
// name or when the row has no switch; the panel's widget tree keeps ownership.
ToggleSwitch* toggle_of(PluginsPanel* panel, const QString& name) {
  for (QWidget* row : panel->findChildren<QWidget*>(QStringLiteral("pluginRow"))) {
    for (ElidedLabel* label : row->findChildren<ElidedLabel*>(QStringLiteral("pluginName"))) {
      if (label->full_text() == name) return row->findChild<ToggleSwitch*>();
    }
  }
  return nullptr;
}

// Reads through a fresh QSettings, so the tests see what the window has stored. A missing key
// gives an empty list.
QStringList disabled_setting() {
  return QSettings().value(MainWindow::kDisabledPluginsKey).toStringList();
}

}  // namespace

class PluginLoadingTest : public QObject {
  Q_OBJECT

 private slots:
  // The plug-in manager and the settings outlive a single case, so loaded plug-ins and
  // switched-off ids would leak into the next one. The ids are a fixed list: a case that switches
  // off another plug-in has to add its id here.
  void cleanup() {
    editor::PluginManager& manager = MainWindow::plugin_manager();
    manager.unload_all();
    for (const char* id : {"test.plain", "test.themed", "test.badtheme", kPaperPluginId}) manager.set_enabled(id, true);
    QSettings().remove(MainWindow::kDisabledPluginsKey);
  }

  // Only major and minor count. A plug-in is skipped when its sidecar names a readable version
  // that differs there from the running Qt; the patch number plays no part.
  void gateDecisions_data() {
    QTest::addColumn<QByteArray>("sidecar");
    QTest::addColumn<QString>("running");
    QTest::addColumn<int>("decision");
    QTest::newRow("older minor with a patch") << sidecar_of("6.7.3") << "6.8.1" << kSkipPlugin;
    QTest::newRow("same minor, other patch") << sidecar_of("6.8.0") << "6.8.1" << kLoadPlugin;
    QTest::newRow("same major.minor") << sidecar_of("6.8") << "6.8.1" << kLoadPlugin;
    QTest::newRow("other major") << sidecar_of("7") << "6.8.1" << kSkipPlugin;
    // A missing minor counts as 0: "6" is read as 6.0, which differs from 6.8.1 but matches 6.0.2
    // in the next row.
    QTest::newRow("no minor against minor 8") << sidecar_of("6") << "6.8.1" << kSkipPlugin;
    QTest::newRow("no minor against minor 0") << sidecar_of("6") << "6.0.2" << kLoadPlugin;
    // From here on no version can be read from the sidecar, for a different reason in each row,
    // and the plug-in loads. The gate needs evidence of a mismatch to skip one.
    QTest::newRow("invalid JSON") << QByteArray("{\"qt\":") << "6.8.1" << kLoadPlugin;
    QTest::newRow("not an object") << QByteArray("[\"6.7\"]") << "6.8.1" << kLoadPlugin;
    QTest::newRow("qt is a string") << QByteArray("{\"qt\":\"6.7\"}") << "6.8.1" << kLoadPlugin;
    QTest::newRow("version is a number") << QByteArray("{\"qt\":{\"version\":6.7}}") << "6.8.1" << kLoadPlugin;
    QTest::newRow("empty version") << sidecar_of("") << "6.8.1" << kLoadPlugin;
    QTest::newRow("no digits") << sidecar_of("abc") << "6.8.1" << kLoadPlugin;
    QTest::newRow("empty bytes") << QByteArray() << "6.8.1" << kLoadPlugin;
  }

  void gateDecisions() {
    QFETCH(QByteArray, sidecar);
    QFETCH(QString, running);
    QFETCH(int, decision);
    QCOMPARE(plugin_manifest_decision(sidecar, QVersionNumber::fromString(running)), decision);
  }

  // Takes the sidecar's path through three states: nothing there, a folder, a real file. The
  // folder must be removed before the file can take its name. The running version is passed in, so
  // the outcome does not depend on the Qt that runs the test.
  void decideReadsTheSidecarBesideTheLibrary() {
    QTemporaryDir dir;
    const QVersionNumber running(6, 8, 1);
    const std::filesystem::path library = to_fs_path(dir.filePath(QStringLiteral("format.so")));
    QCOMPARE(to_qstring(plugin_sidecar_path(library)), dir.filePath(QStringLiteral("format.json")));
    QCOMPARE(decide_plugin_load(library, running), kLoadPlugin);  // no sidecar
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("format.json")));
    QCOMPARE(decide_plugin_load(library, running), kLoadPlugin);  // not a regular file
    QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("format.json")));
    write_file(dir.filePath(QStringLiteral("format.json")), sidecar_of("6.7"));
    QCOMPARE(decide_plugin_load(library, running), kSkipPlugin);
  }

  // Only "<name>.so" files load, links followed; one built for another minor
  // of the running Qt is skipped with a warning and never opened.
  void loadsOnlyLibrariesForTheRunningQt() {
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    // load_plugins takes only a folder, so the sidecars here have to be written around the Qt that
    // is really running.
    const QVersionNumber running = QLibraryInfo::version();
    copy_fixture(QStringLiteral("plain.so"), dir.filePath(QStringLiteral("plain.so")));
    write_file(dir.filePath(QStringLiteral("plain.json")),
               sidecar_of(QStringLiteral("%1.%2").arg(running.majorVersion()).arg(running.minorVersion())));
    const QString other_qt = dir.filePath(QStringLiteral("other.so"));
    copy_fixture(QStringLiteral("themed.so"), other_qt);
    // One minor above the running one is a mismatch under any Qt: with 6.8 running, this sidecar
    // says 6.9.
    write_file(dir.filePath(QStringLiteral("other.json")),
               sidecar_of(QStringLiteral("%1.%2").arg(running.majorVersion()).arg(running.minorVersion() + 1)));
    // These are copies of a working library, so only their names can keep them out: the suffix is
    // in upper case or is not at the end.
    for (const char* ignored : {"FORMAT.SO", "x.so.txt", "x.so.1"}) {
      copy_fixture(QStringLiteral("themed.so"), dir.filePath(QLatin1String(ignored)));
    }
    // The library lies outside the scanned folder and can be reached only through link.so. It has
    // no sidecar, which does not stop it from loading.
    const QString target = elsewhere.filePath(QStringLiteral("bad_theme.so"));
    copy_fixture(QStringLiteral("bad_theme.so"), target);
    QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("link.so"))));

    MainWindow window;
    // Expected messages must be announced before the call that logs them. One that never comes
    // fails the test, so these lines also check that both warnings are given.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Skipping plugin built against an incompatible Qt: ") + other_qt));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Theme plugin test\\.badtheme: .+")));
    window.load_plugins(to_fs_path(dir.path()));

    // The absence of test.themed covers both the library for the other Qt and the three files with
    // unsuitable names, as all are copies of it.
    QCOMPARE(loaded_ids(), (std::vector<std::string>{"test.badtheme", "test.plain"}));
    QVERIFY(!is_mapped(other_qt));
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Plugins loaded: 2"));
    // The broken theme does not unload its plug-in; it only offers none.
    QVERIFY(collect_plugin_themes(MainWindow::plugin_manager()).empty());
  }

  void missingFolderLoadsNothing() {
    QTemporaryDir dir;
    // A regular file where the folder should be must be treated just like a missing folder.
    const QString file = dir.filePath(QStringLiteral("plugins"));
    write_file(file, "not a folder");
    MainWindow window;
    for (const QString& folder : {dir.filePath(QStringLiteral("missing")), file}) {
      QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Plugin directory not found: ") + folder));
      window.load_plugins(to_fs_path(folder));
      QVERIFY(MainWindow::plugin_manager().plugins().empty());
      QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Plugins loaded: 0"));
    }
  }

  // A turned-off plug-in is loaded and counted, shown switched off, and no
  // finder returns it until its switch is turned on again.
  void turnedOffPluginLoadsButStaysHidden() {
    QTemporaryDir dir;
    copy_fixture(QStringLiteral("plain.so"), dir.filePath(QStringLiteral("plain.so")));
    copy_fixture(QStringLiteral("themed.so"), dir.filePath(QStringLiteral("themed.so")));
    // The list names test.plain twice and also an id that no plug-in here has, to show how later
    // changes treat such entries.
    QSettings().setValue(MainWindow::kDisabledPluginsKey,
                         QStringList{QStringLiteral("test.plain"), QStringLiteral("other"), QStringLiteral("test.plain")});
    MainWindow window;
    window.load_plugins(to_fs_path(dir.path()));
    const editor::PluginManager& manager = MainWindow::plugin_manager();

    QCOMPARE(manager.plugins().size(), size_t(2));
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Plugins loaded: 2"));
    // The finder stands in for the plug-in's visibility: it has a result only while test.plain is
    // switched on, as themed.so offers no such provider.
    QVERIFY(!manager.find_vcs_provider());
    ToggleSwitch* toggle = toggle_of(window.plugins_side_panel(), QStringLiteral("Fixture test.plain"));
    QVERIFY(toggle);
    QVERIFY(!toggle->isChecked());

    // The same pointer is clicked again below, so the panel must keep its row widgets when a
    // switch changes.
    toggle->click();
    QVERIFY(manager.find_vcs_provider());
    // Switching on removes both copies of the id at once and leaves the unknown one alone.
    QCOMPARE(disabled_setting(), QStringList{QStringLiteral("other")});
    toggle->click();
    QVERIFY(!manager.find_vcs_provider());
    // Switching off appends the id once, after the entries that were kept.
    QCOMPARE(disabled_setting(), (QStringList{QStringLiteral("other"), QStringLiteral("test.plain")}));
  }

  // Themes come from every enabled plug-in with a theme text, whatever its
  // capability bits, in load order; switching a plug-in off takes its theme
  // away at once and on brings it back.
  void themesFollowTheirPluginsSwitch() {
    QTemporaryDir dir;
    QVERIFY2(QFile::copy(kPaperPlugin, dir.filePath(QStringLiteral("parchment_scheme.so"))), qPrintable(kPaperPlugin));
    copy_fixture(QStringLiteral("themed.so"), dir.filePath(QStringLiteral("themed.so")));
    // The paper plug-in starts switched off, so the first checks find only the fixture's theme
    // although both plug-ins are loaded.
    QSettings().setValue(MainWindow::kDisabledPluginsKey, QStringList{QLatin1String(kPaperPluginId)});
    MainWindow window;
    window.load_plugins(to_fs_path(dir.path()));
    editor::PluginManager& manager = MainWindow::plugin_manager();
    ThemeManager& themes = ThemeManager::instance();

    QCOMPARE(theme_ids(collect_plugin_themes(manager)), QStringList{kFixtureThemeId});
    QVERIFY(!themes.plugin_theme(kPaperThemeId));
    QVERIFY(themes.plugin_theme(kFixtureThemeId));

    window.on_plugin_toggled(QLatin1String(kPaperPluginId), true);
    // The order of loading is not assumed: the expected list is built from the manager's own list,
    // whichever plug-in came first.
    QStringList in_load_order;
    for (const editor::LoadedPlugin& plugin : manager.plugins()) {
      // The string_view makes this a comparison of text; two plain char pointers would be compared
      // by address.
      in_load_order.append(plugin.info->id == std::string_view(kPaperPluginId) ? kPaperThemeId : kFixtureThemeId);
    }
    QCOMPARE(theme_ids(collect_plugin_themes(manager)), in_load_order);
    QVERIFY(themes.plugin_theme(kPaperThemeId));

    // Only the switched-off plug-in's theme may go. The fixture's theme has to stay known to the
    // theme manager.
    window.on_plugin_toggled(QLatin1String(kPaperPluginId), false);
    QVERIFY(!themes.plugin_theme(kPaperThemeId));
    QVERIFY(themes.plugin_theme(kFixtureThemeId));
  }
};

KIV_APP_TEST_MAIN(PluginLoadingTest)
#include "PluginLoadingTest.moc"
