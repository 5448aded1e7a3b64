// A start from a stored selection that names a mode that does not exist.
#include "AppTest.h"
#include "ThemeManagerFixtures.h"

#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"

#include <QStyle>

using kiv_app::ThemeManager;
using kiv_app::ThemeMode;

namespace {

// The theme is valid and just the mode is unknown, so a result of "dark" can come from the mode's
// fallback alone.
const QByteArray kStored = "[appearance]\ndirection=slate\nmode=purple\n";

}  // namespace

class ThemeManagerStartTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    theme_test::write_settings_file(kStored);
    ThemeManager::instance().initFromSettings();
  }

  // A mode that cannot be read counts as dark. The file still says "purple" afterwards, so the
  // replacement is made in memory and not saved.
  void unknownStoredModeGivesSlateDark() {
    const ThemeManager& manager = ThemeManager::instance();
    QCOMPARE(manager.themeId(), QStringLiteral("slate"));
    QCOMPARE(manager.schemeId(), QStringLiteral("dark"));
    QCOMPARE(manager.mode(), ThemeMode::dark);
    QCOMPARE(theme_test::read_settings_file(), kStored);
  }

  void installsFusionAndThePalette() {
    QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
    // The palette is built again from the manager's current tokens, so this checks that the start
    // applied these tokens to the whole application.
    QVERIFY(QApplication::palette() == kiv_app::build_palette(ThemeManager::instance().tokens()));
  }
};

KIV_APP_TEST_MAIN(ThemeManagerStartTest)
#include "ThemeManagerStartTest.moc"
