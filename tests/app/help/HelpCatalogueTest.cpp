// The shipped help in each language, read from the program's own resources:
// its table of contents, every article's front matter, every link and the
// anchors the program's help targets point at.
#include <QRegularExpression>
#include <QSet>

#include "AppTest.h"
#include "app/help/HelpArticles.h"
#include "app/help/HelpSearch.h"

using namespace kiv_app::help;

namespace {

// One article as the contents must list it. The slug is its path without the .md suffix; the type
// must equal both the one in the article's front matter and the word after the dot on the home
// page.
struct Entry {
  const char* slug;
  const char* type;
};

struct Section {
  const char* title;  // the English heading, after its number
  QList<Entry> entries;
};

// The expected contents, built once on first use. They are compared by position, so the order of
// sections and entries is part of the check. A new article needs its entry here at its place in
// the contents, and the count of 36 in everyLanguageHasTheSameArticles raised with it.
const QList<Section>& catalogue() {
  static const QList<Section> sections = {
      {"Getting started",
       {{"00-getting-started/what-is-kiv", "concept"},
        {"00-getting-started/interface-overview", "concept"},
        {"00-getting-started/opening-files", "task"},
        {"00-getting-started/projects", "task"}}},
      {"Editing text",
       {{"10-editing/caret-and-selection", "task"},
        {"10-editing/multi-caret", "task"},
        {"10-editing/indent-brackets-folding", "task"},
        {"10-editing/word-wrap", "task"}}},
      {"Find and replace", {{"20-search/find-replace", "task"}, {"20-search/find-in-files", "task"}}},
      {"Files, encodings, saving",
       {{"30-files/encoding-eol", "task"},
        {"30-files/saving", "concept"},
        {"30-files/unsaved-changes-external-changes", "task"},
        {"30-files/recent-files", "task"}}},
      {"Large files", {{"40-large-files/large-files", "concept"}}},
      {"Syntax and language intelligence", {{"50-language/syntax-highlighting", "task"}, {"50-language/lsp", "task"}}},
      {"Working with formats",
       {{"60-formats/csv", "task"},
        {"60-formats/html", "task"},
        {"60-formats/markdown", "task"},
        {"60-formats/books", "task"},
        {"60-formats/pdf", "task"},
        {"60-formats/rich-text", "task"},
        {"60-formats/images", "task"}}},
      {"Version control (Git)", {{"70-git/overview", "task"}}},
      {"Personalization",
       {{"80-personalize/themes", "task"},
        {"80-personalize/fonts", "task"},
        {"80-personalize/zoom", "task"},
        {"80-personalize/settings", "reference"}}},
      {"Plugins and extensibility", {{"90-plugins/plugins-panel", "task"}, {"90-plugins/sdk", "task"}}},
      {"Reference",
       {{"99-reference/shortcuts", "reference"},
        {"99-reference/commands", "reference"},
        {"99-reference/glossary", "reference"},
        {"99-reference/legal", "reference"},
        {"99-reference/troubleshooting", "reference"}}},
  };
  return sections;
}

// Captures the destination of a Markdown link: [Saving](saving.md#top) gives saving.md#top. The
// capture ends at the first closing parenthesis, so a destination that contains one is cut short
// there.
const QRegularExpression& link_re() {
  static const QRegularExpression re(QStringLiteral("\\[[^\\]]*\\]\\(([^)]*)\\)"));
  return re;
}

// The text of the page of `slug` (empty: the home page) as the loaders give it.
QString page_text(const QString& lang, const QString& slug) {
  if (slug.isEmpty()) return load_home(lang);
  const std::optional<Article> article = load_article(lang, slug);
  // An article that does not load gives an empty text and so no links to report;
  // everyArticleLoadsWithItsFrontMatter is the test that fails for it.
  return article ? article->body : QString();
}

// What is wrong with the links of a page; empty when every one leads to an
// article (or the home page) that loads, at an anchor it declares.
QStringList broken_links(const QString& lang, const QString& slug) {
  QStringList broken;
  auto links = link_re().globalMatch(page_text(lang, slug));
  while (links.hasNext()) {
    const QString link = links.next().captured(1);
    const LinkTarget resolved = resolve_link(slug, link);
    // get_if gives null when the link resolved to something other than a help target. The pages
    // checked here may hold no such link, so it is reported as broken.
    const auto* target = std::get_if<HelpTarget>(&resolved);
    if (target == nullptr) {
      broken << link + " does not lead into the help";
      continue;
    }
    // An empty slug stands for the home page. That page is loaded as bare text with no list of
    // anchors, so a link to it passes without an anchor and is reported with one.
    if (target->slug.isEmpty()) {
      if (!target->anchor.isEmpty()) broken << link + " has an anchor on the home page";
      continue;
    }
    const std::optional<Article> article = load_article(lang, target->slug);
    if (!article)
      broken << link + " leads to a missing article";
    else if (!target->anchor.isEmpty() && !article->anchors.contains(target->anchor))
      broken << link + " leads to a missing anchor";
  }
  return broken;
}

// The set drops order and repeats: a slug listed twice in the contents counts once.
QSet<QString> slugs_of(const QList<TocSection>& toc) {
  QSet<QString> slugs;
  for (const TocSection& section : toc)
    for (const TocItem& item : section.items) slugs.insert(item.slug);
  return slugs;
}

// One data row per language.
void add_languages() {
  // The column's name and type must match QFETCH(QString, lang) in the tests; the plain literals
  // below are stored as QString.
  QTest::addColumn<QString>("lang");
  QTest::newRow("English") << "en";
  QTest::newRow("Russian") << "ru";
  QTest::newRow("Spanish") << "es";
}

}  // namespace

// Sets no ScopedHelpResourceRoot, unlike the tests that run on the fixture. Qt Test calls the
// _data function of a test first, then runs the test once per row, here once per language.
class HelpCatalogueTest : public QObject {
  Q_OBJECT

 private slots:
  void contentsFollowTheCatalogue_data() { add_languages(); }
  void contentsFollowTheCatalogue() {
    QFETCH(QString, lang);
    const QList<TocSection> toc = load_toc(lang);
    // QCOMPARE leaves the test on a mismatch, so past this line s is a valid index into both
    // lists. The comparison of the item counts below does the same for e.
    QCOMPARE(toc.size(), catalogue().size());
    const QStringList readme = load_home(lang).split('\n');
    for (qsizetype s = 0; s < toc.size(); ++s) {
      // Numbers start at 1: the section at index 0 must carry "1", the last of the 11 sections
      // "11".
      QCOMPARE(toc[s].number, QString::number(s + 1));
      // The catalogue holds English headings, so in the other languages a section is recognised by
      // its number and its articles.
      if (lang == "en") QCOMPARE(toc[s].title, QString::fromUtf8(catalogue()[s].title));
      QCOMPARE(toc[s].items.size(), catalogue()[s].entries.size());
      for (qsizetype e = 0; e < toc[s].items.size(); ++e) {
        const TocItem& item = toc[s].items[e];
        const Entry& entry = catalogue()[s].entries[e];
        QCOMPARE(item.slug, QString::fromLatin1(entry.slug));
        // The line for the first article ends in (00-getting-started/what-is-kiv.md) · concept.
        // One arg call fills in all four values, so a percent sign followed by a digit in a title
        // is not taken for a place marker.
        const QString line = QStringLiteral("- %1 [%2](%3.md) · %4").arg(item.number, item.title, item.slug,
                                                                          QString::fromLatin1(entry.type));
        // contains compares whole list elements, so a differing title or a trailing blank fails.
        // Where the line stands on the page is not compared.
        QVERIFY2(readme.contains(line), qPrintable(line));
      }
    }
  }

  void everyArticleLoadsWithItsFrontMatter_data() { add_languages(); }
  void everyArticleLoadsWithItsFrontMatter() {
    QFETCH(QString, lang);
    const QSet<QString> slugs = slugs_of(load_toc(lang));
    for (const Section& section : catalogue()) {
      for (const Entry& entry : section.entries) {
        const QString slug = QString::fromLatin1(entry.slug);
        const std::optional<Article> article = load_article(lang, slug);
        QVERIFY2(article, qPrintable(slug));
        const ArticleMeta& meta = article->meta;
        QVERIFY2(!meta.title.isEmpty(), qPrintable(slug));
        QCOMPARE(meta.slug, slug);
        QCOMPARE(meta.type, QString::fromLatin1(entry.type));
        QCOMPARE(meta.status, "shipped");
        QVERIFY2(!meta.applies_to.isEmpty() && !meta.modes.isEmpty(), qPrintable(slug));
        QVERIFY2(meta.updated.isValid(), qPrintable(slug));
        // Related articles are given as full slugs and looked up in the contents of the same
        // language; an empty list passes.
        for (const QString& related : meta.related)
          QVERIFY2(slugs.contains(related), qPrintable(slug + " relates to " + related));
        // The body must open directly with its level-one heading, with neither front matter nor a
        // blank line left before it.
        QVERIFY2(article->body.startsWith("# "), qPrintable(slug));
      }
    }
  }

  void everyLinkLeadsToAnArticle_data() { add_languages(); }
  void everyLinkLeadsToAnArticle() {
    QFETCH(QString, lang);
    // Problems are gathered from all pages before the check, so one run shows the complete list.
    // Those of the home page have no slug in front.
    QStringList broken = broken_links(lang, QString());
    for (const QString& slug : slugs_of(load_toc(lang)))
      for (const QString& problem : broken_links(lang, slug)) broken << slug + ": " + problem;
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join('\n')));
  }

  void theProgramsAnchorsExist_data() { add_languages(); }
  void theProgramsAnchorsExist() {
    QFETCH(QString, lang);
    // These three targets carry an anchor; HelpTargetTest pins their values, such as
    // disabled-features for kBigFileLink. The same anchor must exist in each language, so it
    // cannot follow the translated wording of a heading.
    for (const HelpTarget* target : {&kBigFileLink, &kExternalChangeLink, &kRecoveryLink}) {
      const std::optional<Article> article = load_article(lang, target->slug);
      QVERIFY2(article, qPrintable(target->slug));
      QVERIFY2(article->anchors.contains(target->anchor), qPrintable(target->anchor));
    }
  }

  void everyLanguageHasTheSameArticles() {
    const QSet<QString> english = slugs_of(load_toc("en"));
    // The number of entries in the catalogue. Since the set drops repeats, a slug used twice would
    // make it smaller.
    QCOMPARE(english.size(), 36);
    QCOMPARE(slugs_of(load_toc("ru")), english);
    QCOMPARE(slugs_of(load_toc("es")), english);
  }

  void searchFindsTheLargeFilesArticle_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("word");
    QTest::newRow("English") << "en" << "memory";
    QTest::newRow("Russian") << "ru" << "отображение";
    QTest::newRow("Spanish") << "es" << "memoria";
  }
  void searchFindsTheLargeFilesArticle() {
    QFETCH(QString, lang);
    QFETCH(QString, word);
    bool found = false;
    for (const HelpHit& hit : search(lang, word)) {
      // Other articles may hold the word too; their hits are passed over, and the rank of this one
      // is not checked.
      if (hit.slug != "40-large-files/large-files") continue;
      found = true;
      // A hit can rest on the title alone, with 0 matches and an empty snippet, as HelpSearchTest
      // shows; here the word must occur in the text.
      QVERIFY(hit.matches > 0);
      // Both sides are folded, so a difference in case or accents between the word and the article
      // does not matter.
      QVERIFY2(fold(hit.snippet).contains(fold(word)), qPrintable(hit.snippet));
    }
    QVERIFY2(found, qPrintable(word));
  }
};

KIV_APP_TEST_MAIN(HelpCatalogueTest)
#include "HelpCatalogueTest.moc"
