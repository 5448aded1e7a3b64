/*
 * Checks the two halves of choosing the interface language: reading a stored code, and installing
 * the catalogues and default locale for a language. The first half goes through QSettings, the
 * second through the application's translators and QLocale's default. This state is process-wide
 * and carries over from row to row, so each row sets what it needs, and some cases rely on the
 * language installed before them.
 */
#include "AppTest.h"

#include "app/settings/SettingsDefaults.h"
#include "app/shell/UiLanguage.h"

#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>

using kiv_app::settings::UiLanguage;

// Lets QTest carry the enum in a data column and QFETCH read it back.
Q_DECLARE_METATYPE(UiLanguage)

namespace {

// A text of the program's catalogues and one of Qt's.
QString program_text() {
  // Looked up anew on each call, so the result follows the translators installed at that moment;
  // with no match it is the English source text.
  return QCoreApplication::translate("main", "Files or directories to open.");
}
QString qt_text() { return QCoreApplication::translate("QPlatformTheme", "&Yes"); }

}  // namespace

class UiLanguageTest : public QObject {
  Q_OBJECT

 private slots:
  void onlyExactCodesChooseALanguage_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<UiLanguage>("language");
    QTest::newRow("absent") << QVariant() << UiLanguage::English;
    QTest::newRow("empty") << QVariant(QString()) << UiLanguage::English;
    QTest::newRow("en") << QVariant("en") << UiLanguage::English;
    QTest::newRow("ru") << QVariant("ru") << UiLanguage::Russian;
    QTest::newRow("es") << QVariant("es") << UiLanguage::Spanish;
    // Other case or an added region is no match: "RU" and "ru_RU" give English, not Russian.
    QTest::newRow("RU") << QVariant("RU") << UiLanguage::English;
    QTest::newRow("ru_RU") << QVariant("ru_RU") << UiLanguage::English;
    QTest::newRow("es-ES") << QVariant("es-ES") << UiLanguage::English;
    QTest::newRow("fr") << QVariant("fr") << UiLanguage::English;
  }
  void onlyExactCodesChooseALanguage() {
    QFETCH(QVariant, stored);
    QFETCH(UiLanguage, language);
    QSettings settings;
    // An invalid QVariant stands for a missing key, which must be removed because an earlier row
    // may have stored one.
    if (stored.isValid())
      settings.setValue(kiv_app::settings::kAppearanceLanguage, stored);
    else
      settings.remove(kiv_app::settings::kAppearanceLanguage);
    settings.sync();
    QCOMPARE(kiv_app::stored_ui_language(), language);
  }

  void installsCataloguesAndLocale_data() {
    QTest::addColumn<UiLanguage>("language");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("qt");
    QTest::newRow("Spanish") << UiLanguage::Spanish << QLocale(QLocale::Spanish, QLocale::Spain)
                             << "Archivos o carpetas que abrir." << QString::fromUtf8("&Sí");
    QTest::newRow("Russian") << UiLanguage::Russian << QLocale(QLocale::Russian, QLocale::Russia)
                             << QString::fromUtf8("Файлы или папки, которые нужно открыть.")
                             << QString::fromUtf8("&Да");
    // After a Russian one, so the earlier catalogues must be gone.
    QTest::newRow("English") << UiLanguage::English
                             << QLocale(QLocale::English, QLocale::UnitedStates)
                             << "Files or directories to open." << "&Yes";
  }
  void installsCataloguesAndLocale() {
    QFETCH(UiLanguage, language);
    QFETCH(QLocale, locale);
    QFETCH(QString, program);
    QFETCH(QString, qt);
    QVERIFY(kiv_app::install_ui_language(language));
    QCOMPARE(kiv_app::active_ui_language(), language);
    QCOMPARE(QLocale(), locale);
    QCOMPARE(program_text(), program);
    QCOMPARE(qt_text(), qt);
  }

  void aMissingProgramCatalogueLeavesEnglishAndNoTranslator() {
    // Starting from Spanish shows that the failed switch also takes down the catalogues already
    // installed, rather than leaving them active.
    QVERIFY(kiv_app::install_ui_language(UiLanguage::Spanish));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Only Qt's Russian catalogue is in the folder, so the program's is the one that fails; "&Yes"
    // below then proves that Qt's was not left installed alone.
    QVERIFY(QFile::copy(QStringLiteral(":/i18n/qtbase_ru.qm"), folder.filePath("qtbase_ru.qm")));
    const QString missing = folder.filePath(QStringLiteral("kiv_ru.qm"));
    // Has to come before the call; the test also fails if this warning is never printed.
    QTest::ignoreMessage(QtWarningMsg, qPrintable("UI language: cannot load " + missing));
    QVERIFY(!kiv_app::install_ui_language(UiLanguage::Russian, folder.path()));
    QCOMPARE(kiv_app::active_ui_language(), UiLanguage::English);
    QCOMPARE(QLocale(), QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(program_text(), QStringLiteral("Files or directories to open."));
    QCOMPARE(qt_text(), QStringLiteral("&Yes"));
  }
};

KIV_APP_TEST_MAIN(UiLanguageTest)
#include "UiLanguageTest.moc"
