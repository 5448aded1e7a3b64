// Screenshots of the find-in-files popups and chips for people to look at,
// taken on the X platform (run under xvfb-run) and written into the folder
// given as KIV_SCREENSHOT_DIR. Each case shows its widgets as real windows,
// grabs the screen around them and fails when that could not be done.
#include "AppTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <memory>

#include "app/find/FindIcon.h"
#include "app/search/FlowLayout.h"
#include "app/search/SearchFilterMenu.h"
#include "app/search/SearchHistoryMenu.h"
#include "app/search/SearchToken.h"
#include "app/settings/FontManager.h"
#include "app/theme/ThemeManager.h"

#include <QStyle>

using namespace kiv_app;

namespace {

// Lets deferred layout and painting run for `ms`.
void settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Saves the screen's `area` as `name` in the screenshot folder.
bool save_area(const QRect& area, const QString& name) {
  if (!QDir().mkpath(QStringLiteral(KIV_SCREENSHOT_DIR))) return false;
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  const QString path = QStringLiteral(KIV_SCREENSHOT_DIR "/") + name;
  if (shot.isNull() || !shot.save(path, "PNG")) return false;
  std::printf("screenshot: %s\n", qPrintable(path));
  return true;
}

// A query field as the panel has one, a window of its own.
std::unique_ptr<QLineEdit> query_field(const QString& text) {
  auto field = std::make_unique<QLineEdit>(text);
  field->setFixedSize(320, 28);
  field->move(40, 40);
  field->show();
  return field;
}

}  // namespace

class SearchWidgetsScreenshot : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    ThemeManager::instance().initFromSettings();
    FontManager::registerUserFonts();
    FontManager::instance().applyGlobal();
  }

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
    menu.set_entries({{QStringLiteral("render_frame"), false, false, false},
                      {QStringLiteral("TODO|FIXME"), false, false, true},
                      {QStringLiteral("LineIndex"), true, true, false},
                      {QStringLiteral("fn\\s+\\w+_test"), true, false, true},
                      {QStringLiteral("a very long query that goes on well past the sixty code units a row shows"),
                       false, false, false}});
    menu.popup_under(field.get());
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QTest::keyClick(&menu, Qt::Key_Down);
    settle(300);
    const QRect area = field->geometry().united(menu.geometry()).adjusted(-20, -20, 20, 20);
    QVERIFY(save_area(area, QStringLiteral("search-history-menu-%1.png").arg(theme_mode_name(mode))));
  }

  // The chips of a narrow panel, wrapped into rows, and the filter menu
  // open under the filter field with one set included and one excluded.
  void chipsAndFilterMenu() {
    ThemeManager::instance().setMode(ThemeMode::dark);
    const ThemeTokens& tokens = ThemeManager::instance().tokens();
    QWidget panel;
    panel.setStyleSheet(QStringLiteral("QWidget#panel { background: %1; }").arg(tokens.panel.name()) +
                        token_qss(tokens));
    panel.setObjectName(QStringLiteral("panel"));
    panel.setAttribute(Qt::WA_StyledBackground);
    panel.setFixedWidth(300);
    panel.move(40, 40);
    auto* layout = new QVBoxLayout(&panel);
    layout->addWidget(new QLineEdit(QStringLiteral("render_frame"), &panel));
    auto* chips = new QWidget(&panel);
    auto* flow = new FlowLayout(chips, 0, 4, 4);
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
    warn->style()->unpolish(warn);
    warn->style()->polish(warn);
    add(TokenKind::Set, QStringLiteral("C++"), FindGlyph::Box, false);
    add(TokenKind::Pattern, QStringLiteral("!*.log"), FindGlyph::Box, false)->setIcon(QIcon());
    add(TokenKind::Add, QStringLiteral("Filter"), FindGlyph::Plus, false);
    auto* filter_edit = new QLineEdit(QStringLiteral("do"), chips);
    filter_edit->setObjectName(QStringLiteral("filterEdit"));
    filter_edit->setFixedSize(120, 20);
    flow->addWidget(filter_edit);
    layout->addWidget(chips);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    SearchFilterMenu menu(&panel);
    menu.set_key_target(filter_edit);
    menu.set_groups({{{"cpp", "C++", {"*.cpp", "*.cc", "*.h", "*.hpp", "*.cxx", "*.inl"}},
                      {"go", "Go", {"*.go"}}},
                     {{"docs", "Documentation", {"*.md", "*.rst", "*.txt"}}, {"tests", "Tests", {"*_test.*"}}},
                     {{"downloads", "downloads", {"vendor/**"}}},
                     {}});
    menu.set_filter({{"cpp"}, {}, {"docs"}, {"*.log"}});
    menu.set_text(QString());
    menu.popup_under(filter_edit);
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    settle(300);
    const QRect area = panel.geometry().united(menu.geometry()).adjusted(-20, -20, 20, 20);
    QVERIFY(save_area(area, QStringLiteral("search-chips-and-filter-menu.png")));
  }
};

KIV_APP_TEST_MAIN(SearchWidgetsScreenshot)
#include "SearchWidgetsScreenshot.moc"
