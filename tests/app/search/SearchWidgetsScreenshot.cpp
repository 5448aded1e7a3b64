// Screenshots of the find-in-files popups and chips for people to look at,
// taken on the X platform (run under xvfb-run) and written into the folder
// given as KIV_SCREENSHOT_DIR. Each case shows its widgets as real windows,
// grabs the screen around them and fails when that could not be done.
#include "AppTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <memory>

#include "app/search/SearchHistoryMenu.h"
#include "app/settings/FontManager.h"
#include "app/theme/ThemeManager.h"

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
};

KIV_APP_TEST_MAIN(SearchWidgetsScreenshot)
#include "SearchWidgetsScreenshot.moc"
