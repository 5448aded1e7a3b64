// The rows of the Fonts, Editor, Indentation, Files and Search categories:
// what each control shows for a stored value, what a user's change writes,
// the previews, and the content-index links.
#include "AppTest.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLocale>
#include <QPointer>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <memory>

#include "SettingsPageTestSupport.h"
#include "app/services/FileTableService.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/settingspage/FontFamilies.h"
#include "app/settingspage/Picker.h"
#include "app/settingspage/Segmented.h"
#include "app/settingspage/SettingsLists.h"
#include "app/settingspage/SettingsPreviews.h"
#include "app/settingspage/SettingsView.h"
#include "app/settingspage/Slider.h"
#include "app/settingspage/Stepper.h"
#include "app/shell/Modal.h"
#include "app/widgets/ToggleSwitch.h"

namespace kiv_app {

using namespace settings_page_test;

namespace {

// The store is one shared instance, so a value put here before a page is built is the value its
// controls start from.
SettingsStore& store() { return SettingsStore::instance(); }
QVariant value(QLatin1StringView key) { return store().value(QString(key)); }
void put(QLatin1StringView key, const QVariant& stored) { store().setValue(QString(key), stored); }

// Chooses `item` in the next popup menu.
void choose(Picker* picker, const QString& item) {
  // The answerer must be in place before the click, because the click is what opens the menu. It
  // captures the item by value, and the previous answerer goes back afterwards so that later menus
  // are not answered with this text.
  const modal::MenuAnswerer previous = modal::set_menu_answerer([item](QMenu& menu, const QPoint&) -> QAction* {
    for (QAction* action : menu.actions())
      if (action->text() == item) return action;
    // With no matching action the answer is null and choose() reports nothing; a wrong text shows
    // up only in the comparisons the caller makes afterwards.
    return nullptr;
  });
  // Most tests never show the view, so no layout can be relied on to size the picker. Its size
  // hint gives the click at (20, 10) an area to land in.
  picker->resize(picker->sizeHint());
  QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(20, 10));
  modal::set_menu_answerer(previous);
}

// The text of the preview box of the shown page.
QString preview_of(QWidget* page) { return page->findChild<QLabel*>(QStringLiteral("settingsPreview"))->text(); }

// The plain text of each line of a preview.
QStringList preview_lines(const QString& html) {
  // QTextDocument turns each br into a line separator, which toPlainText() returns as a newline.
  // It also decodes entities, so callers compare with source text such as "n->l" and not with
  // markup.
  QTextDocument document;
  document.setHtml(html);
  return document.toPlainText().split(QLatin1Char('\n'));
}

// Records the URLs the desktop would open.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;

 public slots:
  // This has to stay a slot with this name and argument, because QDesktopServices finds the
  // handler method by the string "open".
  void open(const QUrl& url) { opened.append(url); }
};

}  // namespace

// Each test stores values, builds a category with show(), finds controls by their row label, acts
// on them, then compares the store and the preview. Values put after a page is built need another
// show() before the test reads controls again.
class SettingsCategoriesTest : public QObject {
  Q_OBJECT

  std::unique_ptr<SettingsView> view;

  // Fetch this again after each show(): a rebuild replaces the page, and pointers to the old page
  // or its controls must not be used any more. Tests that keep the old pointer do so to prove
  // whether a rebuild took place.
  QWidget* page() const { return view->page_widget; }
  void show(const QString& category) {
    // The view is created on first use, so the values a test puts beforehand are already stored
    // when it is constructed.
    if (!view) view = std::make_unique<SettingsView>();
    // Asking for the category already shown rebuilds its content directly, so the new controls
    // pick up values stored since the last build.
    if (view->current_category == category)
      view->build_content(category);
    else
      view->show_category(category);
  }
  // Labels can repeat on a page, and nth counts the matches from zero. On the fonts page "Font
  // family" is the editor font at 0, an interface font at 1 and the panel font at 2.
  template <typename Control>
  Control* row(const QString& label, int nth = 0) const {
    Control* found = control<Control>(page(), label, nth);
    // The label is logged before null is returned, because most callers use the pointer at once
    // and the log then tells which row was absent.
    if (!found) qWarning("no row \"%s\"", qPrintable(label));
    return found;
  }

 private slots:
  // Qt Test runs this before each test function and each data row, so a test sees defaults for
  // whatever it does not put itself.
  void init() { QSettings().clear(); }
  // The view goes after each test or data row, so the next one builds its own from its own stored
  // values.
  void cleanup() { view.reset(); }

  // The expected list is built here independently from QFontDatabase, because the installed
  // families differ between machines. The order is the leading preset, then the other presets that
  // are installed, then the remaining fixed-pitch families.
  void familyItemsListPresetsThenInstalledFamilies() {
    QStringList fixed;
    for (const QString& family : QFontDatabase::families())
      if (QFontDatabase::isFixedPitch(family)) fixed.append(family);
    // Families ignore case when sorted, so "abc" comes before "Bcd", as a reader of the menu
    // expects.
    std::sort(fixed.begin(), fixed.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Without a fixed-pitch family the comparison would cover little more than the first preset,
    // so the test demands at least one.
    QVERIFY(!fixed.isEmpty());

    const QStringList editor = installed_family_items(kEditorFontPresets, true);
    // The first preset is a whole font stack, not the name of an installed family, and it is
    // offered regardless of what is installed.
    QCOMPARE(editor.first(), QStringLiteral("Menlo, Consolas, monospace"));
    QStringList expected{QStringLiteral("Menlo, Consolas, monospace")};
    for (const QString& preset : kEditorFontPresets.mid(1))
      if (fixed.contains(preset)) expected.append(preset);
    for (const QString& family : fixed)
      if (!expected.contains(family)) expected.append(family);
    QCOMPARE(editor, expected);

    const QStringList all = QFontDatabase::families();
    QCOMPARE(installed_family_items(kUiFontPresets, false).first(), QStringLiteral("system-ui"));
    // The four inputs cover an installed family, a generic name with spaces around it, a plain
    // generic name, and a family that may or may not be installed. Passing false lifts the
    // fixed-pitch filter.
    const QStringList mixed = installed_family_items(
        {QStringLiteral("DejaVu Sans"), QStringLiteral(" Serif "), QStringLiteral("ui-rounded"), QStringLiteral("Menlo")},
        false);
    QVERIFY(all.contains(QStringLiteral("DejaVu Sans")));
    // Generic names are kept without an installed match, and the spaces around "Serif" neither
    // prevent that nor get trimmed from the item.
    QCOMPARE(mixed.mid(0, 3), QStringList({"DejaVu Sans", " Serif ", "ui-rounded"}));
    QCOMPARE(mixed.count(QStringLiteral("DejaVu Sans")), 1);
    QCOMPARE(mixed.contains(QStringLiteral("Menlo")), all.contains(QStringLiteral("Menlo")));
    // DejaVu Sans only moves to the front, and Menlo adds nothing beyond its installed entry, so
    // just the two generic names add to the count: 50 installed families would give 52 items.
    QCOMPARE(mixed.size(), all.size() + 2);  // the generic names are not installed families
  }

  // A stored family that is not installed must stay selectable, or the picker would show something
  // other than the stored value. Only the picker for that key gets the extra item.
  void aMissingFamilyIsShownFirst() {
    put(settings::kFontEditorFamily, QStringLiteral("No Such Font"));
    show(QStringLiteral("fonts"));
    auto* family = row<Picker>(QStringLiteral("Font family"));
    QCOMPARE(family->items().first(), QStringLiteral("No Such Font"));
    QCOMPARE(family->value(), QStringLiteral("No Such Font"));
    QCOMPARE(row<Picker>(QStringLiteral("Font family"), 1)->items().first(), QStringLiteral("system-ui"));
  }

  void lineHeightChoices_data() {
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a choice") << 1.0 << QStringLiteral("1.0") << QStringLiteral("1.0");
    // 1.3 is not among the offered heights, so it is put in front of them and the list grows by
    // one.
    QTest::newRow("another number") << 1.3 << QStringLiteral("1.3") << QStringLiteral("1.3");
    // 1.23456 is rounded to three significant digits, giving "1.23", which is then both the extra
    // item and the shown value.
    QTest::newRow("three digits at most") << 1.23456 << QStringLiteral("1.23") << QStringLiteral("1.23");
  }
  void lineHeightChoices() {
    QFETCH(double, stored);
    QFETCH(QString, first);
    QFETCH(QString, shown);
    put(settings::kFontEditorLineHeight, stored);
    show(QStringLiteral("fonts"));
    auto* height = row<Picker>(QStringLiteral("Line height"));
    QCOMPARE(height->items().first(), first);
    // Of the data rows only 1.0 is an offered height; the other two add exactly one item for the
    // stored number.
    QCOMPARE(height->items().size(), kLineHeights.size() + (first == QLatin1StringView("1.0") ? 0 : 1));
    QCOMPARE(height->value(), shown);

    choose(height, QStringLiteral("1.5"));
    QCOMPARE(QSettings().value(QString(settings::kFontEditorLineHeight)).typeId(), QMetaType::Double);
    QCOMPARE(value(settings::kFontEditorLineHeight).toDouble(), 1.5);
    QVERIFY(preview_of(page()).contains(QStringLiteral("line-height:1.5;")));
  }

  void theEditorRowsRefreshThePreview() {
    // 23 is one below the maximum, so a single step both changes the preview and reaches the limit
    // of 24.
    put(settings::kFontEditorSize, 23);
    show(QStringLiteral("fonts"));
    QVERIFY(preview_of(page()).contains(QStringLiteral("font-size:23px")));
    auto* size = row<Stepper>(QStringLiteral("Size"));
    QCOMPARE(size->suffix(), QStringLiteral("pt"));
    size->resize(size->sizeHint());
    click_step(size, true);
    QCOMPARE(value(settings::kFontEditorSize).toInt(), 24);
    QVERIFY(preview_of(page()).contains(QStringLiteral("font-size:24px")));
    QCOMPARE(size->maximum(), 24);

    choose(row<Picker>(QStringLiteral("Font family")), QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(value(settings::kFontEditorFamily).toString(), QStringLiteral("DejaVu Sans Mono"));
    QVERIFY(preview_of(page()).contains(QStringLiteral("font-family:DejaVu Sans Mono;")));

    // The interface rows write their own keys and leave the preview alone.
    auto* ui_size = row<Stepper>(QStringLiteral("Size"), 1);
    QCOMPARE(ui_size->suffix(), QStringLiteral("px"));
    // The preview is captured after the editor changes, so the comparison below isolates the
    // effect of the interface size alone.
    const QString before = preview_of(page());
    ui_size->resize(ui_size->sizeHint());
    click_step(ui_size, false);
    // No interface size was put, so 12 is one step down from the default.
    QCOMPARE(value(settings::kFontUiSize).toInt(), 12);
    QCOMPARE(preview_of(page()), before);
    choose(row<Picker>(QStringLiteral("Font family"), 2), QStringLiteral("DejaVu Serif"));
    QCOMPARE(value(settings::kFontPanelFamily).toString(), QStringLiteral("DejaVu Serif"));
  }

  // The family contains both kinds of quotes while the style attribute is itself delimited by
  // single quotes. Unescaped, the first quote in the family would end the attribute and drop the
  // size, line height and colour after it.
  void fontPreviewKeepsAQuotedFamilyInItsStyle() {
    put(settings::kFontEditorFamily, QStringLiteral("'DejaVu Sans Mono', \"DejaVu Sans\", monospace"));
    put(settings::kFontEditorSize, 21);
    put(settings::kFontEditorLineHeight, 1.2);
    const QString html = font_preview_html();
    QVERIFY(html.startsWith(QStringLiteral("<div style='font-family:")));
    QVERIFY(html.contains(QStringLiteral("; font-size:21px; line-height:1.2; color:")));
    QVERIFY(html.endsWith(QStringLiteral("// treap heap-property<br/></div>")));
    QVERIFY(html.contains(QStringLiteral("template &lt;class T&gt;<br/>")));
    // The rich text reads the size after the family: the attribute held.
    QTextDocument document;
    // Parsing the markup shows what the label would really render: the first fragment must carry
    // the pixel size and all three families, with their quotes resolved.
    document.setHtml(html);
    const QTextCharFormat format = document.begin().begin().fragment().charFormat();
    QCOMPARE(format.property(QTextFormat::FontPixelSize).toInt(), 21);
    QCOMPARE(format.fontFamilies().toStringList(), QStringList({"DejaVu Sans Mono", "DejaVu Sans", "monospace"}));
    // Index 2 is the third line. Its "<" and "->" come back as plain characters, so the code
    // sample was escaped once and not twice.
    QCOMPARE(preview_lines(html).value(2), QStringLiteral("  if (prio(n->l) > prio(n)) rotate_r(n);"));
  }

  // The widths are first measured with the default family, then the page is rebuilt with a
  // 2000-character name. The picker must keep the full value while neither the column nor the page
  // grows to fit it.
  void aLongFamilyNameKeepsThePageWidth() {
    show(QStringLiteral("fonts"));
    view->resize(1100, 700);
    // Unlike most tests here, this one needs a window on screen, because the widths mean something
    // only after a real layout.
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QTRY_VERIFY(view->content_column->width() > 0);
    const int column = view->content_column->width();
    const int viewport = view->scroll_area->viewport()->width();
    put(settings::kFontEditorFamily, QString(2000, QLatin1Char('W')));
    show(QStringLiteral("fonts"));
    QCOMPARE(row<Picker>(QStringLiteral("Font family"))->value().size(), 2000);
    // The rebuilt page is laid out through the event loop, so the widths are polled instead of
    // read once.
    QTRY_COMPARE(view->content_column->width(), column);
    QCOMPARE(view->scroll_area->viewport()->width(), viewport);
    QTRY_COMPARE(page()->width(), viewport);
    auto* preview = page()->findChild<QLabel*>(QStringLiteral("settingsPreview"));
    QVERIFY(preview->width() <= column);
  }

  // Whitespace matching is exact: the stored "All" is not "all", so the control falls back to
  // "Selection only" at index 1. A click then writes the lower-case identifier, not the label.
  void whitespaceAndCaret() {
    put(settings::kEditorWhitespace, QStringLiteral("All"));
    put(settings::kEditorCaretWidth, 4);
    show(QStringLiteral("editor"));
    auto* whitespace = row<Segmented>(QStringLiteral("Show whitespace characters"));
    QCOMPARE(whitespace->options(), QStringList({"None", "Selection only", "All"}));
    QCOMPARE(whitespace->index(), 1);
    click_segment(whitespace, 2);
    QCOMPARE(value(settings::kEditorWhitespace).toString(), QStringLiteral("all"));
    click_segment(whitespace, 0);
    QCOMPARE(value(settings::kEditorWhitespace).toString(), QStringLiteral("none"));

    auto* caret = row<Stepper>(QStringLiteral("Caret width"));
    QCOMPARE(caret->value(), 4);
    QCOMPARE(caret->maximum(), 4);
    QCOMPARE(caret->minimum(), 1);
    // The caret already stands at its maximum of 4, so a further step up must not announce a
    // change.
    QSignalSpy changed(caret, &Stepper::changed);
    caret->resize(caret->sizeHint());
    click_step(caret, true);
    QCOMPARE(changed.size(), 0);
    // texts_of() gives a row's label first and its hint second, so this checks the third row's
    // wording as well as its place.
    QCOMPARE(texts_of(rows_of(page())[2]), QStringList({"Wrap long lines", "Word wrap"}));
  }

  // Nothing is put beforehand, so each toggle starts from its default, and the check is that a
  // click inverts it whichever way it stood. All six are found on one page without a rebuild in
  // between.
  void everyEditorToggleWritesItsKey() {
    const struct {
      const char* label;
      QLatin1StringView key;
    } toggles[] = {
        {"Line numbers", settings::kEditorLineNumbers},
        {"Current line highlight", settings::kEditorCurrentLine},
        {"Wrap long lines", settings::kEditorWordWrap},
        {"Line ending markers", settings::kEditorEolMarkers},
        {"Code folding markers", settings::kEditorFoldMarkers},
        {"Column grid for wide characters", settings::kEditorCellGrid},
    };
    show(QStringLiteral("editor"));
    for (const auto& toggle : toggles) {
      auto* control = row<ToggleSwitch>(QString::fromLatin1(toggle.label));
      QVERIFY2(control, toggle.label);
      const bool before = value(toggle.key).toBool();
      QCOMPARE(control->isChecked(), before);
      control->click();
      QCOMPARE(value(toggle.key).toBool(), !before);
    }
  }

  // 6 is not an offered width, so the control shows 4, at index 2. Building the page must not
  // write that substitute back; the stored 6 changes only on a click.
  void indentSizeKeepsAnUnofferedWidth() {
    put(settings::kIndentWidth, 6);
    put(settings::kIndentAutoDetect, false);
    show(QStringLiteral("indent"));
    auto* size = row<Segmented>(QStringLiteral("Indent size"));
    QCOMPARE(size->options(), QStringList({"2", "3", "4", "8"}));
    QCOMPARE(size->index(), 2);
    QCOMPARE(value(settings::kIndentWidth).toInt(), 6);
    click_segment(size, 3);
    // The whole QVariant is compared, so the width has to be stored as a number; the text "8"
    // would not match.
    QCOMPARE(value(settings::kIndentWidth), QVariant(8));
    click_segment(size, 0);
    QCOMPARE(value(settings::kIndentWidth), QVariant(2));
  }

  void indentPreview_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("deepest");  // what the level-3 line starts with
    QTest::addColumn<int>("segment");      // the Indent type shown
    // Three levels of 8 spaces make 24 middle dots.
    QTest::newRow("spaces, 8") << QStringLiteral("spaces") << 8 << QString(24, QChar(0x00B7)) << 1;
    QTest::newRow("tabs, 8") << QStringLiteral("tabs") << 8 << QStringLiteral("→→→") << 0;
    // A tab is drawn as one arrow for each level, so the width changes nothing and the expected
    // text equals that of the row with width 8.
    QTest::newRow("tabs, 2") << QStringLiteral("tabs") << 2 << QStringLiteral("→→→") << 0;
    QTest::newRow("Spaces capitalised") << QStringLiteral("Spaces") << 2 << QString(6, QChar(0x00B7)) << 1;
    // The type is matched exactly, so "Tabs" counts as spaces: three levels of 4 make 12 dots and
    // the control shows segment 1.
    QTest::newRow("Tabs capitalised") << QStringLiteral("Tabs") << 4 << QString(12, QChar(0x00B7)) << 1;
    // The preview caps the width at kPreviewMaxIndentWidth. Uncapped, three levels of the largest
    // int would overflow and ask for an enormous string.
    QTest::newRow("a width the file cannot bound")
        << QStringLiteral("spaces") << 2147483647 << QString(3 * kPreviewMaxIndentWidth, QChar(0x00B7)) << 1;
  }
  void indentPreview() {
    QFETCH(QString, type);
    QFETCH(int, width);
    QFETCH(QString, deepest);
    QFETCH(int, segment);
    put(settings::kIndentType, type);
    put(settings::kIndentWidth, width);
    show(QStringLiteral("indent"));
    QCOMPARE(row<Segmented>(QStringLiteral("Indent type"))->index(), segment);
    const QStringList lines = preview_lines(preview_of(page()));
    QCOMPARE(lines.value(3), deepest + QStringLiteral("rebuild(p);"));
    QCOMPARE(lines.value(0), QStringLiteral("void reindex(Snapshot s) {"));
    QVERIFY(preview_of(page()).startsWith(QStringLiteral("<div style='font-family:monospace; font-size:13px; color:")));
  }

  void indentTypeRefreshesThePreview() {
    // Auto-detect has to be off here, because the type and size controls ignore clicks while it
    // dims them.
    put(settings::kIndentAutoDetect, false);
    put(settings::kIndentWidth, 3);
    show(QStringLiteral("indent"));
    click_segment(row<Segmented>(QStringLiteral("Indent type")), 0);
    QCOMPARE(value(settings::kIndentType).toString(), QStringLiteral("tabs"));
    QCOMPARE(preview_lines(preview_of(page())).value(1), QStringLiteral("→for (auto& p : s.pieces) {"));
    click_segment(row<Segmented>(QStringLiteral("Indent type")), 1);
    QCOMPARE(value(settings::kIndentType).toString(), QStringLiteral("spaces"));
    click_segment(row<Segmented>(QStringLiteral("Indent size")), 3);
    // Segment 3 is a width of 8, and this line is one level deep, so it starts with eight dots in
    // place of the single arrow above.
    QCOMPARE(preview_lines(preview_of(page())).value(1), QString(8, QChar(0x00B7)) + "for (auto& p : s.pieces) {");
  }

  void autoDetectDimsTypeAndSize() {
    put(settings::kIndentAutoDetect, false);
    put(settings::kIndentType, QStringLiteral("tabs"));
    show(QStringLiteral("indent"));
    // The page pointer is kept to prove that the toggle dims the two controls in place. The type
    // and size pointers would be stale after a rebuild.
    QWidget* shown = page();
    auto* type = row<Segmented>(QStringLiteral("Indent type"));
    auto* size = row<Segmented>(QStringLiteral("Indent size"));
    auto* detect = row<ToggleSwitch>(QStringLiteral("Auto-detect from open file"));
    QVERIFY(!type->dimmed() && !size->dimmed());
    detect->click();
    QVERIFY(value(settings::kIndentAutoDetect).toBool());
    QVERIFY(type->dimmed() && size->dimmed());
    QCOMPARE(page(), shown);
    QCOMPARE(type->index(), 0);
    QCOMPARE(size->index(), 2);
    // Dimmed controls still show the stored values but must refuse clicks: the index stays put and
    // nothing is written.
    click_segment(type, 1);
    click_segment(size, 0);
    QCOMPARE(type->index(), 0);
    QCOMPARE(size->index(), 2);
    QCOMPARE(value(settings::kIndentType).toString(), QStringLiteral("tabs"));

    // At build, from the stored state.
    show(QStringLiteral("indent"));
    QVERIFY(row<Segmented>(QStringLiteral("Indent type"))->dimmed());
    QVERIFY(row<ToggleSwitch>(QStringLiteral("Auto-detect from open file"))->isChecked());
    row<ToggleSwitch>(QStringLiteral("Auto-indent new line"))->click();
    QVERIFY(!value(settings::kIndentAutoIndent).toBool());
  }

  // Line endings are matched exactly too, so "CR" falls back to segment 0, while the segments
  // write lower-case identifiers.
  void lineEndingAndEncoding() {
    put(settings::kFileEol, QStringLiteral("CR"));
    show(QStringLiteral("files"));
    auto* eol = row<Segmented>(QStringLiteral("Line ending"));
    QCOMPARE(eol->index(), 0);
    click_segment(eol, 2);
    QCOMPARE(value(settings::kFileEol).toString(), QStringLiteral("cr"));
    click_segment(eol, 1);
    QCOMPARE(value(settings::kFileEol).toString(), QStringLiteral("crlf"));

    auto* encoding = page()->findChild<Picker*>(QStringLiteral("newDocEncodingPicker"));
    QCOMPARE(encoding->items(), QStringList({"UTF-8", "UTF-8 with BOM", "UTF-16 LE", "UTF-16 BE", "Windows-1251",
                                             "CP866", "Windows-1252"}));
    QCOMPARE(encoding->value(), QStringLiteral("UTF-8"));
    choose(encoding, QStringLiteral("CP866"));
    // The picker shows a display name and stores an identifier: "CP866" becomes "cp866", and
    // "UTF-8 with BOM" becomes "utf-8-bom". The rebuild below checks the way back from identifier
    // to name.
    QCOMPARE(value(settings::kFileEncoding).toString(), QStringLiteral("cp866"));
    choose(encoding, QStringLiteral("UTF-8 with BOM"));
    QCOMPARE(value(settings::kFileEncoding).toString(), QStringLiteral("utf-8-bom"));
    show(QStringLiteral("files"));
    QCOMPARE(page()->findChild<Picker*>(QStringLiteral("newDocEncodingPicker"))->value(), QStringLiteral("UTF-8 with BOM"));
  }

  void autosaveDimsItsInterval() {
    put(settings::kAutosaveEnabled, false);
    show(QStringLiteral("files"));
    QWidget* shown = page();
    // This row holds a toggle and a stepper side by side, so the test takes their container and
    // looks for each inside it.
    QWidget* autosave = control_of(page(), QStringLiteral("Autosave"));
    auto* on = autosave->findChild<ToggleSwitch*>();
    auto* interval = autosave->findChild<Stepper*>();
    QCOMPARE(autosave->layout()->spacing(), 12);
    QVERIFY(!on->isChecked());
    QVERIFY(interval->dimmed());
    QCOMPARE(interval->step(), 5);
    on->click();
    QVERIFY(value(settings::kAutosaveEnabled).toBool());
    QVERIFY(!interval->dimmed());
    QCOMPARE(page(), shown);
    interval->resize(interval->sizeHint());
    click_step(interval, true);
    // One step of 5 gives 35, so the interval starts from 30 when nothing is stored.
    QCOMPARE(value(settings::kAutosaveIntervalSec).toInt(), 35);
    on->click();
    QVERIFY(interval->dimmed());
  }

  void fileSteppers() {
    // Starting at 1 lets one step down reach 0, which is a valid length for the list.
    put(settings::kFileRecentFilesMax, 1);
    show(QStringLiteral("files"));
    auto* recent = row<Stepper>(QStringLiteral("\"Open Recent\" list length"));
    QCOMPARE(recent->suffix(), QStringLiteral("files"));
    recent->resize(recent->sizeHint());
    click_step(recent, false);
    QCOMPARE(value(settings::kFileRecentFilesMax), QVariant(0));
    auto* threshold = row<Stepper>(QStringLiteral("Large file threshold"));
    QCOMPARE(threshold->minimum(), 1);
    QCOMPARE(threshold->maximum(), 512);
    QCOMPARE(threshold->value(), 16);
    QCOMPARE(threshold->suffix(), QStringLiteral("MiB"));
    QWidget* button = control_of(page(), QStringLiteral("Index cache"));
    QVERIFY(button->property("isClearIndexCacheBtn").toBool());
    QCOMPARE(button->objectName(), QStringLiteral("settingsResetBtn"));
  }

  // The label serves both as the data row's name and as the key for finding the control, so it
  // must be unique within its page. A row added without a hint expects the page to show none.
  void everyFileAndSearchToggleWritesItsKey_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("hint");
    const auto add = [](const char* category, const char* label, QLatin1StringView key, const char* hint = "") {
      QTest::newRow(label) << QString::fromLatin1(category) << QString::fromUtf8(label) << QString(key)
                           << QString::fromUtf8(hint);
    };
    add("files", "Restore tabs on startup", settings::kSessionRestoreTabs,
        "Reopen files that were open at last close. Only the main window remembers its session.");
    add("files", "Keep unsaved changes", settings::kSessionKeepUnsaved,
        "Unsaved changes and Untitled documents come back after any close, crash or restart.");
    add("files", "Watch for external file changes", settings::kFileWatchExternalChanges,
        "Offer to reload when a file changes on disk");
    add("files", "Large file index cache", settings::kFileIndexCache, "Speeds up reopening");
    add("search", "Match case", settings::kSearchCaseSensitive);
    add("search", "Whole word", settings::kSearchWholeWord);
    add("search", "Regular expressions", settings::kSearchRegex, "RE2");
    add("search", "Automatically switch search scope", settings::kSearchAutoScope);
    add("search", "Wrap search", settings::kSearchWrap);
    add("search", "Highlight all matches", settings::kSearchHighlight);
    add("search", "Keep search history between sessions", settings::kSearchPersistHistory);
  }
  void everyFileAndSearchToggleWritesItsKey() {
    QFETCH(QString, category);
    QFETCH(QString, label);
    QFETCH(QString, key);
    QFETCH(QString, hint);
    show(category);
    auto* toggle = row<ToggleSwitch>(label);
    QVERIFY(toggle);
    const bool before = store().value(key).toBool();
    QCOMPARE(toggle->isChecked(), before);
    toggle->click();
    QCOMPARE(store().value(key).toBool(), !before);
    QWidget* found = nullptr;
    for (QWidget* each : rows_of(page()))
      if (texts_of(each).value(0) == label) found = each;
    // value(1) yields an empty string when the row has no second text, so toggles without a hint
    // pass through the same comparison.
    QCOMPARE(texts_of(found).value(1), hint);
  }

  void searchDefaultsInOrder() {
    show(QStringLiteral("search"));
    QStringList labels;
    for (QWidget* each : rows_of(page())) labels.append(texts_of(each).value(0));
    QCOMPARE(labels.mid(0, 7), QStringList({"Match case", "Whole word", "Regular expressions",
                                            "Automatically switch search scope", "Wrap search",
                                            "Highlight all matches", "Keep search history between sessions"}));
    // The eighth row is the content index, whose label contains its current size, so it is counted
    // here and its text is checked in contentIndexLinks().
    QCOMPARE(labels.size(), 8);
    bool note = false;
    // The note is not one of the page's rows, so every label in the content column is searched for
    // it.
    for (QLabel* label : view->content_column->findChildren<QLabel*>())
      note = note || label->text() == QStringLiteral("Rules of a single project: the project's … menu → Search Settings…");
    QVERIFY(note);
  }

  // The test runs the whole cycle: open creates the folder, a rebuild shows the size of what was
  // written there, and clear deletes the index files and refreshes the page.
  void contentIndexLinks() {
    UrlRecorder recorder;
    // The recorder takes over file URLs, so no file manager opens during the test and the
    // requested folder can be compared.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    const QString folder = FileTableService::free_tables_dir();
    // The folder must not exist yet, or the check after "open" could not tell that the link
    // created it.
    QVERIFY(!QFileInfo::exists(folder));
    show(QStringLiteral("search"));
    auto* links = page()->findChild<QLabel*>(QStringLiteral("contentIndexLinks"));
    QCOMPARE(links->text(), QStringLiteral("<a href=\"clear\">Clear</a> · <a href=\"open\">Open Folder</a>"));
    emit links->linkActivated(QStringLiteral("open"));
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(recorder.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});

    // The QFile closes when the lambda returns, so the full size is on disk before the page
    // measures the folder.
    const auto write = [&folder](const char* name, qsizetype size) {
      QFile file(folder + QLatin1Char('/') + QLatin1String(name));
      return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size;
    };
    QVERIFY(write("0123456789abcdef.kivftab", 3000));
    QVERIFY(write("fedcba9876543210.kivftab", 2000));
    QVERIFY(write("notes.txt", 100));
    show(QStringLiteral("search"));
    // Only the two .kivftab files count, 3000 + 2000 = 5000 bytes; the 100 bytes of notes.txt are
    // left out. The expected text uses the current locale's formatting, so it does not depend on
    // the machine's decimal sign.
    const QString label =
        QStringLiteral("Indexes and file lists take %1").arg(QLocale().formattedDataSize(5000, 2, QLocale::DataSizeIecFormat));
    QVERIFY(control_of(page(), label));

    // A QPointer becomes null when the old page is deleted, so the comparison below still works if
    // the new page happens to get the same address.
    QPointer<QWidget> before = page();
    emit page()->findChild<QLabel*>(QStringLiteral("contentIndexLinks"))->linkActivated(QStringLiteral("clear"));
    // The files are gone as soon as the signal returns, and files with other extensions stay. The
    // page is replaced later, hence the polling below.
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*.kivftab")}, QDir::Files), QStringList());
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/notes.txt")));
    QTRY_VERIFY(page() != before);
    QVERIFY(control_of(page(), QStringLiteral("Indexes and file lists take 0 bytes")));
    // The recorder is local to this function, so the handler is removed before it goes out of
    // scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  }

  void readingRows() {
    put(settings::kReadingColorPreset, QStringLiteral("Paper"));
    put(settings::kReadingZoomPct, 100);
    show(QStringLiteral("reading"));
    auto* preset = row<Segmented>(QStringLiteral("Preset"));
    QCOMPARE(preset->options(), QStringList({"Match theme", "Paper"}));
    QCOMPARE(preset->index(), 0);  // only "paper" exactly is the paper preset
    click_segment(preset, 1);
    QCOMPARE(value(settings::kReadingColorPreset).toString(), QStringLiteral("paper"));
    click_segment(preset, 0);
    QCOMPARE(value(settings::kReadingColorPreset).toString(), QStringLiteral("theme"));

    auto* zoom = row<Slider>(QStringLiteral("Default zoom"));
    QCOMPARE(zoom->value(), 100);
    QCOMPARE(zoom->label(), QStringLiteral("%"));
    zoom->resize(zoom->sizeHint());
    // The last pixel inside the control is width - 1. Clicking there must give the top of the
    // range, 300, and store the same number the slider maps that position to.
    const int right = zoom->width() - 1;
    QTest::mouseClick(zoom, Qt::LeftButton, {}, QPoint(right, zoom->height() / 2));
    QCOMPARE(value(settings::kReadingZoomPct).toInt(), zoom->value_at_x(right));
    QCOMPARE(zoom->value(), 300);

    auto* width = row<Stepper>(QStringLiteral("Page width"));
    QCOMPARE(width->suffix(), QStringLiteral("px"));
    QCOMPARE(width->minimum(), 400);
    QCOMPARE(width->maximum(), 1000);
  }
};

}  // namespace kiv_app

// The moc include after this line is required because the Q_OBJECT classes are declared in this
// source and not in a header.
KIV_APP_TEST_MAIN(kiv_app::SettingsCategoriesTest)
#include "SettingsCategoriesTest.moc"
