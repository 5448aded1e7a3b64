/*
 * Checks the display name of each text encoding twice, first plainly and then with a translator
 * installed that marks whatever passes through it. The table holds both expected texts, so a row
 * shows whether its name is offered for translation: a marked text was, an unchanged one was not.
 */
#include <QTranslator>

#include "AppTest.h"
#include "app/widgets/EncodingDisplayName.h"

using editor::encoding::TextEncoding;
using kiv_app::encoding_display_name;

// Lets the enum travel as a column of the test table, which stores its values by metatype.
Q_DECLARE_METATYPE(TextEncoding)

namespace {

// Translates every text it is asked for, so that a test sees which texts ask.
class MarkingTranslator : public QTranslator {
 public:
  // No translation file is loaded, so the base class would report this translator as empty.
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char*, int) const override {
    return QStringLiteral("[%1] %2").arg(QLatin1String(context), QString::fromUtf8(source));
  }
};

}  // namespace

class EncodingDisplayNameTest : public QObject {
  Q_OBJECT

 private slots:
  void everyEncodingHasItsName_data() {
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("translated");
    // Only the name with the words "with BOM" changes under the translator; the other names stay
    // the same in any language.
    QTest::newRow("utf-8") << TextEncoding::Utf8 << "UTF-8"
                           << "UTF-8";
    QTest::newRow("utf-8-bom") << TextEncoding::Utf8Bom << "UTF-8 with BOM"
                               << "[EncodingNames] UTF-8 with BOM";
    QTest::newRow("utf-16le") << TextEncoding::Utf16Le << "UTF-16 LE"
                              << "UTF-16 LE";
    QTest::newRow("utf-16be") << TextEncoding::Utf16Be << "UTF-16 BE"
                              << "UTF-16 BE";
    QTest::newRow("windows-1251") << TextEncoding::Windows1251 << "Windows-1251"
                                  << "Windows-1251";
    QTest::newRow("cp866") << TextEncoding::Cp866 << "CP866"
                           << "CP866";
    QTest::newRow("windows-1252") << TextEncoding::Windows1252 << "Windows-1252"
                                  << "Windows-1252";
    // A value outside the named encodings falls back to plain "UTF-8" and is not translated
    // either.
    QTest::newRow("out of range") << TextEncoding(7) << "UTF-8"
                                  << "UTF-8";
  }
  void everyEncodingHasItsName() {
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, name);
    QFETCH(QString, translated);
    QCOMPARE(encoding_display_name(encoding), name);
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // The name is stored and the translator removed before the comparison, so the translator
    // covers this one call and nothing else.
    const QString shown = encoding_display_name(encoding);
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(shown, translated);
  }
};

KIV_APP_TEST_MAIN(EncodingDisplayNameTest)
#include "EncodingDisplayNameTest.moc"
