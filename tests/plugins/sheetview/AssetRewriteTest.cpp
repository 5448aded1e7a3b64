// The rewriting of a caller's HTML before a web view loads it: the base
// element for shown pages, the prefixed asset values for printed ones.
#include "SheetviewTestSupport.h"

#include "plugins/sheetview/AssetRewrite.h"
#include "plugins/sheetview/DocSchemes.h"

namespace {

// Written out and not built from kAssetBase, so a change to that constant makes the test fail
// until this line is changed too.
const QByteArray kBaseElement = "<base href=\"kiv-asset://assets/\">";

}  // namespace

// Both tests are tables in which "@" marks where text is inserted, and the test puts the real text
// in its place before comparing. Expected values therefore cannot contain an "@" of their own.
class AssetRewriteTest : public QObject {
  Q_OBJECT

 private slots:
  void putsTheBaseAfterTheFirstExactHeadTag_data() {
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QByteArray>("expected");  // "@" stands for the base element
    QTest::newRow("head") << QByteArray("<html><head><title>x</title>") << QByteArray("<html><head>@<title>x</title>");
    // Without a head tag to follow, the element goes to the very start.
    QTest::newRow("no head") << QByteArray("<p>x</p>") << QByteArray("@<p>x</p>");
    QTest::newRow("first head only") << QByteArray("<head><head>") << QByteArray("<head>@<head>");
    // The search is for the exact bytes of the plain lower-case tag. Neither tag here matches, so
    // the row falls back to the start as if there were no head.
    QTest::newRow("upper case and attributes not seen")
        << QByteArray("<HEAD><head lang=en>") << QByteArray("@<HEAD><head lang=en>");
    QTest::newRow("empty") << QByteArray() << QByteArray("@");
  }
  void putsTheBaseAfterTheFirstExactHeadTag() {
    QFETCH(QByteArray, html);
    QFETCH(QByteArray, expected);
    const std::string made = sheetview::inject_base_href(html.toStdString(), sheetview::kAssetBase);
    QCOMPARE(QByteArray::fromStdString(made), expected.replace('@', kBaseElement));
  }

  void prefixesRelativeSrcAndHrefValues_data() {
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QByteArray>("expected");  // "@" stands for the prefix
    QTest::newRow("script") << QByteArray("<script src=\"markdown-it.min.js\">")
                            << QByteArray("<script src=\"@markdown-it.min.js\">");
    // The prefix is put before "./x.js" as it stands, with the dot segment left in. In "a/b:c.png"
    // a slash comes before the colon, so what precedes the colon is not a scheme and the value
    // counts as relative.
    QTest::newRow("dot slash and colon after a slash")
        << QByteArray("<a href=\"./x.js\"><img src=\"a/b:c.png\">")
        << QByteArray("<a href=\"@./x.js\"><img src=\"@a/b:c.png\">");
    // Values that must stay: those starting with a slash or "#", those with a scheme, and the
    // empty one. The input and the expected text are the same.
    QTest::newRow("absolute, fragment and schemes kept")
        << QByteArray("href=\"/abs.css\" src=\"//host/x.js\" href=\"#top\" src=\"data:x\" href=\"https:x\" "
                      "href=\"mailto:me\" src=\"\"")
        << QByteArray("href=\"/abs.css\" src=\"//host/x.js\" href=\"#top\" src=\"data:x\" href=\"https:x\" "
                      "href=\"mailto:me\" src=\"\"");
    // The match is made on text and not on parsed markup, so the end of "data-src" counts as src,
    // and so does a sentence outside a tag.
    QTest::newRow("data-src and plain text")
        << QByteArray("<img data-src=\"lazy.png\"> say src=\"t.txt\"")
        << QByteArray("<img data-src=\"@lazy.png\"> say src=\"@t.txt\"");
    QTest::newRow("single quotes and bare values not seen")
        << QByteArray("<a href='x.css'><img src=y.png>") << QByteArray("<a href='x.css'><img src=y.png>");
    // The first value is closed and gets its prefix; from the one without a closing quote on, the
    // rest is copied unchanged.
    QTest::newRow("open value copied") << QByteArray("<a href=\"x.css\"><img src=\"never closed")
                                       << QByteArray("<a href=\"@x.css\"><img src=\"never closed");
    // The closing quote is the last byte, so nothing is left to copy after it.
    QTest::newRow("value ends the text") << QByteArray("src=\"a\"") << QByteArray("src=\"@a\"");
    QTest::newRow("UTF-8 kept") << QByteArray("<p>é</p><img src=\"ü.png\">")
                                << QByteArray("<p>é</p><img src=\"@ü.png\">");
  }
  void prefixesRelativeSrcAndHrefValues() {
    QFETCH(QByteArray, html);
    QFETCH(QByteArray, expected);
    const std::string made = sheetview::absolutize_asset_refs(html.toStdString(), sheetview::kAssetBase);
    QCOMPARE(QByteArray::fromStdString(made), expected.replace('@', sheetview::kAssetBase));
  }
};

SHEETVIEW_TEST_MAIN(AssetRewriteTest)
#include "AssetRewriteTest.moc"
