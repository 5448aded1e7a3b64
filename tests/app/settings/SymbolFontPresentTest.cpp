#include "AppTest.h"
#include "SymbolFontSupport.h"

#include "app/settings/FontManager.h"

#include <QFile>

using kiv_app::FontManager;

// A program of its own: it needs a font database in which the symbol family
// is already present, under another letter case, before registration runs.
class SymbolFontPresentTest : public QObject {
  Q_OBJECT

 private slots:
  void familyPresentInAnotherCaseIsNotRegisteredAgain() {
    QVERIFY(!FontManager::symbolFontAvailable());
    QFile resource(kiv_app::kSymbolFontResource);
    QVERIFY(resource.open(QIODevice::ReadOnly));
    QByteArray data = resource.readAll();
    // The font's names are UTF-16 big-endian: rename the family in place.
    const QString family = kiv_app::kSymbolFallbackFamily;
    const auto utf16be = [](const QString& text) {
      QByteArray bytes;
      for (QChar c : text) bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
      return bytes;
    };
    QVERIFY(data.contains(utf16be(family)));
    data.replace(utf16be(family), utf16be(family.toLower()));
    QVERIFY(QFontDatabase::addApplicationFontFromData(data) >= 0);
    QVERIFY(FontManager::symbolFontAvailable());

    FontManager::registerUserFonts();
    QCOMPARE(kiv_app_test::application_font_families(), QList<QStringList>{{family.toLower()}});
  }
};

KIV_APP_TEST_MAIN(SymbolFontPresentTest)
#include "SymbolFontPresentTest.moc"
