// Screenshots of the find-in-files widgets for people to look at, taken on
// the X platform (run under xvfb-run) and written into KIV_SCREENSHOT_DIR:
// the history menu in the dark and the light theme, the chips wrapped in a
// narrow row with the filter menu open, and result rows above the preview
// of a C++ file. Each case shows its widgets as real windows, grabs the
// screen around them and fails when that could not be done.
#include "AppTest.h"
#include "../shell/ScreenshotSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QStandardItemModel>
#include <QStyle>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

#include "app/editor/EditorWidget.h"
#include "app/find/FindIcon.h"
#include "app/io/FsPath.h"
#include "app/search/FlowLayout.h"
#include "app/search/SearchFilterMenu.h"
#include "app/search/SearchFragment.h"
#include "app/search/SearchHistoryMenu.h"
#include "app/search/SearchResultDelegate.h"
#include "app/search/SearchResultModel.h"
#include "app/search/SearchToken.h"
#include "app/theme/ThemeManager.h"
#include "editor/plugins/PluginManager.h"

using namespace kiv_app;

namespace {

// Saves the screen's `area` as `name` in the screenshot folder.
bool save_area(const QRect& area, const QString& name) {
  // mkpath() also succeeds when the folder is already there, so repeated runs and several cases
  // can share it.
  return QDir().mkpath(QStringLiteral(KIV_SCREENSHOT_DIR)) &&
         kiv_app_test::save_screen_area(area, QStringLiteral(KIV_SCREENSHOT_DIR), name, "screenshot");
}

// A query field as the panel has one, a window of its own.
std::unique_ptr<QLineEdit> query_field(const QString& text) {
  // Without a parent, show() makes the field a top-level window. It stays on the screen as long as
  // the caller keeps the pointer.
  auto field = std::make_unique<QLineEdit>(text);
  field->setFixedSize(320, 28);
  field->move(40, 40);
  field->show();
  return field;
}

}  // namespace

// The cases share one course: set the theme, build the widgets, show them and wait until they are
// exposed, let them settle, then grab. The theme comes first because the colours of the chips are
// read from its tokens while they are built. The pictures are not compared with anything.
class SearchWidgetsScreenshot : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { kiv_app_test::prepare_looks(); }

  void historyMenu_data() {
    QTest::addColumn<bool>("light");
    QTest::newRow("dark") << false;
    QTest::newRow("light") << true;
  }
  void historyMenu() {
    QFETCH(bool, light);
    const ThemeMode mode = light ? ThemeMode::light : ThemeMode::dark;
    ThemeManager::instance().setMode(mode);
    const std::unique_ptr<QLineEdit> field = query_field(QStringLiteral("render_frame"));
    QVERIFY(QTest::qWaitForWindowExposed(field.get()));
    SearchHistoryMenu menu(field.get());
    // The rows differ in their flags and in length; the last text is too long for a row, so the
    // picture shows how it is cut.
    menu.set_entries({{QStringLiteral("render_frame"), false, false, false},
                      {QStringLiteral("TODO|FIXME"), false, false, true},
                      {QStringLiteral("LineIndex"), true, true, false},
                      {QStringLiteral("fn\\s+\\w+_test"), true, false, true},
                      {QStringLiteral("a very long query that goes on well past the sixty code units a row shows"),
                       false, false, false}});
    menu.popup_under(field.get());
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    // The key goes to the menu and not to the field, and only once the menu is exposed. The
    // picture thus shows the menu after a key press.
    QTest::keyClick(&menu, Qt::Key_Down);
    kiv_app_test::settle(300);
    // Both are top-level windows, so their geometries are in screen coordinates and can be united.
    // The margin adds 20 pixels on each side: from the field's left edge at 40, the area begins at
    // 20 or further left.
    const QRect area = field->geometry().united(menu.geometry()).adjusted(-20, -20, 20, 20);
    // The theme is part of the name, so the second run does not overwrite the picture of the
    // first.
    QVERIFY(save_area(area, QStringLiteral("search-history-menu-%1.png").arg(theme_mode_name(mode))));
  }

  // The chips of a narrow panel, wrapped into rows, and the filter menu
  // open under the filter field with one set included and one excluded.
  void chipsAndFilterMenu() {
    ThemeManager::instance().setMode(ThemeMode::dark);
    const ThemeTokens& tokens = ThemeManager::instance().tokens();
    QWidget panel;
    // The background is bound to the object name, which keeps it from spreading to the child
    // widgets. The chip rules are set on the panel too, and the chips inherit them.
    panel.setStyleSheet(QStringLiteral("QWidget#panel { background: %1; }").arg(tokens.panel.name()) +
                        token_qss(tokens));
    panel.setObjectName(QStringLiteral("panel"));
    // Has the style draw the background of this plain widget, so the colour from the sheet shows.
    panel.setAttribute(Qt::WA_StyledBackground);
    // Too narrow for the chips to fit side by side, which makes the flow layout wrap them. The
    // height is left to the layout.
    panel.setFixedWidth(300);
    panel.move(40, 40);
    auto* layout = new QVBoxLayout(&panel);
    layout->addWidget(new QLineEdit(QStringLiteral("render_frame"), &panel));
    auto* chips = new QWidget(&panel);
    auto* flow = new FlowLayout(chips, 0, 4, 4);
    // Gives each chip both icon colours whatever its kind; the chip itself decides whether a
    // cross, a chevron or nothing is painted.
    const auto add = [&](TokenKind kind, const QString& text, FindGlyph glyph, bool menu) {
      auto* chip = new SearchToken(kind, chips);
      chip->setText(text);
      chip->setIcon(find_icon(glyph, kind == TokenKind::Set ? tokens.accent : tokens.textDim, 11));
      chip->set_has_menu(menu);
      chip->set_chevron_color(tokens.textDim);
      chip->set_cross_color(kind == TokenKind::Set ? tokens.accent : tokens.textDim);
      flow->addWidget(chip);
      return chip;
    };
    add(TokenKind::Scope, QStringLiteral("Open folders"), FindGlyph::Folder, true);
    add(TokenKind::Lock, QStringLiteral("search.json"), FindGlyph::Lock, true);
    SearchToken* warn = add(TokenKind::Lock, QStringLiteral("Excludes"), FindGlyph::Lock, false);
    warn->setProperty("warn", true);
    // A changed property does not by itself make Qt match the style sheet again. Taking the style
    // off and putting it on applies the [warn="true"] rule.
    warn->style()->unpolish(warn);
    warn->style()->polish(warn);
    add(TokenKind::Set, QStringLiteral("C++"), FindGlyph::Box, false);
    // Pattern chips are shown without a leading icon, so the one that add() has set is taken away
    // again.
    add(TokenKind::Pattern, QStringLiteral("!*.log"), FindGlyph::Box, false)->setIcon(QIcon());
    add(TokenKind::Add, QStringLiteral("Filter"), FindGlyph::Plus, false);
    auto* filter_edit = new QLineEdit(QStringLiteral("do"), chips);
    // The sheet's rule for the field selects it by this name.
    filter_edit->setObjectName(QStringLiteral("filterEdit"));
    filter_edit->setFixedSize(120, 20);
    flow->addWidget(filter_edit);
    layout->addWidget(chips);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    SearchFilterMenu menu(&panel);
    menu.set_key_target(filter_edit);
    // Each set has an id, a shown name and its patterns. The fourth group is empty, so the menu
    // also has to cope with a group without entries.
    menu.set_groups({{{"cpp", "C++", {"*.cpp", "*.cc", "*.h", "*.hpp", "*.cxx", "*.inl"}},
                      {"go", "Go", {"*.go"}}},
                     {{"docs", "Documentation", {"*.md", "*.rst", "*.txt"}}, {"tests", "Tests", {"*_test.*"}}},
                     {{"downloads", "downloads", {"vendor/**"}}},
                     {}});
    // Sets are named by their ids from the groups above, "cpp" and "docs", while "*.log" is given
    // as a pattern.
    menu.set_filter({{"cpp"}, {}, {"docs"}, {"*.log"}});
    menu.set_text(QString());
    menu.popup_under(filter_edit);
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    kiv_app_test::settle(300);
    const QRect area = panel.geometry().united(menu.geometry()).adjusted(-20, -20, 20, 20);
    QVERIFY(save_area(area, QStringLiteral("search-chips-and-filter-menu.png")));
  }

  // Result rows of every kind above the preview of a C++ file.
  void resultsAndPreview() {
    ThemeManager::instance().setMode(ThemeMode::dark);
    using Model = SearchResultModel;
    // A plain item model takes the place of the real one: rows are filled through the roles of
    // SearchResultModel, so no search has to run.
    QStandardItemModel model;
    // Builds a row of kind 0, the head of a file's results; `line` below builds kind 1. The suffix
    // is derived from the name, so "renderer.cpp" gives "cpp".
    const auto header = [&](const QString& name, const QString& dir, int lines, bool collapsed) {
      auto* item = new QStandardItem;
      item->setData(0, Model::KindRole);
      item->setData(name, Model::FileNameRole);
      item->setData(dir, Model::DirRole);
      item->setData(QFileInfo(name).suffix(), Model::SuffixRole);
      item->setData(lines, Model::LineCountRole);
      item->setData(collapsed, Model::CollapsedRole);
      model.appendRow(item);
    };
    // `starts` and `lengths` run in parallel, one pair for each match, and need the same number of
    // entries.
    const auto line = [&](int number, const QString& text, QList<int> starts, QList<int> lengths, bool loaded) {
      auto* item = new QStandardItem;
      item->setData(1, Model::KindRole);
      item->setData(number, Model::LineNumberRole);
      item->setData(text, Model::LineTextRole);
      item->setData(QVariant::fromValue(starts), Model::MatchStartsRole);
      item->setData(QVariant::fromValue(lengths), Model::MatchLengthsRole);
      item->setData(loaded, Model::LoadedRole);
      model.appendRow(item);
    };
    header("renderer.cpp", "src/view", 3, false);
    line(41, "void render_frame(Frame& frame) {", {5}, {12}, true);
    // The two leading spaces put the first match at 2. It ends at 14, "(next); " takes eight more
    // characters, and so the second one starts at 22.
    line(87, "  render_frame(next); render_frame(last);", {2, 22}, {12, 12}, true);
    // A row whose text is not loaded yet: it has its line number, but neither text nor matches.
    line(120, "", {}, {}, false);
    // This header is collapsed, so it counts one line but no line row follows it.
    header("renderer.h", "src/view", 1, true);
    header("notes.md", "docs", 2, false);
    line(3, "", {}, {}, false);
    line(9, "", {}, {}, false);

    QTemporaryDir dir;
    const QString source = dir.filePath("renderer.cpp");
    QFile file(source);
    QByteArray text = "// Draws one frame of the scene.\n#include \"renderer.h\"\n\nnamespace view {\n\n";
    for (int index = 0; index < 12; ++index)
      text += "int step_" + QByteArray::number(index) + "(int value) { return value * " + QByteArray::number(index) +
              "; }\n";
    text += "\nvoid render_frame(Frame& frame) {\n  frame.clear();\n  render_frame(frame.child());\n}\n\n}  // namespace view\n";
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    // Closed before the stamp is taken below, so that size and time are those of the finished
    // file.
    file.close();
    // Counted from zero: five lines come before the functions, which fill 5 to 16. Then come a
    // blank line, the head of render_frame at 18, frame.clear() at 19 and the hit at 20. A change
    // of the text above shifts this number.
    const int hit_line = 20;  // "  render_frame(frame.child());"

    QWidget window;
    window.setFixedSize(620, 560);
    window.move(40, 40);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* list = new QListView(&window);
    list->setModel(&model);
    list->setItemDelegate(new SearchResultDelegate(list));
    // Rows may differ in height, so the list has to ask the delegate for the size of each.
    list->setUniformItemSizes(false);
    list->setCurrentIndex(model.index(2, 0));
    layout->addWidget(list, 1);
    editor::PluginManager plugins;
    auto* fragment = new SearchFragment(plugins, &window);
    layout->addWidget(fragment, 1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    FragmentTarget target;
    target.path = source;
    // Taken from the file on disk, so the size and time in the target agree with what the preview
    // finds there.
    const auto stamp = EditorWidget::DiskStamp::of(to_fs_path(source));
    QVERIFY(stamp);
    target.size = quint64(stamp->size);
    target.mtime_ms = stamp->mtime_ms();
    target.line0 = hit_line;
    // Start and length of both matches in the hit line: render_frame at 2, and after its bracket
    // frame at 15. They must fit the query below, where the frame inside render_frame is no match
    // of its own because the longer word begins earlier.
    target.spans = {{2, 12}, {15, 5}};
    target.query = {QStringLiteral("render_frame|frame"), false, false, true};
    fragment->show_target(target);
    fragment->step(1);
    kiv_app_test::settle(500);
    // The list and the preview share one window, so its geometry is the whole picture and needs no
    // margin.
    QVERIFY(save_area(window.geometry(), QStringLiteral("search-results-and-preview.png")));
  }
};

KIV_APP_TEST_MAIN(SearchWidgetsScreenshot)
#include "SearchWidgetsScreenshot.moc"
