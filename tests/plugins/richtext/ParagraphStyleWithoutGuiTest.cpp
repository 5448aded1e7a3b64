// Without a GUI application fonts are not resolved: a monospaced block
// classifies by heading level and margin alone.
#include <QCoreApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include "QtTestMain.h"
#include "plugins/richtext/ParagraphStyle.h"

using richtext::ParagraphKind;

// Builds three blocks that share one monospaced format and differ in block format alone, so the
// expected kinds can come from nothing but margin and heading level.
class ParagraphStyleWithoutGuiTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void monospacedBlocksAreQuoteOrBody() {
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat mono;
    mono.setFontFamilies({"DejaVu Sans Mono"});
    // Even this explicit hint beside the family must not lead to Code.
    mono.setFontFixedPitch(true);
    cursor.insertText("indented", mono);
    QTextBlockFormat indented;
    indented.setLeftMargin(12);
    // Applies to the block the cursor stands in, so the text inserted before it becomes the
    // indented block 0.
    cursor.setBlockFormat(indented);
    // The explicit empty format matters: insertBlock() without one would carry the margin of 12
    // over to "flush".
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

KIV_QT_TEST_MAIN(QCoreApplication, ParagraphStyleWithoutGuiTest)

#include "ParagraphStyleWithoutGuiTest.moc"
