// The rich-text tab's formatting toolbar: which groups a codec's format
// gets, the layout and look, the actions at the caret, the buttons and the
// style box following the caret, and the zoom wired to the page.
#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QToolButton>

#include "AppTest.h"
#include "RichTabTestSupport.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"
#include "app/viewers/PaperTextEdit.h"
#include "app/viewers/RichEditorWidget.h"
#include "app/viewers/ZoomControl.h"
#include "app/viewers/ZoomModel.h"
#include "editor/plugins/PluginManager.h"

using kiv_app::FitMode;
using kiv_app::RichEditorWidget;
using ParaStyle = kiv_app::RichEditorWidget::ParaStyle;

namespace {

// A codec over a plug-in record that offers `features` and `styles`.
struct MaskedCodec {
  // The codec is given the address of plugin, and plugin points at info in the same object.
  // Copying or moving a MaskedCodec would leave these pointers on the old object, so keep it in
  // place. The masks are set before the codec is built, so it finds them whenever it looks.
  MaskedCodec(std::uint32_t features, std::uint32_t styles) {
    info.rich_features = features;
    info.rich_paragraph_styles = styles;
    plugin.info = &info;
    codec = std::make_unique<kiv_app::PluginRichCodec>(&plugin, QStringLiteral("fb2"));
  }
  EditorPluginInfo info{};
  editor::LoadedPlugin plugin;
  // Declared last, so it is destroyed first, while the plug-in record it was built on still
  // exists.
  std::unique_ptr<kiv_app::PluginRichCodec> codec;
};

// The roles of the toolbar's formatting buttons, in order.
QStringList roles_of(const RichEditorWidget& tab) {
  QStringList roles;
  // Only direct children that carry the docGlyph property count, which leaves out the toolbar's
  // other tool buttons. The order is that of the child list, so the expected lists depend on the
  // order in which buttons are added.
  for (const QToolButton* button : tab.toolbar()->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    if (button->property("docGlyph").isValid()) roles << button->property("role").toString();
  return roles;
}

// Searches at any depth and returns the first button with the role, or null when the format has no
// such button.
QToolButton* button(const RichEditorWidget& tab, const QString& role) {
  for (QToolButton* candidate : tab.toolbar()->findChildren<QToolButton*>())
    if (candidate->property("role").toString() == role) return candidate;
  return nullptr;
}

QStringList combo_items(const RichEditorWidget& tab) {
  QStringList items;
  for (int i = 0; i < tab.style_combo()->count(); ++i) items << tab.style_combo()->itemText(i);
  return items;
}

// A tab shown with `html` on its page and the caret at `position`.
struct ShownTab {
  // The caret is placed after setHtml(), since replacing the content would move it. Positions
  // count characters of the plain text, with one more for each paragraph break, not characters of
  // the HTML.
  ShownTab(editor::PluginManager& plugins, const QString& html, int position,
           richtext::IRichFormatCodec* codec = nullptr)
      : tab(codec, plugins) {
    tab.resize(1000, 600);
    tab.show();
    tab.document()->setHtml(html);
    QTextCursor caret(tab.document());
    caret.setPosition(position);
    tab.paper_view()->setTextCursor(caret);
  }
  RichEditorWidget tab;
};

}  // namespace

// Each test builds its own tabs, so only the loaded plug-ins and the application's theme manager
// are shared between them. A test that changes the theme has to put it back.
class RichEditorToolbarTest : public QObject {
  Q_OBJECT

  std::unique_ptr<rich_tab_test::Plugins> plugins;

 private slots:
  void initTestCase() { plugins = std::make_unique<rich_tab_test::Plugins>(); }

  void theFormatDecidesTheGroups_data() {
    QTest::addColumn<bool>("null_codec");
    QTest::addColumn<uint>("features");
    QTest::addColumn<uint>("styles");
    QTest::addColumn<QStringList>("roles");
    QTest::addColumn<QStringList>("items");
    const QStringList all{"bold",         "italic",    "underline",   "strike",     "bulletList", "numberedList",
                          "alignLeft",    "alignCenter", "alignRight", "alignJustify"};
    const QStringList basic{"Body", "Heading 1", "Heading 2", "Heading 3"};
    QTest::newRow("no codec") << true << 0u << 0u << all << basic;
    // A codec that states no features gets the full row, the same as having no codec: 0 means
    // nothing was said, not that nothing is supported.
    QTest::newRow("a features word of 0") << false << 0u << 0u << all << basic;
    // Once any bit is set the word is taken literally: bit 2 brings the four alignment buttons,
    // while underline and both lists go. Bold, italic and strike depend on no bit.
    QTest::newRow("alignment only")
        << false << 2u << 0u
        << QStringList{"bold", "italic", "strike", "alignLeft", "alignCenter", "alignRight", "alignJustify"} << basic;
    // A bit the toolbar does not use still makes the word non-zero, so the fallback for 0 does not
    // apply and all three optional groups are gone.
    QTest::newRow("other bits: none of the three")
        << false << 0x80000000u << 0u << QStringList{"bold", "italic", "strike"} << basic;
    // The styles word works by itself and only adds entries after the basic four: 1 gives Quote
    // and 2 gives Code. The features word stays 0, so the buttons do not change.
    QTest::newRow("quote") << false << 0u << 1u << all << basic + QStringList{"Quote"};
    QTest::newRow("code") << false << 0u << 2u << all << basic + QStringList{"Code"};
  }
  void theFormatDecidesTheGroups() {
    QFETCH(bool, null_codec);
    QFETCH(uint, features);
    QFETCH(uint, styles);
    QFETCH(QStringList, roles);
    QFETCH(QStringList, items);
    // Declared before the tab, so the tab is destroyed first and never outlives the codec it
    // points to.
    MaskedCodec masked(features, styles);
    RichEditorWidget tab(null_codec ? nullptr : masked.codec.get(), plugins->manager());
    // The link and picture buttons close every format's row.
    QCOMPARE(roles_of(tab), roles + QStringList({"link", "image"}));
    QCOMPARE(combo_items(tab), items);
  }

  void theToolbarIsLaidOutAsDrawn() {
    RichEditorWidget tab(nullptr, plugins->manager());
    QWidget* bar = tab.toolbar();
    QCOMPARE(bar->objectName(), QStringLiteral("docToolbar"));
    QCOMPARE(bar->height(), 42);
    auto* row = qobject_cast<QHBoxLayout*>(bar->layout());
    QVERIFY(row != nullptr);
    QCOMPARE(row->contentsMargins(), QMargins(12, 0, 12, 0));
    QCOMPARE(row->spacing(), 2);
    for (const QToolButton* each : bar->findChildren<QToolButton*>()) {
      // The fixed sizes are for the formatting buttons only; tool buttons without a glyph may have
      // other sizes.
      if (!each->property("docGlyph").isValid()) continue;
      QCOMPARE(each->size(), QSize(26, 26));
      QCOMPARE(each->iconSize(), QSize(16, 16));
    }
    QCOMPARE(button(tab, "strike")->objectName(), QStringLiteral("strikeToggle"));
    QCOMPARE(button(tab, "bold")->objectName(), QStringLiteral("docToggle"));
    QCOMPARE(tab.style_combo()->objectName(), QStringLiteral("docHeading"));
    QVERIFY(tab.style_combo()->minimumWidth() >= 130);
    QCOMPARE(tab.style_combo()->height(), 28);
    // Item 1 is Heading 1. Its extra role holds a short key beside the visible text.
    QCOMPARE(tab.style_combo()->itemData(1, Qt::UserRole + 1).toString(), QStringLiteral("h1"));
    // The zoom control, then the description toggle, last.
    const int last = row->count() - 1;
    QCOMPARE(row->itemAt(last)->widget(), static_cast<QWidget*>(tab.description_toggle()));
    QCOMPARE(row->itemAt(last - 2)->widget(), static_cast<QWidget*>(tab.zoom_control()));
    // The style sheet is the theme's, filled in order.
    const auto& tokens = kiv_app::ThemeManager::instance().tokens();
    const QString sheet = bar->styleSheet();
    // The exact start fixes the order of the arguments: with background and border swapped the
    // sheet would still be valid, but the colours would be wrong.
    QVERIFY(sheet.startsWith(QStringLiteral("QWidget#docToolbar { background:%1; border-bottom:1px solid %2; }")
                                 .arg(tokens.chrome2.name(), kiv_app::css_rgba(tokens.border))));
    QVERIFY(sheet.contains(QStringLiteral("color:%1;").arg(tokens.text.name())));
    QVERIFY(sheet.contains(QStringLiteral(":hover { background:%1; }").arg(kiv_app::css_rgba(tokens.hover))));
    // A percent sign left over would mean a placeholder that got no argument, which would make the
    // rule around it invalid.
    QVERIFY(!sheet.contains(QLatin1Char('%')));
  }

  void boldCountsSemiboldAsBold() {
    // Weight 600 lies between normal and bold. The button must count it as bold already, so the
    // first click takes the weight off instead of raising it to 700.
    ShownTab shown(plugins->manager(), "<p><span style='font-weight:600'>semi</span> plain</p>", 2);
    QTextCursor word(shown.tab.document());
    word.setPosition(0);
    // Selects positions 0 to 4, the word "semi", so the click formats existing text and not just
    // what is typed next.
    word.setPosition(4, QTextCursor::KeepAnchor);
    shown.tab.paper_view()->setTextCursor(word);
    button(shown.tab, "bold")->click();
    QTextCursor probe(shown.tab.document());
    // A cursor's charFormat() is that of the character before it, so position 2 reads the second
    // letter of "semi".
    probe.setPosition(2);
    QCOMPARE(probe.charFormat().fontWeight(), 400);
    // Clicked again, it is bold.
    button(shown.tab, "bold")->click();
    probe.setPosition(2);
    // The second click gives plain bold, 700, and not the 600 the text began with.
    QCOMPARE(probe.charFormat().fontWeight(), 700);
  }

  void theButtonsFollowTheCaretWithoutActing() {
    ShownTab shown(plugins->manager(), "<p><b>bold</b> plain</p>", 2);
    QToolButton* bold = button(shown.tab, "bold");
    // Waits for the button to catch up, so that the counter connected below starts from a settled
    // state.
    QTRY_VERIFY(bold->isChecked());
    int clicks = 0;
    // Counts changes of the checked state that are announced. Following the caret has to be
    // silent, because an announced change could be taken for a click and format the text.
    connect(bold, &QToolButton::toggled, this, [&clicks] { ++clicks; });
    // An icon's cache key changes when the icon is replaced, so comparing keys shows a redraw
    // without comparing pixels.
    const qint64 before = bold->icon().cacheKey();
    const qint64 italic_before = button(shown.tab, "italic")->icon().cacheKey();
    QTextCursor caret = shown.tab.paper_view()->textCursor();
    // In "bold plain" position 8 is inside the second word, so the caret leaves the bold text.
    caret.setPosition(8);
    shown.tab.paper_view()->setTextCursor(caret);
    QVERIFY(!bold->isChecked());
    QCOMPARE(clicks, 0);
    const QString html = shown.tab.document()->toHtml();
    // The first word is still bold: unchecking the button did not reach the text.
    QVERIFY(html.contains(QStringLiteral("font-weight:700")));
    // Every icon was drawn again, not only the one that changed.
    QVERIFY(bold->icon().cacheKey() != before);
    QVERIFY(button(shown.tab, "italic")->icon().cacheKey() != italic_before);
  }

  void aThemeChangeRetintsAndRestyles() {
    RichEditorWidget tab(nullptr, plugins->manager());
    kiv_app::ThemeManager& themes = kiv_app::ThemeManager::instance();
    const qint64 icon = button(tab, "italic")->icon().cacheKey();
    const QString sheet = tab.toolbar()->styleSheet();
    // The theme manager is shared by the whole program, so the mode is noted here and put back
    // below.
    const kiv_app::ThemeMode mode = themes.mode();
    themes.setMode(mode == kiv_app::ThemeMode::dark ? kiv_app::ThemeMode::light : kiv_app::ThemeMode::dark);
    // The results are stored before the mode is restored and checked only afterwards. A failing
    // QVERIFY returns at once, so checking here would leave later tests in the wrong theme.
    const bool restyled = tab.toolbar()->styleSheet() != sheet;
    const bool retinted = button(tab, "italic")->icon().cacheKey() != icon;
    themes.setMode(mode);
    QVERIFY(restyled);
    QVERIFY(retinted);
  }

  void paragraphStylesComeAndGo() {
    // Styles 3 is 1 and 2 together, so both Quote and Code are on offer.
    MaskedCodec masked(0, 3);
    ShownTab shown(plugins->manager(), "<p>one paragraph</p><p>another</p>", 2, masked.codec.get());
    RichEditorWidget& tab = shown.tab;
    QTextDocument* page = tab.document();
    // Builds a new cursor for each call, so it reads the format as it is now. Position 1 gives the
    // format of the first character.
    const auto first_char = [page] {
      QTextCursor probe(page);
      probe.setPosition(1);
      return probe.charFormat();
    };
    tab.apply_paragraph_style(ParaStyle::Heading1);
    QCOMPARE(page->begin().blockFormat().headingLevel(), 1);
    QCOMPARE(first_char().fontWeight(), 700);
    // The heading's size is a relative step, 3 for Heading 1, and not a point size. Body has to
    // set it back to 0, or the text would stay large after the level is gone.
    QCOMPARE(first_char().property(QTextFormat::FontSizeAdjustment).toInt(), 3);
    QCOMPARE(tab.style_combo()->currentText(), QStringLiteral("Heading 1"));
    tab.apply_paragraph_style(ParaStyle::Body);
    QCOMPARE(page->begin().blockFormat().headingLevel(), 0);
    QCOMPARE(first_char().fontWeight(), 400);
    QCOMPARE(first_char().property(QTextFormat::FontSizeAdjustment).toInt(), 0);
    // Code and back: the default family again.
    tab.apply_paragraph_style(ParaStyle::Code);
    QVERIFY(first_char().fontFixedPitch());
    // The style is recognised from the block's own formatting, with nothing stored beside it.
    QCOMPARE(RichEditorWidget::style_of_block(page->begin()), ParaStyle::Code);
    tab.apply_paragraph_style(ParaStyle::Body);
    // Body names the page's default family outright, so the fixed-pitch family that Code set
    // cannot linger.
    QCOMPARE(first_char().fontFamilies().toStringList(), QStringList{page->defaultFont().family()});
    QVERIFY(!first_char().fontFixedPitch());
    tab.apply_paragraph_style(ParaStyle::Quote);
    QCOMPARE(page->begin().blockFormat().leftMargin(), 32.0);
    // The other paragraph was not touched, and each change is one undo step.
    QCOMPARE(page->begin().next().blockFormat().leftMargin(), 0.0);
    // One undo takes back just the Quote step. If a style change were several steps, the margin
    // could still be there.
    page->undo();
    QCOMPARE(page->begin().blockFormat().leftMargin(), 0.0);
  }

  void aStyleTheFormatDoesNotOfferShowsAsBody() {
    // A left margin of 32 is what Quote sets, but this tab has no codec and so no Quote entry. The
    // box must fall back to Body instead of showing an entry it does not have.
    ShownTab shown(plugins->manager(), "<p style='margin-left:32px'>quoted</p><h2>heading</h2>", 2);
    QCOMPARE(shown.tab.style_combo()->currentText(), QStringLiteral("Body"));
    QTextCursor caret = shown.tab.paper_view()->textCursor();
    // "quoted" takes positions 0 to 5 and the paragraph break 6, so position 10 is inside
    // "heading".
    caret.setPosition(10);
    shown.tab.paper_view()->setTextCursor(caret);
    QCOMPARE(shown.tab.style_combo()->currentText(), QStringLiteral("Heading 2"));
    QCOMPARE(shown.tab.style_combo()->font().weight(), QFont::DemiBold);
    // Back in body text the box leaves the heading's face.
    caret.setPosition(2);
    shown.tab.paper_view()->setTextCursor(caret);
    QCOMPARE(shown.tab.style_combo()->font(), shown.tab.toolbar()->font());
  }

  void listsToggleByStyle() {
    ShownTab shown(plugins->manager(), "<p>item</p>", 1);
    RichEditorWidget& tab = shown.tab;
    // Answers 0 when the caret is in no list. Qt's named list styles are all negative, so 0 cannot
    // be confused with one of them.
    const auto list_style = [&tab] {
      const QTextList* list = tab.paper_view()->textCursor().currentList();
      return list ? int(list->format().style()) : 0;
    };
    // The argument tells the kind: false for bullets, true for numbers.
    tab.toggle_list(false);
    QCOMPARE(list_style(), int(QTextListFormat::ListDisc));
    QVERIFY(button(tab, "bulletList")->isChecked());
    // The other kind makes a new list of that kind.
    tab.toggle_list(true);
    QCOMPARE(list_style(), int(QTextListFormat::ListDecimal));
    QVERIFY(button(tab, "numberedList")->isChecked());
    QVERIFY(!button(tab, "bulletList")->isChecked());
    // The same kind leaves the list.
    tab.toggle_list(true);
    QCOMPARE(list_style(), 0);
    // Leaving the list must also clear the indent, or the paragraph would stay shifted as if it
    // were still an item.
    QCOMPARE(tab.document()->begin().blockFormat().indent(), 0);
  }

  void formattingDoesNothingOnAReadOnlyPage() {
    ShownTab shown(plugins->manager(), "<p>still text</p>", 2);
    RichEditorWidget& tab = shown.tab;
    tab.paper_view()->setReadOnly(true);
    const QString before = tab.document()->toHtml();
    QTextCursor all(tab.document());
    // With everything selected each action below has text to change, so an unchanged page shows
    // that it was refused.
    all.select(QTextCursor::Document);
    tab.paper_view()->setTextCursor(all);
    // Goes in by both ways, through the buttons and by direct calls, since the read-only check
    // must hold for each of them.
    button(tab, "bold")->click();
    button(tab, "alignCenter")->click();
    tab.toggle_list(false);
    tab.apply_paragraph_style(ParaStyle::Heading1);
    QCOMPARE(tab.document()->toHtml(), before);
    // Setting the HTML cleared the undo history, so a step available here could only come from one
    // of these actions, even one that left the text looking the same.
    QVERIFY(!tab.document()->isUndoAvailable());
  }

  void zoomShortcutsDriveThePage() {
    ShownTab shown(plugins->manager(), "<p>text</p>", 1);
    RichEditorWidget& tab = shown.tab;
    // Shortcuts reach only an active window, so the test waits for the window and then for the
    // focus before it sends keys.
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    tab.paper_view()->setFocus();
    QTRY_VERIFY(tab.paper_view()->hasFocus());
    QTest::keyClick(tab.paper_view(), Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(tab.zoom_model()->fit(), FitMode::Page);
    QCOMPARE(tab.paper_view()->zoom_percent(), tab.paper_view()->fit_page_percent());
    // A resize keeps the page fitted.
    tab.resize(1000, 1200);
    // The new size reaches the page through events, so the comparison is repeated until the zoom
    // has followed. The fit is a lasting mode, not a percentage worked out once.
    QTRY_COMPARE(tab.paper_view()->zoom_percent(), tab.paper_view()->fit_page_percent());
    QCOMPARE(tab.zoom_model()->fit(), FitMode::Page);
    QTest::keyClick(tab.paper_view(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(tab.paper_view()->zoom_percent(), 100);
    // Going to 100 percent also ends the fit, so a later resize would no longer change the zoom.
    QCOMPARE(tab.zoom_model()->fit(), FitMode::None);
    QTest::keyClick(tab.paper_view(), Qt::Key_Equal, Qt::ControlModifier);
    // One step is ten points: 100 to 110, and the minus key below goes back to 100.
    QCOMPARE(tab.paper_view()->zoom_percent(), 110);
    QTest::keyClick(tab.paper_view(), Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(tab.paper_view()->zoom_percent(), 100);
    // Ctrl+wheel on the page goes through the model.
    QSignalSpy changes(tab.zoom_model(), &kiv_app::ZoomModel::changed);
    // Sends the page's signal by hand in place of a real wheel event. Exactly one change must
    // follow: if the page's new zoom were reported back to the model, there could be a second.
    emit tab.paper_view()->ctrlWheelZoomed(1);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(tab.paper_view()->zoom_percent(), tab.zoom_model()->zoom());
  }

  void zoomShortcutsStayInTheirTab() {
    // On the stack, and the parent of both tabs, so they are deleted with it when the test ends.
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* first = new RichEditorWidget(nullptr, plugins->manager(), &window);
    auto* second = new RichEditorWidget(nullptr, plugins->manager(), &window);
    row->addWidget(first);
    row->addWidget(second);
    window.resize(1600, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The focus alone decides which tab gets the keys, as both have the same shortcuts in one
    // window. If those covered the whole window, Qt would find the key ambiguous and neither page
    // would zoom.
    second->paper_view()->setFocus();
    QTRY_VERIFY(second->paper_view()->hasFocus());
    QTest::keyClick(second->paper_view(), Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(second->paper_view()->zoom_percent(), 110);
    // The other tab keeps its own zoom, so nothing is shared between the two models.
    QCOMPARE(first->paper_view()->zoom_percent(), 100);
  }
};

KIV_APP_TEST_MAIN(RichEditorToolbarTest)
#include "RichEditorToolbarTest.moc"
