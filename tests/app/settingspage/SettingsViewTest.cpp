// The settings page: its shell (rail, toolbar, scroll area, sheets, the
// width of the column), the commands its event filter runs, resetting a
// category, the content frame shared by every category, and the rows of
// the Appearance category.
#include "AppTest.h"

#include <QFile>
#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "SettingsPageTestSupport.h"
#include "app/help/HelpTarget.h"
#include "app/services/SidecarStore.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/settingspage/Picker.h"
#include "app/settingspage/Segmented.h"
#include "app/settingspage/SettingsView.h"
#include "app/settingspage/SwatchRow.h"
#include "app/shell/Modal.h"
#include "app/shell/UiLanguage.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"
#include "app/theme/UiTheme.h"
#include "app/updates/UpdateInterval.h"
#include "editor/recovery/LineIndexSidecar.h"

namespace kiv_app {

using namespace settings_page_test;

namespace {

bool updates_on() { return true; }
bool updates_off() { return false; }

// Both singletons outlive every test. Whatever a test sets in them has to be undone by init or
// cleanup.
ThemeManager& themes() { return ThemeManager::instance(); }
SettingsStore& store() { return SettingsStore::instance(); }

// Counts the paint events of one widget.
struct PaintCounter : QObject {
  // Counts from the installation of the filter on. A test that wants the paints after a certain
  // step sets it back to 0 first.
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // False lets the event go on to the widget, which then paints as usual. True would swallow the
    // paint.
    return false;
  }
};

// Sends a release without a press before it, because the view's event filter runs its commands on
// the release. The event goes straight to `widget`, so the view need not be shown.
void release(QWidget* widget) { QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(2, 2)); }

}  // namespace

// Each test builds its own view with make_view, mostly after storing the settings the page should
// read, and then looks at its members or sends events to its children. The theme, the stored
// settings and the updates probe are shared by the whole process, so init gives every test, and
// every data row, the same start: no stored keys, slate and dark. Pages are replaced rather than
// updated, so a widget found before a category switch, a reset or a theme change belongs to the
// old page and must be looked up again.
class SettingsViewTest : public QObject {
  Q_OBJECT

  std::unique_ptr<SettingsView> view;

  // The probe has to be set before the view is constructed, since tests read the finished rail
  // straight after this call.
  void make_view(SettingsView::UpdatesProbe probe = &updates_off) {
    SettingsView::set_updates_probe(probe);
    view = std::make_unique<SettingsView>();
  }
  // The category entries of the rail, in the order findChildren meets them, which the rail test
  // compares as well. It tests isHidden and not isVisible: most tests leave the view unshown, and
  // then isVisible is false for all its children.
  QList<QWidget*> rail_items() const {
    QList<QWidget*> items;
    for (QWidget* child : view->rail_widget->findChildren<QWidget*>())
      if (child->property("catId").isValid() && !child->isHidden()) items.append(child);
    return items;
  }
  // Null when the rail has no visible entry for `id`. release does not check for null, so a caller
  // must be sure that the entry exists.
  QWidget* rail_item(const QString& id) const {
    for (QWidget* item : rail_items())
      if (item->property("catId").toString() == id) return item;
    return nullptr;
  }
  // The first descendant of that type and object name, or null. Names are not unique:
  // "settingsResetBtn" is used in the toolbar and on the page.
  template <typename T>
  T* named(const char* name) const {
    return view->findChild<T*>(QLatin1String(name));
  }
  // Ui-theme files whose graphite direction has corners of `radius` px,
  // applied.
  void use_radius(int radius) {
    // Works on the text of the built-in file: the corner radius is replaced in place and the rest
    // stays as it is. This depends on the exact spelling `"radius": 3`. If that changed, the
    // replacement would find nothing, the radius would stay 3, and the comparison at the end would
    // fail for 0, 1, 2 and 6.
    QFile original(QString::fromLatin1(kGraphiteThemeResource));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QByteArray json = original.readAll();
    json.replace("\"radius\": 3", "\"radius\": " + QByteArray::number(radius));
    const QString path = theme_folder.filePath(QStringLiteral("ui-graphite-%1.json").arg(radius));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(json) == json.size());
    // Closing writes out what is still buffered. Without it the theme manager could read a file
    // that is not yet complete.
    file.close();
    themes().setUiThemeFiles(QString::fromLatin1(kSlateThemeResource), path);
    // Going by way of slate makes the step to graphite a real change of direction, whichever of
    // the two was set before.
    themes().setDirection(ThemeDirection::slate);
    themes().setDirection(ThemeDirection::graphite);
    QCOMPARE(themes().tokens().radius, radius);
  }

  // Removed with the test object, after the last test. cleanup points the theme manager back to
  // the built-in files, so it does not keep a path into this folder.
  QTemporaryDir theme_folder;

 private slots:
  // Qt Test runs this before every test function and every data row. The expected defaults, such
  // as scheme index 1 for dark or a row margin of 11 px for slate, hold because of it.
  void init() {
    QSettings().clear();
    themes().setDirection(ThemeDirection::slate);
    themes().setMode(ThemeMode::dark);
  }
  void cleanup() {
    // The view goes first. Otherwise the theme changes below would reach a live view and, if it is
    // shown, rebuild its page once more.
    view.reset();
    themes().setUiThemeFiles(QString::fromLatin1(kSlateThemeResource), QString::fromLatin1(kGraphiteThemeResource));
    themes().setDirection(ThemeDirection::slate);
    themes().setMode(ThemeMode::dark);
    SettingsView::set_updates_probe(nullptr);
  }

  // An equal minimum and maximum mean a fixed size: 236 px for the rail's width, 48 px for the
  // toolbar's height. The search label has upper limits only, so it may shrink in a narrow window.
  void buildsTheShell() {
    make_view();
    QCOMPARE(view->current_category, QStringLiteral("appearance"));
    QCOMPARE(view->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(view->rail_widget->objectName(), QStringLiteral("settingsRail"));
    QCOMPARE(view->rail_widget->minimumWidth(), 236);
    QCOMPARE(view->rail_widget->maximumWidth(), 236);

    auto* toolbar = named<QWidget>("settingsToolbar");
    QVERIFY(toolbar);
    QCOMPARE(toolbar->minimumHeight(), 48);
    QCOMPARE(toolbar->maximumHeight(), 48);
    QCOMPARE(toolbar->layout()->contentsMargins(), QMargins(28, 0, 28, 0));
    QCOMPARE(toolbar->layout()->spacing(), 12);
    auto* filter = named<QLabel>("settingsFilter");
    QCOMPARE(filter->text(), QStringLiteral("Search settings…"));
    QCOMPARE(filter->maximumHeight(), 30);
    QCOMPARE(filter->maximumWidth(), 360);

    QWidget* reset = toolbar->findChild<QWidget*>(QStringLiteral("settingsResetBtn"));
    QVERIFY(reset);
    // The property sets this button apart from the restart button, which has the same object name
    // but carries isRestartBtn.
    QVERIFY(reset->property("isResetButton").toBool());
    QCOMPARE(reset->maximumHeight(), 30);
    QCOMPARE(reset->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!reset->findChild<QLabel*>(QStringLiteral("settingsResetIcon"))->pixmap().isNull());
    QCOMPARE(reset->findChild<QLabel*>(QStringLiteral("settingsResetText"))->text(), QStringLiteral("Reset section"));

    QCOMPARE(view->scroll_area->objectName(), QStringLiteral("settingsScroll"));
    QVERIFY(view->scroll_area->widgetResizable());
    QCOMPARE(view->scroll_area->frameShape(), QFrame::NoFrame);
    QCOMPARE(view->scroll_area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(view->scroll_area->widget(), view->page_widget);
    QCOMPARE(help::context_of(view.get()), help::kSettingsLink);

    auto* head = view->rail_widget->findChild<QLabel*>(QStringLiteral("settingsRailHead"));
    QCOMPARE(head->text(), QStringLiteral("Settings"));
  }

  void theRailOffersUpdatesOnlyWhereSupported_data() {
    QTest::addColumn<bool>("supported");
    QTest::newRow("without updates") << false;
    QTest::newRow("with updates") << true;
  }
  void theRailOffersUpdatesOnlyWhereSupported() {
    QFETCH(bool, supported);
    make_view(supported ? &updates_on : &updates_off);
    QStringList ids;
    for (QWidget* item : rail_items()) ids.append(item->property("catId").toString());
    QStringList expected{"appearance", "fonts", "editor", "indent", "files", "search", "reading"};
    if (supported) expected.append(QStringLiteral("updates"));
    QCOMPARE(ids, expected);
    // An id that the rail does not offer must be refused here too, or the page could show a
    // category without a rail entry.
    view->show_category(QStringLiteral("updates"));
    QCOMPARE(view->current_category, supported ? QStringLiteral("updates") : QStringLiteral("appearance"));
  }

  // Ids are compared exactly, so "Search" is as unknown as the empty string, and "appearance" is
  // the category already shown. The unchanged page pointer proves that nothing was rebuilt, which
  // the category name alone would not show.
  void invalidOrShownCategoriesChangeNothing() {
    make_view();
    QWidget* page = view->page_widget;
    for (const QString& id : {QStringLiteral("appearance"), QStringLiteral("Search"), QString()}) {
      view->show_category(id);
      QCOMPARE(view->current_category, QStringLiteral("appearance"));
      QCOMPARE(view->page_widget, page);
    }
    view->show_category(QStringLiteral("search"));
    QCOMPARE(view->current_category, QStringLiteral("search"));
    QVERIFY(view->page_widget != page);
  }

  void railItemsFollowTheDirection() {
    make_view();
    QCOMPARE(rail_items().first()->height(), 32);
    themes().setDirection(ThemeDirection::graphite);
    // The view is not shown, and a hidden view puts off its rebuild until it is. The rail is
    // therefore built by hand to get the graphite height of 29 px instead of 32.
    view->build_rail();
    QCOMPARE(rail_items().first()->height(), 29);
    QCOMPARE(rail_items().first()->cursor().shape(), Qt::PointingHandCursor);
  }

  // The width is the viewport's less 56, kept between 320 and 720: 300 gives 244 and so 320, 500
  // gives 444, and 1000 gives 944 and so 720. The 56 equals the page's left and right margins of
  // 28 each. At 56 or less nothing is left over, and the column keeps the width it had.
  void theColumnFollowsTheViewport_data() {
    QTest::addColumn<int>("viewport");
    QTest::addColumn<int>("expected");
    QTest::newRow("too narrow") << 40 << 500;
    QTest::newRow("one short of room") << 56 << 500;
    QTest::newRow("at least 320") << 300 << 320;
    QTest::newRow("room of 56") << 500 << 444;
    QTest::newRow("at most 720") << 1000 << 720;
  }
  void theColumnFollowsTheViewport() {
    QFETCH(int, viewport);
    QFETCH(int, expected);
    make_view();
    view->resize(1200, 700);
    // Qt delivers a resize at once to a visible widget but holds it back for a hidden one. Without
    // showing the view, the comparisons would run before the column is adjusted.
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    // Set after the showing, which may size the column itself. 500 is not the result of any row
    // with room, so finding it again means that the resize left the column alone.
    view->content_column->setFixedWidth(500);
    // The view watches the viewport's resizes.
    view->scroll_area->viewport()->resize(viewport, 400);
    QCOMPARE(view->content_column->minimumWidth(), expected);
    QCOMPARE(view->content_column->maximumWidth(), expected);
  }

  // The corner is the theme's radius less 2, but not below 0: 6 gives 4, while 1 would give -1 and
  // becomes 0.
  void cornersFollowTheThemeRadius_data() {
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("corner");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 0;
    QTest::newRow("2") << 2 << 0;
    QTest::newRow("6") << 6 << 4;
  }
  void cornersFollowTheThemeRadius() {
    QFETCH(int, radius);
    QFETCH(int, corner);
    make_view();
    use_radius(radius);
    // Called by hand because the view is hidden and would not take over the new theme by itself
    // until shown.
    view->apply_theme();
    const QString sheet = view->styleSheet();
    const QString expected = QStringLiteral("border-radius:%1px;").arg(corner);
    QCOMPARE(sheet.count(expected), 2);  // the search label and the buttons
    // The same count for any radius rules out a third rule with another value, which the line
    // above would miss.
    QCOMPARE(sheet.count(QStringLiteral("border-radius:")), 2);
    QVERIFY(view->rail_widget->styleSheet().contains(css_rgba(themes().tokens().border)));
  }

  // The numbers are positions: 0 for day, 1 for week, 2 for month. The comparison is exact, so
  // "Day", "months" and the empty string are unknown and give 1, the same as "week".
  void intervalFromString_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty") << QString() << 1;
    QTest::newRow("week") << QStringLiteral("week") << 1;
    QTest::newRow("Day") << QStringLiteral("Day") << 1;
    QTest::newRow("months") << QStringLiteral("months") << 1;
    QTest::newRow("day") << QStringLiteral("day") << 0;
    QTest::newRow("month") << QStringLiteral("month") << 2;
  }
  void intervalFromString() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(updates::interval_from_string(text.toStdString()), expected);
  }

  void escapeAsksToClose() {
    make_view();
    QSignalSpy close(view.get(), &SettingsView::closeRequested);
    QTest::keyClick(view.get(), Qt::Key_A);
    QTest::keyClick(view.get(), Qt::Key_Escape);
    // One signal for two keys: the A asked for nothing, and Escape asked once.
    QCOMPARE(close.size(), 1);
  }

  void releasesRunTheButtonsCommands() {
    make_view();
    store().setValue(QString(settings::kAppearanceDensity), QStringLiteral("dense"));
    // Relies on the lookup reaching the toolbar's button before the page's restart button of the
    // same name. The removed key proves that it was the right one.
    release(named<QWidget>("settingsResetBtn"));
    QVERIFY(!stored(settings::kAppearanceDensity));

    QSignalSpy restart(view.get(), &SettingsView::restartRequested);
    QWidget* restart_button = nullptr;
    // Searched for after the reset, because the reset has replaced the page and a button found
    // earlier would be on its way out.
    for (QWidget* button : view->page_widget->findChildren<QWidget*>(QStringLiteral("settingsResetBtn")))
      if (button->property("isRestartBtn").toBool()) restart_button = button;
    QVERIFY(restart_button);
    release(restart_button);
    QCOMPARE(restart.size(), 1);

    release(rail_item(QStringLiteral("fonts")));
    QCOMPARE(view->current_category, QStringLiteral("fonts"));
    // Looked up afresh, since the item that took the release need not be the one the rail holds
    // after the switch.
    QVERIFY(rail_item(QStringLiteral("fonts")));
  }

  // Stores the line index of a small text, which puts one file into the sidecar folder, and then
  // checks that the command removes it. The path and the 7 in the key are sample values; no such
  // text file has to exist.
  void clearIndexCacheEmptiesTheSidecarFolder() {
    make_view();
    const QByteArray text = "one\ntwo\n";
    editor::BufferLineIndex index;
    index.scan_original(std::string_view(text.constData(), std::size_t(text.size())));
    SidecarStore::store(QStringLiteral("/tmp/settings-view.txt"),
                        editor::make_sidecar_key(text.constData(), std::uint64_t(text.size()), 7), index);
    // Reads the folder anew at each call, so the same lambda serves before and after the command.
    const auto sidecars = [] {
      return QDir(SidecarStore::cache_dir()).entryList({QLatin1Char('*') + SidecarStore::kSuffix}, QDir::Files);
    };
    // Needs a folder without other sidecars at the start. It also proves that there is something
    // to clear, without which the last check would mean nothing.
    QCOMPARE(sidecars().size(), 1);
    // A bare widget does for a button: the event filter recognises the command by the property, so
    // neither a category page nor a caption is needed. The view is its parent and deletes it in
    // cleanup.
    auto* button = new QWidget(view.get());
    button->setProperty("isClearIndexCacheBtn", true);
    button->installEventFilter(view.get());
    release(button);
    QVERIFY(sidecars().isEmpty());
  }

  void aThemeRefreshPaintsTheShownPageOnce() {
    make_view();
    view->resize(1000, 700);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    // A local of the test, so it is gone before cleanup deletes the view. Qt drops a destroyed
    // filter object from the widgets it watched.
    PaintCounter counter;
    view->installEventFilter(&counter);
    // Lets paints left over from the showing run out before the count starts at 0. Otherwise one
    // of them could be counted as the paint of the theme change.
    QCoreApplication::processEvents();
    counter.paints = 0;
    // Becomes null when the page is deleted, so the same pointer serves for both checks: replaced
    // at once, and gone a few turns later.
    QPointer<QWidget> old_page = view->page_widget;
    themes().setMode(ThemeMode::light);
    QVERIFY(view->page_widget != old_page);  // rebuilt at once, being visible
    QTRY_COMPARE(counter.paints, 1);
    // A late restyle of a new child would come within a few turns.
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    QVERIFY(!old_page);
    QCOMPARE(counter.paints, 1);
  }

  void aHiddenPageWaitsForItsShowing() {
    make_view();
    QWidget* old_page = view->page_widget;
    themes().setMode(ThemeMode::light);
    // A hidden view keeps its page, although the page's colours are now out of date. The rebuild
    // is made up for in show, before that call returns.
    QCOMPARE(view->page_widget, old_page);
    view->show();
    QVERIFY(view->page_widget != old_page);
    // A new theme list arrives queued and rebuilds as well.
    QWidget* shown_page = view->page_widget;
    emit themes().themesChanged();
    // Checked before any event is processed. This is what tells a queued rebuild from a direct
    // one, as the wait below would succeed with either.
    QCOMPARE(view->page_widget, shown_page);
    QTRY_VERIFY(view->page_widget != shown_page);
  }

  void theActiveRailItemShowsTheWashAndTheBar() {
    make_view();
    view->resize(1000, 700);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const QImage active = rail_item(QStringLiteral("appearance"))->grab().toImage();
    const QImage other = rail_item(QStringLiteral("fonts"))->grab().toImage();
    const QColor accent = themes().tokens().accent;
    const int middle = active.height() / 2;
    // Column 1 lies within the bar at the item's left edge. The differences of the three channels
    // may add up to 6, so a slightly blended accent still counts.
    const QColor bar = active.pixelColor(1, middle);
    QVERIFY2(std::abs(bar.red() - accent.red()) + std::abs(bar.green() - accent.green()) +
                     std::abs(bar.blue() - accent.blue()) <= 6,
             qPrintable(bar.name() + " is not the accent " + accent.name()));
    // The wash covers the item, away from its icon and title.
    const int x = active.width() - 4;
    QVERIFY(active.pixelColor(x, middle) != other.pixelColor(x, middle));
    // The same colour near the top edge and in the middle means that the wash fills the height of
    // the item. In the inactive item the left edge equals the right part, so it has no bar.
    QCOMPARE(active.pixelColor(x, 2), active.pixelColor(x, middle));
    QCOMPARE(other.pixelColor(x, middle), other.pixelColor(1, middle));
  }

  // The keys stand in the order in which the reset reports them, since the test compares the lists
  // as they are. A key added to a category belongs here at the same position. The values need not
  // make sense for their keys: what counts is that something is stored.
  void resetRemovesTheCategorysKeys_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QVariant>("value");  // stored in every key
    QTest::newRow("appearance") << QStringLiteral("appearance")
                                << QStringList{settings::kAppearanceDensity, settings::kAppearanceAccent,
                                               settings::kAppearanceLanguage}
                                << QVariant(QStringLiteral("x"));
    QTest::newRow("fonts") << QStringLiteral("fonts")
                           << QStringList{settings::kFontEditorFamily, settings::kFontEditorSize,
                                          settings::kFontEditorLineHeight, settings::kFontUiFamily,
                                          settings::kFontUiSize, settings::kFontPanelFamily, settings::kFontPanelSize}
                           << QVariant(17);
    QTest::newRow("files") << QStringLiteral("files")
                           << QStringList{settings::kFileEncoding, settings::kFileEol, settings::kFileBigFileMiB,
                                          settings::kFileRecentFilesMax, settings::kSessionRestoreTabs,
                                          settings::kSessionKeepUnsaved, settings::kAutosaveEnabled,
                                          settings::kAutosaveIntervalSec, settings::kFileIndexCache,
                                          settings::kFileWatchExternalChanges}
                           << QVariant(QStringLiteral("x"));
  }
  void resetRemovesTheCategorysKeys() {
    QFETCH(QString, category);
    QFETCH(QStringList, keys);
    QFETCH(QVariant, value);
    // Starts away from the defaults. Only so can the end of the test tell that resetting the
    // appearance also brings back slate and dark, and that the other categories leave the theme
    // alone.
    themes().setDirection(ThemeDirection::graphite);
    themes().setMode(ThemeMode::light);
    make_view();
    view->show_category(category);
    for (const QString& key : keys) store().setValue(key, value);
    store().setValue(QString(settings::kEditorWordWrap), true);  // another category's
    // Created after the values are stored, because setValue reports changes as well and those
    // would be in the list.
    QSignalSpy changed(&store(), &SettingsStore::changed);
    QWidget* page = view->page_widget;
    view->reset_current_category();
    QStringList reset;
    for (const QList<QVariant>& signal : changed) reset.append(signal.first().toString());
    // An exact match: no key left out, none reported twice, and no key of another category. For
    // the appearance it holds three keys, though the theme changes too.
    QCOMPARE(reset, keys);
    // Asks the platform settings and not the store, which could answer with a default for a key
    // that is gone.
    for (const QString& key : keys) QVERIFY2(!QSettings().contains(key), qPrintable(key));
    QVERIFY(stored(settings::kEditorWordWrap));
    QVERIFY(view->page_widget != page);
    const bool appearance = category == QLatin1StringView("appearance");
    QCOMPARE(themes().themeId(), appearance ? QString(kSlateThemeId) : QString(kGraphiteThemeId));
    QCOMPARE(themes().mode(), appearance ? ThemeMode::dark : ThemeMode::light);
  }

  void anUnknownCategoryHasATitleOnly() {
    make_view();
    // Goes past show_category, which would refuse the id. Even without a category the page gets
    // its title label and its margins, and it does not crash.
    view->build_content(QStringLiteral("nothing"));
    QCOMPARE(static_cast<QLabel*>(view->title_label)->text(), QString());
    QVERIFY(rows_of(view->page_widget).isEmpty());
    QCOMPARE(view->page_widget->layout()->contentsMargins(), QMargins(28, 14, 28, 36));
  }

  void rowsShareOneFrame_data() {
    QTest::addColumn<bool>("graphite");
    QTest::addColumn<int>("margin");
    QTest::newRow("slate") << false << 11;
    QTest::newRow("graphite") << true << 8;
  }
  // The direction is set before the view is built, because margins and border colour are fixed
  // when the rows are made.
  void rowsShareOneFrame() {
    QFETCH(bool, graphite);
    QFETCH(int, margin);
    themes().setDirection(graphite ? ThemeDirection::graphite : ThemeDirection::slate);
    make_view();
    QCOMPARE(static_cast<QLabel*>(view->title_label)->text(), QStringLiteral("Appearance"));
    const QList<QWidget*> rows = rows_of(view->page_widget);
    // The six include the restart row, which is built along with the others and merely hidden. The
    // indices used here and in the theme test, such as 3 for the variant, count it too if it comes
    // before them.
    QCOMPARE(rows.size(), 6);
    // The selector names the row itself. A plain border-top without it would be passed on to the
    // labels and controls inside the row.
    const QString sheet =
        QStringLiteral("QWidget#settingsRow { border-top:1px solid %1; }").arg(css_rgba(themes().tokens().border));
    for (QWidget* row : rows) {
      QCOMPARE(row->styleSheet(), sheet);
      QCOMPARE(row->layout()->contentsMargins(), QMargins(0, margin, 0, margin));
      QCOMPARE(row->layout()->spacing(), 20);
    }
    QCOMPARE(texts_of(rows[0]), QStringList({"Interface language", "Menus, dialogs and messages"}));
    QCOMPARE(texts_of(rows[5]), QStringList{"Accent color"});
  }

  // The old page outlives build_content and is deleted from the event loop. A control whose click
  // causes the rebuild, such as the variant picker, sits on that page and has to last until its
  // own event handler returns.
  void theOldPageGoesOnTheNextTurn() {
    make_view();
    QPointer<QWidget> old_page = view->page_widget;
    view->build_content(QStringLiteral("appearance"));
    QVERIFY(old_page);
    QVERIFY(view->scroll_area->widget() != old_page);
    QTRY_VERIFY(!old_page);
  }

  // "ru" and "es" select options 1 and 2. The comparison is exact, so "RU" and "en-US" fall back
  // to option 0, English.
  void languageSegmentReadsTheStoredCode_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    QTest::newRow("ru") << QStringLiteral("ru") << 1;
    QTest::newRow("es") << QStringLiteral("es") << 2;
    QTest::newRow("RU") << QStringLiteral("RU") << 0;
    QTest::newRow("en-US") << QStringLiteral("en-US") << 0;
  }
  void languageSegmentReadsTheStoredCode() {
    QFETCH(QString, stored);
    QFETCH(int, index);
    // A precondition: the captions expected throughout these tests are the English ones.
    QCOMPARE(active_ui_language(), settings::UiLanguage::English);
    // Stored before the view is built, because the page reads the value while it makes the
    // control.
    store().setValue(QString(settings::kAppearanceLanguage), stored);
    make_view();
    QCOMPARE(named<Segmented>("uiLanguageSeg")->index(), index);
    QCOMPARE(named<Segmented>("uiLanguageSeg")->options(), QStringList({"English", "Русский", "Español"}));
  }

  void theRestartRowFollowsTheChosenLanguage() {
    make_view();
    // Searches again at each call, as switching categories replaces the rows. The row is known by
    // its property, so its position may change. Its state is read with isHidden because the view
    // itself is not shown.
    const auto restart_row = [this] {
      for (QWidget* row : rows_of(view->page_widget))
        if (row->property("uiLanguageRestartRow").toBool()) return row;
      return static_cast<QWidget*>(nullptr);
    };
    QVERIFY(restart_row()->isHidden());
    auto* language = named<Segmented>("uiLanguageSeg");
    click_segment(language, 1);
    QCOMPARE(store().value(QString(settings::kAppearanceLanguage)).toString(), QStringLiteral("ru"));
    QVERIFY(!restart_row()->isHidden());
    // The program runs in English, so going back to it needs no restart and the row disappears.
    // The choice is still stored as "en" and not removed.
    click_segment(language, 0);
    QCOMPARE(store().value(QString(settings::kAppearanceLanguage)).toString(), QStringLiteral("en"));
    QVERIFY(restart_row()->isHidden());
    click_segment(language, 2);
    QCOMPARE(store().value(QString(settings::kAppearanceLanguage)).toString(), QStringLiteral("es"));

    // Changes the setting without the control. The visit to another category then forces a new
    // page, which must work out from the stored code alone that the row is to be seen.
    store().setValue(QString(settings::kAppearanceLanguage), QStringLiteral("ru"));
    view->show_category(QStringLiteral("fonts"));
    view->show_category(QStringLiteral("appearance"));
    QVERIFY(!restart_row()->isHidden());
    QCOMPARE(texts_of(restart_row()), QStringList{"The new language applies after a restart"});
  }

  // "Dense" with a capital counts as comfortable, option 0. Clicking option 0 stores "comfortable"
  // as a value of its own instead of removing the key.
  void densityIsDenseOnlyWhenExactly() {
    store().setValue(QString(settings::kAppearanceDensity), QStringLiteral("Dense"));
    make_view();
    auto* density = control<Segmented>(view->page_widget, QStringLiteral("Interface density"));
    QCOMPARE(density->index(), 0);
    click_segment(density, 1);
    QCOMPARE(store().value(QString(settings::kAppearanceDensity)).toString(), QStringLiteral("dense"));
    click_segment(density, 0);
    QCOMPARE(store().value(QString(settings::kAppearanceDensity)).toString(), QStringLiteral("comfortable"));
  }

  // The two modes offer different colours. A stored colour selects its swatch when the current
  // mode knows it: the old teal is 1 in light but falls back to 0 in dark, as does "red", which is
  // not a colour of either list.
  void accentSwatchesFollowTheMode_data() {
    QTest::addColumn<bool>("light");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    QTest::newRow("old teal, light") << true << QStringLiteral("#0c9c8c") << 1;
    QTest::newRow("old teal, dark") << false << QStringLiteral("#0c9c8c") << 0;
    QTest::newRow("purple, dark") << false << QStringLiteral("#a07cff") << 2;
    QTest::newRow("unknown") << true << QStringLiteral("red") << 0;
  }
  void accentSwatchesFollowTheMode() {
    QFETCH(bool, light);
    QFETCH(QString, stored);
    QFETCH(int, index);
    themes().setMode(light ? ThemeMode::light : ThemeMode::dark);
    store().setValue(QString(settings::kAppearanceAccent), stored);
    make_view();
    auto* accent = control<SwatchRow>(view->page_widget, QStringLiteral("Accent color"));
    QCOMPARE(accent->colors().first(), light ? QStringLiteral("#2f6fe0") : QStringLiteral("#4c8dff"));
    QCOMPARE(accent->index(), index);
    // An unshown widget has no laid-out size yet. At its size hint the swatches lie where the
    // click below expects them.
    accent->resize(accent->sizeHint());
    // The swatches are 29 px apart, so 29 * 5 + 10 = 155 lies 10 px into the sixth. That must be
    // the last colour; with a swatch more or less, this position has to change.
    QTest::mouseClick(accent, Qt::LeftButton, {}, QPoint(29 * 5 + 10, 14));
    QCOMPARE(store().value(QString(settings::kAppearanceAccent)).toString(), accent->colors().last());
  }

  // Both helpers are static and work on the list they are given, so no view is needed. An id that
  // is not in the list gives no scheme captions and an empty current variant, not the first
  // theme's.
  void themeRowsOfAMissingTheme() {
    std::vector<ThemeInfo> list = themes().themes(QStringLiteral("en"));
    const SettingsView::SchemeChoices slate =
        SettingsView::scheme_choices(list, QStringLiteral("slate"), QStringLiteral("dark"));
    QCOMPARE(slate.captions, QStringList({"Light", "Dark"}));
    QCOMPARE(slate.current, 1);
    const SettingsView::SchemeChoices missing =
        SettingsView::scheme_choices(list, QStringLiteral("gone"), QStringLiteral("dark"));
    QVERIFY(missing.captions.isEmpty());
    QCOMPARE(SettingsView::variant_choices(list, QStringLiteral("gone")).current, QString());
    QCOMPARE(SettingsView::variant_choices(list, QStringLiteral("graphite")).captions,
             QStringList({"Slate", "Graphite"}));
    QCOMPARE(SettingsView::variant_choices(list, QStringLiteral("graphite")).current, QStringLiteral("Graphite"));
  }

  void theThemeRowsSwitchTheTheme() {
    make_view();
    // Shown so that the theme change rebuilds the page at once. In a hidden view the lookups after
    // the click would find the old rows.
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    auto* variant = named<Picker>("themeVariantPicker");
    QCOMPARE(variant->value(), QStringLiteral("Slate"));
    // value(1) gives an empty string when the row has no hint, so the check fails instead of
    // reading past the end. Only the start is compared, as the hint may go on.
    QVERIFY(texts_of(rows_of(view->page_widget)[3])
                .value(1)
                .startsWith(QStringLiteral("Slate — calm and native · Graphite — dense and fast")));
    // Answers the picker's menu in place of a user, who would otherwise have to close it. Null
    // stands for a menu left without a choice.
    const modal::MenuAnswerer previous = modal::set_menu_answerer([](QMenu& menu, const QPoint&) -> QAction* {
      for (QAction* action : menu.actions())
        if (action->text() == QLatin1StringView("Graphite")) return action;
      return nullptr;
    });
    variant->resize(variant->sizeHint());
    QTest::mouseClick(variant, Qt::LeftButton, {}, QPoint(20, 10));
    // Put back before the checks. A failed check leaves the test at once, and the answerer would
    // then stay for the tests that follow.
    modal::set_menu_answerer(previous);
    QCOMPARE(themes().themeId(), QString(kGraphiteThemeId));
    // Looked up again because `variant` belongs to the replaced page and may be deleted by now.
    QCOMPARE(named<Picker>("themeVariantPicker")->value(), QStringLiteral("Graphite"));

    // The page was rebuilt for the new theme; its Theme row picks the scheme.
    auto* scheme = control<Segmented>(view->page_widget, QStringLiteral("Theme"));
    QCOMPARE(scheme->options(), QStringList({"Light", "Dark"}));
    QCOMPARE(scheme->index(), 1);
    // Option 0 is Light. The mode and the scheme id are two views of the same choice and have to
    // change together.
    click_segment(scheme, 0);
    QCOMPARE(themes().mode(), ThemeMode::light);
    QCOMPARE(themes().schemeId(), QStringLiteral("light"));
  }
};

}  // namespace kiv_app

KIV_APP_TEST_MAIN(kiv_app::SettingsViewTest)
#include "SettingsViewTest.moc"
