// The values behind the two private URL schemes: which paths resolve to a
// file below a folder, what a document request is answered with, its
// headers, the content types of assets, the entry URL, and where the
// policy goes into an entry page.
#include "SheetviewTestSupport.h"

#include "plugins/sheetview/DocSchemes.h"
#include "plugins/sheetview/PathResolver.h"

#include <QDir>
#include <QTemporaryDir>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The bytes of the entry as the caller hands them, and as the disk holds them.
const QByteArray kEntryFromMemory = "<p>from memory</p>";
// Differs from the text in memory, so a body or a file path shows which of the two sources
// answered.
const QByteArray kEntryOnDisk = "<p>from disk</p>";

}  // namespace

// The folder tree is built once in initTestCase, and the tests after it read from it without
// changing it. They go from path resolution, through the response and its headers, to the entry
// URL and the policy element.
class DocSchemesTest : public QObject {
  Q_OBJECT

  QTemporaryDir sandbox_;
  QString root_;

  QString rootFile(const QString& relative) const { return root_ + u'/' + relative; }

 private slots:
  // root/ holds one file for every accepted and every refused name (so a
  // refusal is the rule's, not a missing file's); beside it lies a secret
  // that links and climbs try to reach.
  void initTestCase() {
    QVERIFY(sandbox_.isValid());
    root_ = sandbox_.filePath(QStringLiteral("root"));
    QVERIFY(QDir().mkpath(root_ + QStringLiteral("/dir/sub")));
    QVERIFY(QDir().mkpath(root_ + QStringLiteral("/a")));
    QVERIFY(QDir().mkpath(root_ + QStringLiteral("/sub dir")));
    // Lies next to the root and not in it; the links "out.css" and "up" lead here.
    QVERIFY(sheetview_test::write_file(sandbox_.filePath(QStringLiteral("secret.css")), "secret"));
    // Gives "../x" a real file to reach, so its refusal cannot be put down to a missing one.
    QVERIFY(sheetview_test::write_file(sandbox_.filePath(QStringLiteral("x")), "outside"));
    // Names such as "CON", "x " and "c:x" can be created as ordinary files here, although Windows
    // reads them as a device, as "x" and as a path on a drive. C2 B9 is the UTF-8 form of the
    // superscript one.
    const char* names[] = {"x.css", "a b.css", "com10.js", "lpt.css", "con-notes.md", "dir/sub/y.css",
                           "x.", "x ", "c:x", "a\\b.css", "CON", "con.txt", "Nul .md", "lpt1.txt", "COM9",
                           "com\xC2\xB9.js", "index.html", "style.css", "sub dir/style.css", "page.unknownext"};
    for (const char* name : names) QVERIFY(sheetview_test::write_file(rootFile(QString::fromUtf8(name)), "x"));
    // Replaces the "x" that the loop above wrote into index.html.
    QVERIFY(sheetview_test::write_file(rootFile(QStringLiteral("index.html")), kEntryOnDisk));
    fs::create_symlink(sandbox_.filePath(QStringLiteral("secret.css")).toStdString(),
                       rootFile(QStringLiteral("out.css")).toStdString());
    // Links to the folder that holds the root, so one link serves two cases: up/secret.css ends
    // outside, while up/root/x.css leaves and comes back in.
    fs::create_symlink(sandbox_.path().toStdString(), rootFile(QStringLiteral("up")).toStdString());
    // A link whose target stays below the root, which is accepted.
    fs::create_symlink(rootFile(QStringLiteral("x.css")).toStdString(),
                       rootFile(QStringLiteral("dir/in.css")).toStdString());
  }

  void resolvesOnlyRegularFilesInsideTheRoot_data() {
    QTest::addColumn<QByteArray>("relative");
    QTest::addColumn<QString>("expected");  // below the root; empty for none

    const QString none;
    // Encoded forms stand next to plain ones because the rules have to hold after decoding:
    // "%2E%2E/x" is "../x", "a%5Cb.css" holds a backslash and "com%C2%B9.js" a device name. Device
    // names are refused in either case, with an extension and with a space before the dot, as in
    // "Nul .md". "%4", "%zz" and "x%2" are broken escapes, and "?x.css" has an empty path once the
    // query is cut.
    for (const char* refused : {"", "/etc/hosts", "a//b.css", "dir/", "../x", "a/../x", "%2E%2E/x", "x.", "x ",
                                "c:x", "a\\b.css", "a%5Cb.css", "%00", "x.css%00", "%4", "%zz", "x%2", "CON",
                                "con.txt", "Nul .md", "lpt1.txt", "COM9", "com\xC2\xB9.js", "com%C2%B9.js", "?x.css",
                                "dir", "missing.css", "out.css", "up/secret.css"})
      QTest::addRow("refuses '%s'", refused) << QByteArray(refused) << none;

    // The near misses show that a device name must match the whole part before the dot: "com10"
    // has a digit too many, "lpt" has none and "con-notes" goes on. A query or fragment is cut off
    // first, so "x.css#a?b" is x.css. The last two rows go through links and expect the file the
    // link leads to.
    const struct {
      const char* relative;
      const char* file;
    } accepted[] = {{"x.css", "x.css"},
                    {"com10.js", "com10.js"},
                    {"lpt.css", "lpt.css"},
                    {"con-notes.md", "con-notes.md"},
                    {"a%20b.css", "a b.css"},
                    {"x.css?v=2", "x.css"},
                    {"x.css#top", "x.css"},
                    {"x.css#a?b", "x.css"},
                    {"dir/sub/y.css", "dir/sub/y.css"},
                    {"dir/in.css", "x.css"},
                    {"up/root/x.css", "x.css"}};
    for (const auto& row : accepted)
      QTest::addRow("accepts '%s'", row.relative) << QByteArray(row.relative) << QString::fromUtf8(row.file);
  }
  void resolvesOnlyRegularFilesInsideTheRoot() {
    QFETCH(QByteArray, relative);
    QFETCH(QString, expected);
    const auto resolved = sheetview::resolve_doc_path(root_.toStdString(), relative.toStdString());
    if (expected.isEmpty()) {
      // The message names the file that was wrongly resolved; the condition keeps an empty result
      // from being dereferenced.
      QVERIFY2(!resolved, resolved ? resolved->c_str() : "");
      return;
    }
    QVERIFY(resolved);
    // The expected path is made canonical as well, since the temporary folder may itself lie
    // behind a link, and a link such as dir/in.css has to come back as its target.
    QCOMPARE(QString::fromStdString(resolved->string()),
             QString::fromStdString(fs::canonical(rootFile(expected).toStdString()).string()));
  }

  // An empty root must not be taken for the current folder or the top of the file system.
  void refusesEverythingWithoutARoot() { QVERIFY(!sheetview::resolve_doc_path({}, "x.css")); }

  // The ending is compared with its dot and its case: "a.JS", a bare "js" and "a.js.map" all get
  // the general type, and so does "a.htm", which is not ".html".
  void typesAssetsByTheExactEndOfTheirName_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("js") << QByteArray("a.js") << QByteArray("text/javascript; charset=utf-8");
    QTest::newRow("mjs") << QByteArray("mermaid.esm.min.mjs") << QByteArray("text/javascript; charset=utf-8");
    QTest::newRow("css") << QByteArray("preview.css") << QByteArray("text/css; charset=utf-8");
    QTest::newRow("html") << QByteArray("a.html") << QByteArray("text/html; charset=utf-8");
    QTest::newRow("htm") << QByteArray("a.htm") << QByteArray("application/octet-stream");
    QTest::newRow("upper JS") << QByteArray("a.JS") << QByteArray("application/octet-stream");
    QTest::newRow("js inside") << QByteArray("a.js.map") << QByteArray("application/octet-stream");
    QTest::newRow("bare") << QByteArray("js") << QByteArray("application/octet-stream");
  }
  void typesAssetsByTheExactEndOfTheirName() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, type);
    // QByteArray reads this pointer up to a NUL, so the returned text has to be followed by one.
    QCOMPARE(QByteArray(sheetview::asset_content_type(name.toStdString()).data()), type);
  }

  void servesTheEntryFromMemoryAndOtherFilesFromTheRoot_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("file");  // below the root; empty when the body is in memory

    const QString index = QStringLiteral("index.html");
    const QByteArray html = sheetview::kHtmlContentType;
    QTest::newRow("entry") << index << QByteArray("GET") << index << 200 << html << QString();
    // The query is cut before the path is compared with the entry; the fragment in the next row is
    // treated the same way.
    QTest::newRow("entry with query") << index << QByteArray("GET") << QStringLiteral("index.html?x=1") << 200
                                      << html << QString();
    QTest::newRow("entry with fragment") << index << QByteArray("GET") << QStringLiteral("index.html#top") << 200
                                         << html << QString();
    // The comparison is made on the decoded path: "%2E" is a dot, so this is index.html.
    QTest::newRow("entry encoded") << index << QByteArray("GET") << QStringLiteral("index%2Ehtml") << 200 << html
                                   << QString();
    // No page.html exists on disk in this folder, so a 200 proves that the entry came from memory.
    // The path has the encoded slash that doc_entry_url produces.
    QTest::newRow("entry in a subfolder")
        << QStringLiteral("sub dir/page.html") << QByteArray("GET") << QStringLiteral("sub%20dir%2Fpage.html") << 200
        << html << QString();
    QTest::newRow("POST") << index << QByteArray("POST") << index << 405 << QByteArray() << QString();
    // Methods are compared by exact case, so "get" is refused like POST.
    QTest::newRow("lower-case get") << index << QByteArray("get") << index << 405 << QByteArray() << QString();
    QTest::newRow("style.css") << index << QByteArray("GET") << QStringLiteral("style.css") << 200
                               << QByteArray("text/css") << QStringLiteral("style.css");
    // The path counts from the root and not from the entry's folder: "sub dir/style.css" exists
    // too, but the answer is the one directly below the root.
    QTest::newRow("style.css beside a subfolder entry")
        << QStringLiteral("sub dir/page.html") << QByteArray("GET") << QStringLiteral("style.css") << 200
        << QByteArray("text/css") << QStringLiteral("style.css");
    QTest::newRow("unknown extension") << index << QByteArray("GET") << QStringLiteral("page.unknownext") << 200
                                       << QByteArray("application/octet-stream")
                                       << QStringLiteral("page.unknownext");
    // This row and the two after it give the same 404, so a caller cannot tell a refused path from
    // a missing file.
    QTest::newRow("missing") << index << QByteArray("GET") << QStringLiteral("missing.css") << 404 << QByteArray()
                             << QString();
    QTest::newRow("directory") << index << QByteArray("GET") << QStringLiteral("dir") << 404 << QByteArray()
                               << QString();
    QTest::newRow("link out") << index << QByteArray("GET") << QStringLiteral("out.css") << 404 << QByteArray()
                              << QString();
  }
  void servesTheEntryFromMemoryAndOtherFilesFromTheRoot() {
    QFETCH(QString, entry);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    QFETCH(QString, file);

    WebDocument document;
    document.html = kEntryFromMemory;
    document.root = root_;
    document.entry = entry;
    const sheetview::DocResponse response = sheetview::serve_doc_request(document, method, path);
    QCOMPARE(response.status, status);
    QCOMPARE(response.content_type, type);
    const QByteArray reasons[] = {"OK", "Not Found", "Method Not Allowed"};
    // The table knows three statuses: 200 takes the first reason, 404 the second and the rest the
    // third, so a row with a new status needs a new reason here.
    QCOMPARE(response.reason, reasons[status == 200 ? 0 : status == 404 ? 1 : 2]);
    // An empty file column has two meanings: with 200 the body is the entry in memory, with an
    // error there is neither body nor file.
    const bool from_memory = status == 200 && file.isEmpty();
    QCOMPARE(response.body, from_memory ? kEntryFromMemory : QByteArray());
    // The condition is needed because rootFile of an empty name is the root itself, whose
    // canonical path is not empty.
    const std::string expected_file =
        file.isEmpty() ? std::string() : fs::canonical(rootFile(file).toStdString()).string();
    QCOMPARE(response.file_path, expected_file);
  }

  void ordersTheHeadersWithThePolicyAlwaysSet_data() {
    QTest::addColumn<QByteArray>("csp");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QStringList>("headers");
    // The two headers that close each list, joined by a bar and split again where they are used.
    const QString tail = QStringLiteral("X-Content-Type-Options: nosniff|Cache-Control: no-store");
    // An empty policy does not drop the header but puts the strict default in its place.
    QTest::newRow("default policy") << QByteArray() << QByteArray("text/css")
                                    << (QStringList{QStringLiteral("Content-Type: text/css"),
                                                    QStringLiteral("Content-Security-Policy: default-src 'none'")}
                                        << tail.split(u'|'));
    // An empty content type leaves its header out altogether, and the policy moves up to first
    // place.
    QTest::newRow("own policy, no type")
        << QByteArray("img-src 'self'") << QByteArray()
        << (QStringList{QStringLiteral("Content-Security-Policy: img-src 'self'")} << tail.split(u'|'));
  }
  void ordersTheHeadersWithThePolicyAlwaysSet() {
    QFETCH(QByteArray, csp);
    QFETCH(QByteArray, type);
    QFETCH(QStringList, headers);
    WebDocument document;
    document.csp = csp;
    sheetview::DocResponse response;
    response.content_type = type;
    // Names and values are gathered in the order returned, so one comparison covers order, number
    // and content.
    QStringList seen;
    for (const auto& [name, value] : sheetview::doc_response_headers(document, response))
      seen << QString::fromLatin1(name + ": " + value);
    QCOMPARE(seen, headers);
  }

  void encodesTheWholeEntryIntoItsUrl_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("url");
    QTest::newRow("plain") << QStringLiteral("index.html") << QStringLiteral("kiv-doc://doc/index.html");
    // The slash is encoded too, which makes the entry a single path segment. A relative
    // "style.css" on that page therefore resolves directly below the host, as the row for a
    // subfolder entry above expects.
    QTest::newRow("subfolder") << QStringLiteral("sub dir/page.html")
                               << QStringLiteral("kiv-doc://doc/sub%20dir%2Fpage.html");
    // Left as they are, "?" would begin a query and "#" a fragment, and the rest of the name would
    // be lost. The letter becomes its two UTF-8 bytes, C3 and BC.
    QTest::newRow("non-ASCII, query and fragment signs")
        << QStringLiteral("ü?#.html") << QStringLiteral("kiv-doc://doc/%C3%BC%3F%23.html");
  }
  void encodesTheWholeEntryIntoItsUrl() {
    QFETCH(QString, entry);
    QFETCH(QString, url);
    const QUrl made = sheetview::doc_entry_url(QString::fromLatin1(sheetview::kDocBase), entry);
    // Compared in encoded form, because the readable form of a QUrl may show some escapes decoded.
    QCOMPARE(QString::fromLatin1(made.toEncoded()), url);
    // The request path that the URL gives back is the entry again.
    WebDocument document;
    // No root is set, so a 200 can come just from the path matching the entry.
    document.entry = entry;
    const QString path = QString::fromLatin1(made.toEncoded()).mid(int(qstrlen(sheetview::kDocBase)));
    QCOMPARE(sheetview::serve_doc_request(document, "GET", path).status, 200);
  }

  // A policy in a meta element does not cover content that stands before it, so it has to precede
  // the first element. It may follow the doctype, comments and white space, which load nothing.
  void putsThePolicyBeforeTheFirstElement_data() {
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QByteArray>("expected");  // "@" stands for the meta element
    QTest::newRow("head") << QByteArray("<html><head><title>t</title>") << QByteArray("@<html><head><title>t</title>");
    // Goes behind the doctype, since an element in front of it would put the page into quirks
    // mode. The line break stays after the inserted element.
    QTest::newRow("doctype") << QByteArray("<!DOCTYPE html>\n<html lang=en><head>")
                             << QByteArray("<!DOCTYPE html>@\n<html lang=en><head>");
    // The byte order mark has to remain the first bytes of the page, so it is stepped over and not
    // pushed back.
    QTest::newRow("byte order mark, comments, lower-case doctype")
        << QByteArray("\xEF\xBB\xBF<!-- a --> <!doctype html><!--b--><head>")
        << QByteArray("\xEF\xBB\xBF<!-- a --> <!doctype html><!--b-->@<head>");
    // The place is not tied to the head: the image comes before it, and the policy has to come
    // before the image.
    QTest::newRow("markup before the head") << QByteArray("<!doctype html><img src=x><head>")
                                            << QByteArray("<!doctype html>@<img src=x><head>");
    // A comment that does not close is not stepped over, so the element goes in front of it.
    QTest::newRow("open comment") << QByteArray("<!-- never closed") << QByteArray("@<!-- never closed");
    // A parser ends these comments early; what follows is markup.
    QTest::newRow("<!-->") << QByteArray("<!--><script>alert(1)</script>-->")
                           << QByteArray("<!-->@<script>alert(1)</script>-->");
    QTest::newRow("<!--->") << QByteArray("<!---><script>alert(1)</script>-->")
                            << QByteArray("<!--->@<script>alert(1)</script>-->");
    QTest::newRow("--!>") << QByteArray("<!-- a --!><script>alert(1)</script>-->")
                          << QByteArray("<!-- a --!>@<script>alert(1)</script>-->");
    QTest::newRow("<!---->") << QByteArray("<!----><p>") << QByteArray("<!---->@<p>");
    // The earlier of the two endings counts; the second "-->" is then plain text, and the policy
    // goes before it.
    QTest::newRow("--!> before -->") << QByteArray("<!-- --!> --><p>") << QByteArray("<!-- --!>@ --><p>");
    QTest::newRow("empty page") << QByteArray() << QByteArray("@");
  }
  void putsThePolicyBeforeTheFirstElement() {
    QFETCH(QByteArray, html);
    QFETCH(QByteArray, expected);
    // The single quotes of the default policy appear as "&#39;", the same escaping that the next
    // test checks in full.
    const QByteArray meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src &#39;none&#39;\">";
    QCOMPARE(sheetview::with_csp_meta(html, sheetview::kDefaultCsp), expected.replace('@', meta));
  }

  // The policy holds each character that could end the attribute or start markup. The result has
  // one "&amp;", for the ampersand that was in the policy; those of the entities made here are not
  // escaped a second time.
  void escapesThePolicyAsAnAttribute() {
    const QByteArray made = sheetview::with_csp_meta("<p>", "a\"><script>&'");
    QCOMPARE(made, QByteArray("<meta http-equiv=\"Content-Security-Policy\" "
                              "content=\"a&quot;&gt;&lt;script&gt;&amp;&#39;\"><p>"));
  }
};

SHEETVIEW_TEST_MAIN(DocSchemesTest)
#include "DocSchemesTest.moc"
