// Without a GUI application fonts are not resolved: a monospaced block
// classifies by heading level and margin alone.
#include <QCoreApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include "AppTestEnvironment.h"
#include "plugins/richtext/ParagraphStyle.h"

using richtext::ParagraphKind;

class ParagraphStyleWithoutGuiTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void monospacedBlocksAreQuoteOrBody() {
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat mono;
    mono.setFontFamilies({"DejaVu Sans Mono"});
    mono.setFontFixedPitch(true);
    cursor.insertText("indented", mono);
    QTextBlockFormat indented;
    indented.setLeftMargin(12);
    cursor.setBlockFormat(indented);
    cursor.insertBlock(QTextBlockFormat(), mono);
    cursor.insertText("flush", mono);
    QTextBlockFormat heading;
    heading.setHeadingLevel(1);
    cursor.insertBlock(heading, mono);
    cursor.insertText("heading", mono);

    QCOMPARE(richtext::paragraph_style_of(document.findBlockByNumber(0)), ParagraphKind::Quote);
    QCOMPARE(richtext::paragraph_style_of(document.findBlockByNumber(1)), ParagraphKind::Body);
    QCOMPARE(richtext::paragraph_style_of(document.findBlockByNumber(2)), ParagraphKind::Heading);
  }
};

int main(int argc, char** argv) {
  kiv_app_test::isolate_environment();
  QCoreApplication app(argc, argv);
  kiv_app_test::name_application();
  ParagraphStyleWithoutGuiTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "ParagraphStyleWithoutGuiTest.moc"
