// The plug-ins panel: the rows made of plug-in records and web plug-in
// metadata, the groups and widgets built from them, the style, elision,
// switches and rebuilding on theme changes; and the painted switch itself.
// A grab of a filled panel is written to the build's screenshot folder.
#include "AppTest.h"

#include "app/plugins/PluginRows.h"
#include "app/plugins/PluginsPanel.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/ToggleSwitch.h"

#include <QDir>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <functional>

using namespace kiv_app;

// Lets a test table hold functions as column values. It has to stand outside any namespace and
// ahead of the first use of the type.
Q_DECLARE_METATYPE(std::function<void(EditorPluginInfo&)>)

namespace {

using InfoChange = std::function<void(EditorPluginInfo&)>;

// A null entry ends each list, as the record takes only a pointer to its start. The record does
// not copy the lists, so they must outlive it.
const char* const kCsvExtensions[] = {"csv", "tsv", nullptr};
const char* const kLanguages[] = {"cpp", "python", nullptr};

// Starts from a zeroed record and applies the change last, so a case can clear a default as well
// as add to it. The texts are literals, so their pointers stay valid in the returned copy.
EditorPluginInfo record(const InfoChange& change) {
  EditorPluginInfo info{};
  info.api_version = EDITOR_PLUGIN_API_VERSION;
  info.id = "test.row";
  info.name = "Row";
  info.version = "1.2";
  change(info);
  return info;
}

// Makes a row directly, without a plug-in record, for the tests that are about widgets and not
// about the conversion.
PluginRowInfo row(const QString& id, const QString& name, bool enabled = true) {
  PluginRowInfo info;
  info.id = id;
  info.name = name;
  info.version = QStringLiteral("1.0");
  info.role = QStringLiteral(".txt");
  info.enabled = enabled;
  return info;
}

// Finds labels at any depth below the widget. ElidedLabel is a QLabel too, but its text may be
// shortened to fit, so the full text is taken instead.
QStringList texts_of(const QWidget* widget, const char* object_name) {
  QStringList texts;
  for (const QLabel* label : widget->findChildren<QLabel*>(QLatin1String(object_name))) {
    const auto* elided = qobject_cast<const ElidedLabel*>(label);
    texts.append(elided ? elided->full_text() : label->text());
  }
  return texts;
}

QList<QWidget*> row_widgets(const PluginsPanel& panel) {
  return panel.findChildren<QWidget*>(QStringLiteral("pluginRow"));
}

}  // namespace

class PluginsPanelTest : public QObject {
  Q_OBJECT

 private slots:
  // Each case states one change to the base record and the four texts expected from it. Together
  // they fix which source wins for the role: extensions before syntax languages, version control
  // before theme, renderer before tool, and a dash when nothing applies.
  void nativeRows_data() {
    QTest::addColumn<InfoChange>("change");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("description");
    const QString dash = QString::fromUtf16(kNoRole);
    // Without a name the id takes its place, so the row still says which plug-in it is.
    QTest::newRow("null name shows the id")
        << InfoChange([](EditorPluginInfo& i) { i.name = nullptr; }) << "test.row" << "1.2" << dash << "";
    QTest::newRow("extensions beat syntax languages") << InfoChange([](EditorPluginInfo& i) {
      i.supported_extensions = kCsvExtensions;
      i.syntax_languages = kLanguages;
    }) << "Row" << "1.2" << ".csv .tsv" << "";
    QTest::newRow("syntax languages")
        << InfoChange([](EditorPluginInfo& i) { i.syntax_languages = kLanguages; }) << "Row" << "1.2"
        << "syntax: cpp, python" << "";
    QTest::newRow("version control beats theme")
        << InfoChange([](EditorPluginInfo& i) { i.capabilities = EDITOR_CAP_VCS | EDITOR_CAP_THEME; }) << "Row"
        << "1.2" << "version control" << "";
    QTest::newRow("renderer beats tool")
        << InfoChange([](EditorPluginInfo& i) { i.capabilities = EDITOR_CAP_RENDERER | EDITOR_CAP_TOOL; })
        << "Row" << "1.2" << "renderer" << "";
    QTest::newRow("theme") << InfoChange([](EditorPluginInfo& i) { i.capabilities = EDITOR_CAP_THEME; }) << "Row"
                           << "1.2" << "theme" << "";
    // The rich reader and writer bits give no role of their own, so the dash stays and the
    // description carries the meaning.
    QTest::newRow("rich reader with a description") << InfoChange([](EditorPluginInfo& i) {
      i.capabilities = EDITOR_CAP_RICH_READER | EDITOR_CAP_RICH_WRITER;
      i.description = "EPUB reader/writer";
    }) << "Row" << "1.2" << dash << "EPUB reader/writer";
    QTest::newRow("no version") << InfoChange([](EditorPluginInfo& i) { i.version = nullptr; }) << "Row" << ""
                                << dash << "";
  }

  void nativeRows() {
    QFETCH(InfoChange, change);
    // Passes false for enabled, so the check below proves that the argument reaches the row.
    const PluginRowInfo info = plugin_row_info(record(change), false);
    QCOMPARE(info.id, QStringLiteral("test.row"));
    // QTEST compares with the table column of that name directly, so these columns need no QFETCH.
    QTEST(info.name, "name");
    QTEST(info.version, "version");
    QTEST(info.role, "role");
    QTEST(info.description, "description");
    QVERIFY(!info.enabled && !info.core && !info.sandboxed);
  }

  // What the rows show: the meta line, the version badge only with a
  // version, and a web row's "core" badge instead of a switch.
  void rowWidgetsShowTheirParts() {
    // The version is taken away here so that the row has no badge, while the web row below has
    // one.
    const PluginRowInfo epub =
        plugin_row_info(record([](EditorPluginInfo& i) {
                          i.version = nullptr;
                          i.capabilities = EDITOR_CAP_RICH_READER;
                          i.description = "EPUB reader/writer";
                        }),
                        true);
    const PluginRowInfo web = core_plugin_row_info(QJsonObject{{QStringLiteral("id"), QStringLiteral("org.kiv.web")},
                                                              {QStringLiteral("name"), QStringLiteral("Web")},
                                                              {QStringLiteral("version"), QStringLiteral("1.0.0")}});
    QVERIFY(web.core && web.enabled && web.description.isEmpty());
    PluginsPanel panel;
    panel.set_plugins({epub, web});
    const QList<QWidget*> rows = row_widgets(panel);
    QCOMPARE(rows.size(), 2);
    // Role and description are joined by a middle dot. With no role the dash is shown in its
    // place, so the line still begins with a role.
    QCOMPARE(texts_of(rows[0], "pluginMeta"), QStringList{QStringLiteral("\u2014  \u00b7  EPUB reader/writer")});
    QVERIFY(texts_of(rows[0], "pluginVer").isEmpty());
    QVERIFY(rows[0]->findChild<ToggleSwitch*>());
    QCOMPARE(texts_of(rows[1], "pluginName"), QStringList{QStringLiteral("Web")});
    QCOMPARE(texts_of(rows[1], "pluginVer"), QStringList{QStringLiteral("1.0.0")});
    // The web row has no description, so its line is the role alone, without a separator.
    QCOMPARE(texts_of(rows[1], "pluginMeta"), QStringList{QStringLiteral("web preview")});
    QCOMPARE(texts_of(rows[1], "pluginCore"), QStringList{QStringLiteral("core")});
    // A core row cannot be switched off from the panel.
    QVERIFY(!rows[1]->findChild<ToggleSwitch*>());
  }

  void emptyGroupsSaySo() {
    PluginsPanel panel;
    panel.set_plugins({});
    // The native group comes first and the sandboxed one second, in the empty notes as well as in
    // the titles. Both groups keep their title when they have no rows.
    QCOMPARE(texts_of(&panel, "pluginEmpty"),
             (QStringList{QStringLiteral("No plugins loaded"), QStringLiteral("WASM tier not available yet")}));
    QCOMPARE(texts_of(&panel, "pluginGroupTitle"),
             (QStringList{QStringLiteral("TRUSTED  \u00b7  native \u00b7 C ABI v1"),
                          QStringLiteral("SANDBOXED  \u00b7  WASM \u00b7 isolated")}));
  }

  void styleSheetTakesTheThemeTokens() {
    PluginsPanel panel;
    const ThemeTokens& t = ThemeManager::instance().tokens();
    // Written out in full instead of asking the panel's own function, so a change to the style is
    // noticed. All seven values are filled in by one arg call, so a percent sign inside a value is
    // not taken for another placeholder.
    const QString expected =
        QStringLiteral(
            "QLabel#pluginHead { color:%1; background:%2; padding:8px 10px; font-size:11px; font-weight:600; "
            "letter-spacing:0.6px; }QScrollArea#pluginScroll { background:%2; border:none; }QWidget#pluginGroupHead "
            "{ background:%3; }QLabel#pluginGroupTitle { color:%1; font-size:10px; font-weight:600; "
            "letter-spacing:0.5px; }QLabel#pluginName { color:%4; font-family:%5; font-size:12px; }QLabel#pluginVer, "
            "QLabel#pluginCore { color:%1; border:1px solid %6; border-radius:3px; padding:0 4px; font-size:10px; "
            "}QLabel#pluginMeta { color:%7; font-size:11px; }QLabel#pluginEmpty { color:%7; font-size:11px; "
            "font-style:italic; }")
            .arg(t.textDim.name(), t.panel.name(), css_rgba(t.accentDim), t.text.name(), t.mono, css_rgba(t.border),
                 t.textFaint.name());
    QCOMPARE(panel.styleSheet(), expected);
  }

  // A long name is elided to the panel's width instead of widening it.
  void longNamesAreElided() {
    QWidget side;
    // The panel sits in a layout inside a window of fixed starting width. If the long name set the
    // minimum width, the layout would push the window beyond 270 pixels.
    side.resize(270, 400);
    auto* layout = new QVBoxLayout(&side);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new PluginsPanel(&side);
    layout->addWidget(panel);
    side.show();
    QVERIFY(QTest::qWaitForWindowExposed(&side));
    const QString long_name = QStringLiteral("A plug-in name far too long for any side panel ").repeated(4);
    panel->set_plugins({row(QStringLiteral("long"), long_name)});
    QCoreApplication::sendPostedEvents();
    auto* name = panel->findChild<ElidedLabel*>(QStringLiteral("pluginName"));
    QVERIFY(name);
    // The text is shortened once the label has its final width, which may take a few more events,
    // so the check is retried. 0x2026 is the ellipsis character.
    QTRY_VERIFY(name->text().endsWith(QChar(0x2026)));
    QCOMPARE(name->full_text(), long_name);
    QCOMPARE(panel->width(), 270);
    const auto* scroll = panel->findChild<QScrollArea*>(QStringLiteral("pluginScroll"));
    // The rows must fit the visible area too; otherwise the name would only have moved the excess
    // into sideways scrolling.
    QVERIFY(scroll->widget()->width() <= scroll->viewport()->width());
  }

  // A switch updates every stored row of its id and reports once; the panel
  // keeps its widgets. Building never reports.
  void switchReportsWithoutRebuilding() {
    PluginsPanel panel;
    // Connected before the rows are made, so a signal sent while building would be counted.
    QSignalSpy toggled(&panel, &PluginsPanel::pluginToggled);
    panel.set_plugins({row(QStringLiteral("a"), QStringLiteral("A")), row(QStringLiteral("b"), QStringLiteral("B"), false),
                       row(QStringLiteral("a"), QStringLiteral("A again"))});
    // Carries out pending deletions first, so the list taken below holds only widgets that are
    // meant to stay.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(toggled.count(), 0);
    const QList<QWidget*> before = row_widgets(panel);
    QVERIFY(!before[1]->findChild<ToggleSwitch*>()->isChecked());

    before[0]->findChild<ToggleSwitch*>()->click();
    QCOMPARE(toggled.count(), 1);
    // The signal carries the id and the new state, not the row's position.
    QCOMPARE(toggled.at(0), (QVariantList{QStringLiteral("a"), false}));
    // Rows 0 and 2 share the id "a", so one click turns both off. Row 1 belongs to "b" and was off
    // from the start.
    QVERIFY(!panel.plugins()[0].enabled && panel.plugins()[1].enabled == false && !panel.plugins()[2].enabled);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Compares the widget pointers, so rows rebuilt with equal contents would fail. The deletions
    // run just before make sure that a replaced row is really gone.
    QCOMPARE(row_widgets(panel), before);
  }

  // A theme change rebuilds a visible panel at once and a hidden one when it
  // is next shown.
  void themeChangeRebuilds() {
    ThemeManager& themes = ThemeManager::instance();
    PluginsPanel panel;
    panel.set_plugins({row(QStringLiteral("a"), QStringLiteral("A"))});
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // A QPointer becomes null when its widget is destroyed, which is how the test notices that the
    // row was replaced.
    QPointer<QWidget> first = row_widgets(panel).first();
    // The theme manager is shared, so the mode outlasts the test. Starting from dark, this change
    // goes to light and the one below goes back.
    themes.setMode(themes.mode() == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
    QTRY_VERIFY(!first);
    QCOMPARE(panel.styleSheet(), PluginsPanel::style_sheet(themes.tokens()));

    panel.hide();
    QPointer<QWidget> second = row_widgets(panel).first();
    themes.setMode(themes.mode() == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
    // Runs any deletion already scheduled. Without this, a row that was about to go would still
    // pass the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(second);
    panel.show();
    QTRY_VERIFY(!second);
    // The rebuild works from the stored rows: one was set, and exactly one must be there, with no
    // old widget left beside it.
    QCOMPARE(row_widgets(panel).size(), 1);
  }

  void switchPaintsItsKnob() {
    const ThemeTokens& tokens = ThemeManager::instance().tokens();
    ToggleSwitch toggle;
    // The points checked below follow from this size. Half the height is 9, so the knob's centre
    // lies at x = 9 when off and at 34 - 9 = 25 when on, both at y = 9.
    QCOMPARE(toggle.size(), QSize(34, 18));
    QCOMPARE(toggle.grab().toImage().pixelColor(9, 9), tokens.text);
    toggle.setChecked(true);
    QCOMPARE(toggle.grab().toImage().pixelColor(25, 9), tokens.accentText);
    // With the knob moved to the right, its former place shows the track in the accent colour.
    QCOMPARE(toggle.grab().toImage().pixelColor(9, 9), tokens.accent);
  }

  // For people to look at: a panel with native rows, one off, and web rows.
  void grabFilledPanel() {
    // Nothing about the look is compared. The test fails only if the panel does not appear or the
    // picture cannot be written.
    PluginsPanel panel;
    panel.resize(300, 420);
    PluginRowInfo paper = row(QStringLiteral("paper"), QStringLiteral("Paper \u00b7 Gradients"));
    paper.role = QStringLiteral("theme");
    paper.description = QStringLiteral("Warm paper colour theme, light and dark.");
    PluginRowInfo epub = row(QStringLiteral("epub"), QStringLiteral("EPUB"), false);
    // Given the same dash that the conversion uses when a record has no role, so the picture shows
    // such a row as well.
    epub.role = QString::fromUtf16(kNoRole);
    epub.description = QStringLiteral("EPUB reader/writer");
    const PluginRowInfo web = core_plugin_row_info(QJsonObject{
        {QStringLiteral("id"), QStringLiteral("org.kiv.sheetview")},
        {QStringLiteral("name"), QStringLiteral("WebView Renderer")},
        {QStringLiteral("version"), QStringLiteral("1.0.0")}});
    panel.set_plugins({paper, epub, row(QStringLiteral("csv"), QStringLiteral("CSV / TSV")), web});
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Saving an image does not create missing folders, so the target folder is made first; mkpath
    // also succeeds when it already exists.
    QVERIFY(QDir().mkpath(QStringLiteral(KIV_SCREENSHOT_DIR)));
    QVERIFY(panel.grab().save(QStringLiteral(KIV_SCREENSHOT_DIR "/plugins-panel.png")));
  }
};

KIV_APP_TEST_MAIN(PluginsPanelTest)
#include "PluginsPanelTest.moc"
