// The preview page as text: the embedded JSON string, and which fixed pieces
// the page has, in which order, for each variant.
#include "plugins/chartnotes/PreviewPage.h"

#include <QByteArray>
#include <QtTest>

namespace {

// Builds the page HTML and the JSON string as plain bytes and compares them with expected text, so
// nothing is rendered. The helpers turn the generator's std::string results into QByteArray. The
// constants are joined in page order into the exact start expected of a page, and the main test
// finds the remaining pieces by their offsets. They must match the generator's output byte for
// byte, so a changed space or line break there needs the same change here.
QByteArray escaped(const QByteArray& text) {
  return QByteArray::fromStdString(chartnotes::json_escape(std::string_view(text.constData(), text.size())));
}

QByteArray page(const QByteArray& markdown, bool for_export, bool dark, int font_size) {
  return QByteArray::fromStdString(
      chartnotes::build_preview_html(std::string_view(markdown.constData(), markdown.size()), for_export, dark, font_size));
}

// The fixed pieces of a page, in page order.
const QByteArray kHead = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                         "<link rel=\"stylesheet\" href=\"preview.css\">\n";
// Expected only in the rows with size 12; sizes 0 and -3 expect a page without this rule.
const QByteArray kSize12 = "<style>body{font-size:12pt}</style>\n";
const QByteArray kMarkdownIt = "<script src=\"markdown-it.min.js\"></script>\n";
// Expected when the text holds the lower-case word mermaid, and then between the markdown-it
// script and the end of the head.
const QByteArray kPreload = "<link rel=\"modulepreload\" href=\"mermaid/mermaid.esm.min.mjs\">\n";
const QByteArray kExportBody = "</head>\n<body class=\"export\">\n<div id=\"content\"></div>\n";
const QByteArray kDarkBody = "</head>\n<body>\n<div id=\"content\"></div>\n";
// Only the light preview has the colour-scheme rule and the body class. The dark preview and the
// export leave both out.
const QByteArray kLightBody =
    "<style>:root{color-scheme:light}</style>\n</head>\n<body class=\"theme-light\">\n<div id=\"content\"></div>\n";
// For a text without diagrams this object offers the same two calls as the module, so the later
// initialize and run lines need no special case. Its run returns a resolved promise, which lets an
// export go on to post its message.
const QByteArray kNoMermaid =
    "var mermaid = { initialize: function () {}, run: function () { return Promise.resolve(); } };\n";
// The offset of this piece is the reference point for the order checks. With html set to false
// markdown-it turns raw tags in the text into visible text instead of elements.
const QByteArray kParse =
    "var raw = JSON.parse(document.getElementById('md').textContent);\n"
    "var md = window.markdownit({ html: false, linkify: true });\n";
// kivDone hangs on both then and catch, so an export posts render-done even when a diagram fails
// to draw.
const QByteArray kExportRun =
    "function kivDone() { kivPost('kiv:render-done'); }\nmermaid.run().then(kivDone).catch(kivDone);\n";
const QByteArray kPreviewRun = "mermaid.run().catch(function () {});\n";
const QByteArray kEnd = "</script>\n</body>\n</html>\n";

// Expects JSON that is already escaped and quoted. The application/json type keeps the browser
// from running the element, and the result ends by opening the main script that reads it.
QByteArray data_script(const QByteArray& json) {
  return "<script id=\"md\" type=\"application/json\">" + json + "</script>\n<script>\n";
}

// Both calls are in one string, so a match proves that nothing stands between them.
QByteArray render_then_theme(const QByteArray& theme) {
  return "kivRenderDom();\nmermaid.initialize({ startOnLoad: false, securityLevel: 'strict', theme: '" + theme +
         "' });\n";
}

}  // namespace

class PreviewPageTest : public QObject {
  Q_OBJECT

 private slots:
  void escapesForAScriptElement_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("empty") << QByteArray() << QByteArray("\"\"");
    QTest::newRow("plain") << QByteArray("plain text") << QByteArray("\"plain text\"");
    QTest::newRow("backslash, slash, quote") << QByteArray("a\\b/c\"d") << QByteArray("\"a\\\\b\\/c\\\"d\"");
    QTest::newRow("tab, line feed, carriage return") << QByteArray("\t\n\r") << QByteArray("\"\\t\\n\\r\"");
    QTest::newRow("other control bytes in lower-case hex")
        << QByteArray("\x01\b\f\x1f", 4) << QByteArray("\"\\u0001\\u0008\\u000c\\u001f\"");
    // The explicit length 3 is needed because the constructor would otherwise stop at the NUL and
    // test only "a".
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << QByteArray("\"a\\u0000b\"");
    QTest::newRow("DEL and UTF-8 stay") << QByteArray("\x7f\xc3\xa9\xf0\x9f\x98\x80")
                                        << QByteArray("\"\x7f\xc3\xa9\xf0\x9f\x98\x80\"");
    // JSON reads \/ as a plain slash, so parsing restores the text while the HTML parser finds no
    // end tag in it.
    QTest::newRow("end tag") << QByteArray("</script>") << QByteArray("\"<\\/script>\"");
    QTest::newRow("comment opener") << QByteArray("<!--") << QByteArray("\"<\\u0021--\"");
    // Of the four exclamation marks only the second directly follows a <. The others stand at the
    // start, after a space and after a letter, and stay as they are.
    QTest::newRow("only a ! right after <") << QByteArray("!<!< !a!") << QByteArray("\"!<\\u0021< !a!\"");
  }
  void escapesForAScriptElement() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, json);
    QCOMPARE(escaped(text), json);
  }

  // Pieces 1 to 9 are all fixed for a text without diagrams, and 1 to 7 for
  // one with them, so each page must start with exactly these.
  void pageHasItsPiecesInOrder_data() {
    QTest::addColumn<QByteArray>("markdown");
    QTest::addColumn<bool>("for_export");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("font_size");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("theme");
    QTest::addColumn<bool>("diagrams");

    const QByteArray text = "# Hi";
    const QByteArray json = "\"# Hi\"";
    QTest::newRow("dark preview, size 12") << text << false << true << 12
                                           << kHead + kSize12 + kMarkdownIt + kDarkBody + data_script(json) +
                                                  kNoMermaid + kParse
                                           << QByteArray("dark") << false;
    QTest::newRow("light preview, size 0") << text << false << false << 0
                                           << kHead + kMarkdownIt + kLightBody + data_script(json) + kNoMermaid +
                                                  kParse
                                           << QByteArray("default") << false;
    QTest::newRow("negative size") << text << false << false << -3
                                   << kHead + kMarkdownIt + kLightBody + data_script(json) + kNoMermaid + kParse
                                   << QByteArray("default") << false;
    // Export overrides the dark flag: the body is the export one and the Mermaid theme is default.
    QTest::newRow("export with dark set") << text << true << true << 12
                                          << kHead + kSize12 + kMarkdownIt + kExportBody + data_script(json) +
                                                 kNoMermaid + kParse
                                          << QByteArray("default") << false;
    // An empty text is still embedded as a pair of quotes, because JSON.parse would throw on an
    // empty element.
    QTest::newRow("empty text") << QByteArray() << true << false << 0
                                << kHead + kMarkdownIt + kExportBody + data_script("\"\"") + kNoMermaid + kParse
                                << QByteArray("default") << false;
    QTest::newRow("Mermaid capitalised is no diagram")
        << QByteArray("Mermaid") << false << true << 0
        << kHead + kMarkdownIt + kDarkBody + data_script("\"Mermaid\"") + kNoMermaid + kParse << QByteArray("dark")
        << false;
    // With diagrams the expected start ends after the data script, since the lazy loader takes the
    // place of the fixed object there.
    QTest::newRow("dark preview with a diagram fence")
        << QByteArray("```mermaid\nA\n```") << false << true << 12
        << kHead + kSize12 + kMarkdownIt + kPreload + kDarkBody + data_script("\"```mermaid\\nA\\n```\"")
        << QByteArray("dark") << true;
    // The word alone decides, not a fence, so prose that mentions it also gets the preload link
    // and the loader.
    QTest::newRow("mermaid only in prose, export on dark")
        << QByteArray("see mermaid") << true << true << 0
        << kHead + kMarkdownIt + kPreload + kExportBody + data_script("\"see mermaid\"") << QByteArray("default")
        << true;
  }
  void pageHasItsPiecesInOrder() {
    QFETCH(QByteArray, markdown);
    QFETCH(bool, for_export);
    QFETCH(bool, dark);
    QFETCH(int, font_size);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, theme);
    QFETCH(bool, diagrams);
    const QByteArray html = page(markdown, for_export, dark, font_size);
    QVERIFY2(html.startsWith(start), html.left(start.size() + 80).constData());

    // The lazy loader stands before the parse, after the data.
    const qsizetype parse = html.indexOf(kParse);
    // indexOf gives -1 for a missing piece, so this check must come before parse serves as a lower
    // bound below.
    QVERIFY(parse > 0);
    QCOMPARE(html.contains(kNoMermaid), !diagrams);
    // Without diagrams indexOf gives -1, the left side is false and equals the flag. With them the
    // import must lie before the parse.
    QCOMPARE(html.indexOf("import(") > 0 && html.indexOf("import(") < parse, diagrams);

    const qsizetype render = html.indexOf(render_then_theme(theme));
    QVERIFY2(render > parse, "kivRenderDom() is not called right before the Mermaid theme");
    const qsizetype post = html.indexOf("function kivPost(m)");
    QVERIFY(post > render);
    // Only the preview marks source lines and edits blocks.
    const qsizetype annotation = html.indexOf("md.renderer.renderToken =");
    const qsizetype editor = html.indexOf("function kivOpen(");
    if (for_export) {
      QVERIFY(html.endsWith(kExportRun + kEnd));
      QVERIFY(html.indexOf(kExportRun) > post);
      // An offset of -1 means the piece is absent from the export.
      QCOMPARE(annotation, -1);
      QCOMPARE(editor, -1);
      QVERIFY(!html.contains(kPreviewRun));
    } else {
      QVERIFY(annotation > parse && annotation < render);
      QVERIFY(html.indexOf(kPreviewRun) > post);
      QVERIFY(editor > html.indexOf(kPreviewRun));
      QVERIFY(html.indexOf("addEventListener('copy'") > editor);
      QVERIFY(html.endsWith(kEnd));
      QVERIFY(!html.contains("kiv:render-done"));
    }
  }

  // The HTML parser must leave the data element where it ends, whatever the
  // text holds: three end tags for the three script elements, no comment
  // opener anywhere.
  void hostileTextStaysInsideItsElement() {
    const QByteArray html = page("</script><!-- <script> </SCRIPT", false, true, 12);
    // The three are the ends of the markdown-it, data and main scripts. The count is
    // case-sensitive, so the upper-case tag in the text is covered by the comparison of the whole
    // data element below.
    QCOMPARE(html.count("</script"), 3);
    QVERIFY(!html.contains("<!--"));
    QVERIFY(html.contains(data_script("\"<\\/script><\\u0021-- <script> <\\/SCRIPT\"")));
  }
};

// Runs without an application object, which these pure string functions do not need.
QTEST_APPLESS_MAIN(PreviewPageTest)
#include "PreviewPageTest.moc"
