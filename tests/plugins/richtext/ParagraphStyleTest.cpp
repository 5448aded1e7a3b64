// How a block is classified for the rich writers, with a GUI application:
// heading level first, then a font that resolves to fixed pitch, then a
// left margin.
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include "QtTestMain.h"
#include "plugins/richtext/ParagraphStyle.h"

using richtext::ParagraphKind;

// Makes the enum storable in a QVariant, which is how addColumn and QFETCH carry the expected kind
// from a data row into the test; the macro has to stand outside a namespace.
Q_DECLARE_METATYPE(ParagraphKind)

namespace {

// Sets the family list and leaves the fixed-pitch property unset, so a Code result has to come
// from what the name resolves to.
QTextCharFormat family(const QString& name) {
  QTextCharFormat format;
  format.setFontFamilies({name});
  return format;
}

}  // namespace

class ParagraphStyleTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void classifiesTheFirstBlock_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<ParagraphKind>("kind");
    QTest::newRow("heading level 2") << "<h2>Title</h2>" << ParagraphKind::Heading;
    // The monospaced span alone would make this Code; the heading level is asked first.
    QTest::newRow("heading in a monospaced font")
        << "<h3><span style=\"font-family:'DejaVu Sans Mono'\">Title</span></h3>" << ParagraphKind::Heading;
    // Debian's "monospace" does not say it is fixed-pitch; its letters still are.
    QTest::newRow("pre") << "<pre>int x;</pre>" << ParagraphKind::Code;
    // Meets both the font rule and the margin rule, and the font is asked before the margin.
    QTest::newRow("monospaced and indented")
        << "<p style=\"margin-left:20px\"><span style=\"font-family:'DejaVu Sans Mono'\">x = 1</span></p>"
        << ParagraphKind::Code;
    // A monospaced run further on does not make a block Code when its text starts in a
    // proportional font.
    QTest::newRow("proportional, then monospaced")
        << "<p>Call <span style=\"font-family:'DejaVu Sans Mono'\">f()</span></p>" << ParagraphKind::Body;
    // Half a pixel is enough; a margin cut to a whole number would be 0 here and give Body.
    QTest::newRow("indented") << "<p style=\"margin-left:0.5px\">quoted</p>" << ParagraphKind::Quote;
    // No margin is written in the markup: Qt's HTML import gives a blockquote its own.
    QTest::newRow("blockquote") << "<blockquote>quoted</blockquote>" << ParagraphKind::Quote;
    QTest::newRow("plain") << "<p>text</p>" << ParagraphKind::Body;
  }

  void classifiesTheFirstBlock() {
    QFETCH(QString, html);
    QFETCH(ParagraphKind, kind);
    QTextDocument document;
    document.setHtml(html);
    QCOMPARE(richtext::paragraph_style_of(document.firstBlock()), kind);
  }

  // An empty block has no fragment to take a font from, which leaves the block's character format.
  // The second call replaces the family on the same block, and the kind has to follow.
  void anEmptyBlockGoesByItsOwnCharacterFormat() {
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.setBlockCharFormat(family("DejaVu Sans Mono"));
    QCOMPARE(richtext::paragraph_style_of(document.firstBlock()), ParagraphKind::Code);
    cursor.setBlockCharFormat(family("DejaVu Sans"));
    QCOMPARE(richtext::paragraph_style_of(document.firstBlock()), ParagraphKind::Body);
  }

  void aFragmentWithoutFamilyTakesTheDocumentsFont() {
    QTextDocument document;
    document.setDefaultFont(QFont("DejaVu Sans Mono"));
    QTextCursor(&document).insertText("typed");
    QCOMPARE(richtext::paragraph_style_of(document.firstBlock()), ParagraphKind::Code);
  }
};

KIV_QT_TEST_MAIN(QGuiApplication, ParagraphStyleTest)

#include "ParagraphStyleTest.moc"
