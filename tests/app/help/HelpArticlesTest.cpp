/*
 * Checks how help articles, the home page and the table of contents are read from a folder tree,
 * and how links between articles are resolved. The loaders take a language and a slug and find
 * their files under a replaceable root, so tests put a ScopedHelpResourceRoot in place before
 * calling them, over either a temporary folder or a built-in fixture. Parsing and link resolution
 * are also tried on plain strings, which need no root. Slots that come with a _data partner run
 * once for each row of its table.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "AppTest.h"
#include "app/help/HelpArticles.h"
#include "app/help/HelpResourceRoot.h"

using namespace kiv_app::help;

namespace {

// A Qt resource path, so the fixture is read from the test program itself and not from the disk.
const QString kFixtureRoot = QStringLiteral(":/help-fixture");

// "id=index" for each anchor, sorted, so a table can spell a map.
QStringList spelled(const QHash<QString, int>& anchors) {
  // A QHash has no fixed order, so without the sort the comparisons could fail from one run to the
  // next.
  QStringList out;
  for (auto it = anchors.begin(); it != anchors.end(); ++it) out << it.key() + '=' + QString::number(it.value());
  out.sort();
  return out;
}

bool write_file(const QString& path, const QByteArray& bytes) {
  // Opening a file does not create its folders, so they are made first. Should that fail, the open
  // fails too and the function returns false.
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  // An empty array counts as written, since zero bytes equal its size; the empty article below
  // needs that. The file is closed on return, so a loader called next sees all of it.
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

// Expected values are written as strings and lists in the tables, which keeps each case readable
// on its own row.
class HelpArticlesTest : public QObject {
  Q_OBJECT

 private slots:
  // Each text is loaded as an article from a folder of its own, so the body
  // the loader cuts off is checked with the front matter it read.
  void frontMatterAndBody_data() {
    // Names and types have to match the QFETCH lines of the test, and each row gives its values in
    // this order.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<QStringList>("applies_to");
    QTest::addColumn<QDate>("updated");
    QTest::addColumn<QString>("body");
    // Blank lines ahead of the text are dropped even when there is no front matter.
    QTest::newRow("none") << "\n\n# T\nbody" << "" << QStringList() << QStringList() << QDate() << "# T\nbody";
    // An opening line without its counterpart is ordinary text: no key is read and the body keeps
    // everything, dashes included.
    QTest::newRow("no closing line") << "---\ntitle: x\n# T" << "" << QStringList() << QStringList() << QDate()
                                     << "---\ntitle: x\n# T";
    // The closing line counts when a newline ends it, so this text is all body too.
    QTest::newRow("closing line without newline")
        << "---\ntitle: x\n---" << "" << QStringList() << QStringList() << QDate() << "---\ntitle: x\n---";
    QTest::newRow("empty block") << "---\n---\n\nbody" << "" << QStringList() << QStringList() << QDate()
                                 << "body";
    // The key ends at the first colon; later ones belong to the value.
    QTest::newRow("colon in the value") << "---\ntitle: a: b\n---\nbody" << "a: b" << QStringList()
                                        << QStringList() << QDate() << "body";
    // A list value loses its first and last character whatever they are, so "Normal" becomes
    // "orma".
    QTest::newRow("list without brackets")
        << "---\nmodes: Normal\n---\nbody" << "" << QStringList{"orma"} << QStringList() << QDate() << "body";
    // Items are trimmed and empty ones skipped, so three places between the commas give two
    // entries.
    QTest::newRow("empty list items") << "---\napplies_to: [text, , csv]\n---\nbody" << "" << QStringList()
                                      << QStringList{"text", "csv"} << QDate() << "body";
    // The month needs two digits. The date stays invalid, which is what QDate() stands for, and
    // the article still loads.
    QTest::newRow("date not zero-padded") << "---\nupdated: 2026-7-31\n---\nbody" << "" << QStringList()
                                          << QStringList() << QDate() << "body";
    QTest::newRow("date") << "---\nupdated: 2026-07-31\n---\nbody" << "" << QStringList() << QStringList()
                          << QDate(2026, 7, 31) << "body";
    // The later line overwrites the earlier one.
    QTest::newRow("repeated key") << "---\ntitle: first\ntitle: last\n---\nbody" << "last" << QStringList()
                                  << QStringList() << QDate() << "body";
    QTest::newRow("keys are exact") << "---\nTitle: x\n---\nbody" << "" << QStringList() << QStringList()
                                    << QDate() << "body";
  }
  void frontMatterAndBody() {
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(QStringList, modes);
    QFETCH(QStringList, applies_to);
    QFETCH(QDate, updated);
    QFETCH(QString, body);
    QTemporaryDir root;
    QVERIFY(write_file(root.filePath("en/00-case/article.md"), text.toUtf8()));
    // Declared after the temporary folder, so the root is switched back before the folder is
    // deleted.
    ScopedHelpResourceRoot scoped(root.path());

    const std::optional<Article> article = load_article("en", "00-case/article");
    QVERIFY(article);
    QCOMPARE(article->meta.title, title);
    QCOMPARE(article->meta.modes, modes);
    QCOMPARE(article->meta.applies_to, applies_to);
    QCOMPARE(article->meta.updated, updated);
    QCOMPARE(article->body, body);
    // Parsing the raw text directly has to give the same title as the loader did.
    QCOMPARE(parse_front_matter(text).title, article->meta.title);
  }

  // The number kept for an anchor is the position of its heading, counted from 0 over all
  // headings, with or without a marker.
  void stripAnchors_data() {
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("stripped");
    QTest::addColumn<QStringList>("anchors");
    QTest::newRow("marker") << "## Title {#x}" << "## Title" << QStringList{"x=0"};
    QTest::newRow("white space around the marker") << "## Title  {#x}  " << "## Title" << QStringList{"x=0"};
    // "A" is heading 0, the line inside the fence is neither counted nor stripped, and "C" is
    // heading 1, hence z=1.
    QTest::newRow("fenced lines") << "# A\n```\n# B {#y}\n```\n## C {#z}"
                                  << "# A\n```\n# B {#y}\n```\n## C" << QStringList{"z=1"};
    // Seven hashes, or a hash with no space after it, make no heading. Both lines keep their
    // markers and the third is heading 0.
    QTest::newRow("not headings") << "####### x {#a}\n#x {#b}\n# real {#c}"
                                  << "####### x {#a}\n#x {#b}\n# real" << QStringList{"c=0"};
    // Both markers are cut, but the map keeps the later heading, number 1.
    QTest::newRow("same id twice") << "# A {#x}\n## B {#x}" << "# A\n## B" << QStringList{"x=1"};
    QTest::newRow("marker not at the end") << "## A {#x} tail" << "## A {#x} tail" << QStringList();
  }
  void stripAnchors() {
    QFETCH(QString, markdown);
    QFETCH(QString, stripped);
    QFETCH(QStringList, anchors);
    QHash<QString, int> map;
    QCOMPARE(strip_anchors(markdown, &map), stripped);
    QCOMPARE(spelled(map), anchors);
    // The map is optional: with null the same text comes back.
    QCOMPARE(strip_anchors(markdown, nullptr), stripped);
  }

  // Each row is refused while a valid article lies under the same root, so the cause is the row's
  // own language or slug.
  void loadArticleRefusesWhatIsNoArticle_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("slug");
    QTest::newRow("language in capitals") << "EN" << "00-basics/first-steps";
    QTest::newRow("unknown language") << "de" << "00-basics/first-steps";
    // The slug is refused for its form; parts that step upwards are not followed.
    QTest::newRow("malformed slug") << "en" << "00-basics/../first-steps";
    QTest::newRow("no folder") << "en" << "first-steps";
    QTest::newRow("missing article") << "en" << "00-basics/missing";
    QTest::newRow("empty file") << "en" << "00-basics/empty";
  }
  void loadArticleRefusesWhatIsNoArticle() {
    QFETCH(QString, lang);
    QFETCH(QString, slug);
    QTemporaryDir root;
    QVERIFY(write_file(root.filePath("en/00-basics/first-steps.md"), "# First steps\n"));
    // Makes the path for the capitals row exist, so that row is refused because of the language's
    // spelling and not for want of a file.
    QVERIFY(write_file(root.filePath("EN/00-basics/first-steps.md"), "# First steps\n"));
    QVERIFY(write_file(root.filePath("en/00-basics/empty.md"), ""));
    ScopedHelpResourceRoot scoped(root.path());
    // The counterpart that shows the root is set up properly, without which the refusals would
    // prove nothing.
    QVERIFY(load_article("en", "00-basics/first-steps"));
    QVERIFY(!load_article(lang, slug));
  }

  void loadsAFixtureArticle() {
    ScopedHelpResourceRoot scoped(kFixtureRoot);
    const std::optional<Article> article = load_article("en", "00-basics/first-steps");
    QVERIFY(article);
    const ArticleMeta& meta = article->meta;
    QCOMPARE(meta.slug, "00-basics/first-steps");
    QCOMPARE(meta.title, "First steps");
    QCOMPARE(meta.type, "concept");
    QCOMPARE(meta.status, "shipped");
    QCOMPARE(meta.applies_to, QStringList({"text", "csv"}));
    QCOMPARE(meta.modes, QStringList({"Normal", "LargeText"}));
    QCOMPARE(meta.related, QStringList({"00-basics/editing"}));
    QCOMPARE(meta.updated, QDate(2026, 7, 31));
    // The front matter is gone and the body begins at its first heading.
    QVERIFY2(article->body.startsWith("# First steps\n\nThe basics"), qPrintable(article->body.left(40)));
    QVERIFY(article->body.contains("## Level two `inline`\n"));
    QVERIFY(!article->body.contains("{#"));
    // Headings without a marker are counted as well: "far-below" is the seventh heading, number 6,
    // and "level-two" the second.
    QCOMPARE(spelled(article->anchors), QStringList({"far-below=6", "level-two=1"}));
  }

  void outlineNumbers() {
    // At the top level there is no parent, so no dot is put in front.
    QCOMPARE(outline_number("", 3), "3");
    QCOMPARE(outline_number("1", 3), "1.3");
    QCOMPARE(outline_number("2.4", 10), "2.4.10");
  }

  // The fixture's sections are written "00", "10" and "99".
  void homePageIsNumberedByOrder() {
    ScopedHelpResourceRoot scoped(kFixtureRoot);
    // Split so that a match has to be a whole line, with number, link and kind all in place.
    const QStringList lines = load_home("en").split('\n');
    // Numbers follow position, not the folder names: the section written "99" is third and becomes
    // 3. "Stray" is listed without a number.
    for (const char* line : {"### 1. Basics", "### 2. Searching", "### 3. Reference",
                             "- 1.1 [First steps](00-basics/first-steps.md) · concept",
                             "- 1.2 [Editing](00-basics/editing.md) · task",
                             "- 2.1 [Finding text](10-search/finding.md) · task",
                             "- [Stray](00-basics/stray.md) · task"})
      QVERIFY2(lines.contains(QString::fromUtf8(line)), line);
    // A language without a home page gives an empty text.
    QVERIFY(load_home("fr").isEmpty());
  }

  void tableOfContents() {
    ScopedHelpResourceRoot scoped(kFixtureRoot);
    const QList<TocSection> toc = load_toc("en");
    QCOMPARE(toc.size(), 3);
    // Flattens sections and their items into one list, so order, numbering and slugs are checked
    // in a single comparison.
    QStringList spelled_toc;
    for (const TocSection& section : toc) {
      spelled_toc << section.number + ' ' + section.title;
      for (const TocItem& item : section.items) spelled_toc << item.number + ' ' + item.title + ' ' + item.slug;
    }
    // "Stray", which has no number on the home page, does not appear here.
    QCOMPARE(spelled_toc, QStringList({"1 Basics", "1.1 First steps 00-basics/first-steps",
                                       "1.2 Editing 00-basics/editing", "2 Searching",
                                       "2.1 Finding text 10-search/finding", "3 Reference",
                                       "3.1 Word list 99-reference/glossary"}));
    // value(0) gives an empty section if nothing was loaded, so the comparison fails without
    // reading out of range.
    QCOMPARE(load_toc("ru").value(0).title, "Основы");
    QVERIFY(load_toc("fr").isEmpty());
  }

  void resolveLink_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("slug");  // the target's, or the external URL
    QTest::addColumn<QString>("anchor");
    // Links are taken relative to the folder of the current article, here 40-large-files.
    const QString here = "40-large-files/large-files";
    QTest::newRow("other section") << here << "../20-search/find-replace.md" << "target"
                                   << "20-search/find-replace" << "";
    QTest::newRow("same section with anchor") << here << "large-files.md#disabled-features" << "target" << here
                                              << "disabled-features";
    // The README at the top stands for the home page, whose slug is empty.
    QTest::newRow("home page") << here << "../README.md" << "target" << "" << "";
    // Of the schemes tried, http and https are external; mailto is not. An invalid link hands back
    // its text unchanged.
    QTest::newRow("mailto") << here << "mailto:x@y" << "invalid" << "mailto:x@y" << "";
    QTest::newRow("https") << here << "https://example.org/a" << "external" << "https://example.org/a" << "";
    QTest::newRow("http") << here << "http://example.org/" << "external" << "http://example.org/" << "";
    // A fragment with capitals, or one that ends in a hyphen, is refused as a whole and not tidied
    // up.
    QTest::newRow("fragment in capitals") << here << "#Top" << "invalid" << "#Top" << "";
    QTest::newRow("fragment with a trailing hyphen") << here << "#top-" << "invalid" << "#top-" << "";
    // An empty fragment means the current article with no anchor.
    QTest::newRow("bare hash") << here << "#" << "target" << here << "";
    QTest::newRow("in-page") << here << "#disabled-features" << "target" << here << "disabled-features";
    QTest::newRow("absolute") << here << "/abs.md" << "invalid" << "/abs.md" << "";
    // One step up reaches the help root, so a second one would leave it.
    QTest::newRow("above the root") << here << "../../x/y.md" << "invalid" << "../../x/y.md" << "";
    QTest::newRow("not markdown") << here << "../20-search/find-replace.txt" << "invalid"
                                  << "../20-search/find-replace.txt" << "";
    // The longest fragment accepted; one more character makes the link invalid.
    const QString fragment64 = QString(64, 'a');
    QTest::newRow("64-character fragment") << here << "x.md#" + fragment64 << "target" << "40-large-files/x"
                                           << fragment64;
    QTest::newRow("65-character fragment") << here << "x.md#" + fragment64 + 'a' << "invalid"
                                           << "x.md#" + fragment64 + 'a' << "";
    // The home page's slug is empty, so its links start at the root.
    QTest::newRow("from the home page") << "" << "00-getting-started/projects.md" << "target"
                                        << "00-getting-started/projects" << "";
    // Resolving goes by the text alone and does not look whether the article exists.
    QTest::newRow("no such article") << here << "../20-search/nowhere.md" << "target" << "20-search/nowhere"
                                     << "";
  }
  void resolveLink() {
    QFETCH(QString, current);
    QFETCH(QString, link);
    QFETCH(QString, kind);
    QFETCH(QString, slug);
    QFETCH(QString, anchor);
    const LinkTarget resolved = resolve_link(current, link);
    if (kind == "target") {
      // Checked before std::get, which throws when the variant holds another type.
      QVERIFY(std::holds_alternative<HelpTarget>(resolved));
      QCOMPARE(std::get<HelpTarget>(resolved).slug, slug);
      QCOMPARE(std::get<HelpTarget>(resolved).anchor, anchor);
    } else if (kind == "external") {
      QVERIFY(std::holds_alternative<ExternalUrl>(resolved));
      QCOMPARE(std::get<ExternalUrl>(resolved).url, QUrl(slug));
    } else {
      QVERIFY(std::holds_alternative<InvalidLink>(resolved));
      QCOMPARE(std::get<InvalidLink>(resolved).href, slug);
    }
  }
};

// As the class with Q_OBJECT lives in a source file, its moc output is included right after.
KIV_APP_TEST_MAIN(HelpArticlesTest)
#include "HelpArticlesTest.moc"
