// A start whose stored theme is a plug-in theme that is not installed yet.
#include "AppTest.h"
#include "ThemeDocumentFixtures.h"
#include "ThemeManagerFixtures.h"

#include "app/theme/ThemeManager.h"

#include <QSignalSpy>

using kiv_app::ThemeManager;
using kiv_app::ThemeMode;

namespace {

// Written by hand, in an order QSettings would not write, so that any
// rewrite of the file shows.
const QByteArray kStored = "[appearance]\nmode=light\ndirection=paper\n";

}  // namespace

// Both test slots use the one manager, and QtTest runs them in the order they stand here. The
// second starts where the first ends: slate light is current, while the file still names "paper".
class ThemeManagerPendingThemeTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The bytes must be on disk before initFromSettings(), which takes the selection from them.
    theme_test::write_settings_file(kStored);
    ThemeManager::instance().initFromSettings();
  }

  void startsInSlateWithTheStoredMode() {
    const ThemeManager& manager = ThemeManager::instance();
    QCOMPARE(manager.themeId(), QStringLiteral("slate"));
    QCOMPARE(manager.schemeId(), QStringLiteral("light"));
    QCOMPARE(manager.mode(), ThemeMode::light);
    QCOMPARE(theme_test::differences(
                 manager.tokens(),
                 theme_test::resource_tokens(kiv_app::kSlateThemeResource, ThemeMode::light)),
             QStringList());
    // Falling back to slate must not be saved. A write here would replace "paper" by "slate", and
    // a later start would no longer know which theme was chosen.
    QCOMPARE(theme_test::read_settings_file(), kStored);
  }

  void storedThemeBecomesCurrentWhenInstalled() {
    ThemeManager& manager = ThemeManager::instance();
    // Created after the start, so the count of 1 below covers just the step from slate to paper.
    QSignalSpy changed(&manager, &ThemeManager::themeChanged);
    std::vector<kiv_app::ThemeDocument> themes;
    themes.push_back(theme_test::parsed(theme_test::paper_document()));
    manager.setPluginThemes(std::move(themes));

    QCOMPARE(manager.themeId(), QStringLiteral("paper"));
    QCOMPARE(manager.schemeId(), QStringLiteral("light"));
    QCOMPARE(manager.tokens().bg, QColor::fromString(QLatin1StringView(theme_test::kPaperLightBg)));
    QCOMPARE(changed.count(), 1);
    // Taking up the stored theme changes nothing in the selection, so the file stays as it was,
    // byte for byte.
    QCOMPARE(theme_test::read_settings_file(), kStored);
  }
};

KIV_APP_TEST_MAIN(ThemeManagerPendingThemeTest)
#include "ThemeManagerPendingThemeTest.moc"
