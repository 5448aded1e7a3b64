/*
 * Turns the help's Markdown resources into articles, a numbered home page and a table of contents,
 * and works out where links lead. load_article checks language and slug before it builds a
 * resource path, then separates the front matter from the body and takes the anchor markers out of
 * the headings. load_home and load_toc both go through number_map, so the numbers on the page and
 * in the contents agree. resolve_link looks only at text and uses the same slug pattern as
 * load_article, so an article path it accepts has a form that can be loaded.
 */
#include "app/help/HelpArticles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "app/help/HelpResourceRoot.h"

namespace kiv_app::help {

namespace {

// Two digits, a hyphen and lower-case words, one slash, then the article's name. The pattern
// admits no dot, so a slug cannot contain "..".
const QRegularExpression& slug_re() {
  static const QRegularExpression re(QStringLiteral("^[0-9]{2}-[a-z0-9-]+/[a-z0-9-]+$"));
  return re;
}

// The blanks around the marker belong to the match, so cutting at its start turns "## Find
// {#find}" into "## Find" with no trailing space.
const QRegularExpression& anchor_marker_re() {
  static const QRegularExpression re(QStringLiteral("\\s*\\{#([^}]+)\\}\\s*$"));
  return re;
}

// The two digits only identify a section line; number_map counts for itself and uses just the
// title.
const QRegularExpression& section_re() {
  static const QRegularExpression re(QStringLiteral("^### ([0-9]{2})\\. (.+)$"));
  return re;
}

// Captures the link text and the target without ".md". The closing parenthesis must follow ".md"
// directly, so an entry that links to a fragment is not matched.
const QRegularExpression& entry_re() {
  static const QRegularExpression re(QStringLiteral("^- \\[([^\\]]+)\\]\\(([^)]+)\\.md\\)"));
  return re;
}

const QRegularExpression& fragment_re() {
  static const QRegularExpression re(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)*$"));
  return re;
}

constexpr int kMaxFragmentLength = 64;

bool is_language(const QString& lang) {
  return lang == QLatin1String("en") || lang == QLatin1String("ru") || lang == QLatin1String("es");
}

// The resource's text, decoded from UTF-8; null when it cannot be opened.
QString read_resource(const QString& lang, const QString& file) {
  QFile resource(QStringLiteral("%1/%2/%3").arg(resource_root(), lang, file));
  if (!resource.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(resource.readAll());
}

struct FrontMatter {
  QString block;   // the lines between the opening and the closing "---"
  int body_start;  // just past the closing line's newline
};

// Gives nothing when the opening or the closing line is missing; callers then treat the whole text
// as body.
std::optional<FrontMatter> front_matter(const QString& text) {
  if (!text.startsWith(QLatin1String("---\n"))) return std::nullopt;
  // The search starts at the newline that ends the opening line, so a closing line directly below
  // it is found too.
  const int close = text.indexOf(QLatin1String("\n---\n"), 3);
  if (close < 0) return std::nullopt;
  // close == 3: the closing line follows the opening one, the block is empty.
  const QString block = close > 4 ? text.mid(4, close - 4) : QString();
  // The closing mark is five characters long. In "---\na: b\n---\nX" it is found at 8, the block
  // is the four characters "a: b", and the body starts at 13.
  return FrontMatter{block, close + 5};
}

QStringList parse_list(const QString& value) {
  const QString trimmed = value.trimmed();
  // The two brackets need at least two characters. "[]" passes this test, splits into one empty
  // piece and still gives an empty list.
  if (trimmed.size() < 2) return {};
  QStringList items;
  for (const QString& piece : trimmed.mid(1, trimmed.size() - 2).split(QLatin1Char(','))) {
    const QString item = piece.trimmed();
    if (!item.isEmpty()) items << item;
  }
  return items;
}

// One to six "#" and then a space: "#tag" and a line with seven "#" are not headings.
bool is_heading_line(const QString& line) {
  int hashes = 0;
  while (hashes < line.size() && line[hashes] == QLatin1Char('#')) ++hashes;
  return hashes >= 1 && hashes <= 6 && hashes < line.size() && line[hashes] == QLatin1Char(' ');
}

// Rewrites the section and entry lines with numbers counted by order and returns the whole text.
// With `sections` given, it also collects the same numbers there; load_home passes null because it
// needs only the text.
QString number_map(const QString& readme, QList<TocSection>* sections) {
  QStringList lines = readme.split(QLatin1Char('\n'));
  int section_count = 0;
  int entry_count = 0;
  QString section_number;
  for (QString& line : lines) {
    const QRegularExpressionMatch section = section_re().match(line);
    if (section.hasMatch()) {
      ++section_count;
      section_number = outline_number(QString(), section_count);
      entry_count = 0;
      line = QStringLiteral("### %1. %2").arg(section_number, section.captured(2));
      // The match keeps the text it was run on, so its captures still hold the old title after
      // `line` has been replaced.
      if (sections != nullptr) sections->append(TocSection{section_number, section.captured(2).trimmed(), {}});
      continue;
    }
    // Entries above the first section stay unnumbered. This also guarantees that sections->last()
    // below has an element.
    if (section_number.isEmpty()) continue;
    const QRegularExpressionMatch entry = entry_re().match(line);
    if (!entry.hasMatch()) continue;
    ++entry_count;
    const QString number = outline_number(section_number, entry_count);
    // Position 2 is just after "- ", so the number stands before the link: "- [Caret](...)"
    // becomes "- 2.1 [Caret](...)".
    line.insert(2, number + QLatin1Char(' '));
    if (sections != nullptr) sections->last().items.append(TocItem{entry.captured(2), entry.captured(1), number});
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

ArticleMeta parse_front_matter(const QString& text) {
  ArticleMeta meta;
  const std::optional<FrontMatter> matter = front_matter(text);
  if (!matter) return meta;
  for (const QString& line : matter->block.split(QLatin1Char('\n'))) {
    // Only the first colon separates, so a title may contain more: "title: Modes: an example"
    // gives "Modes: an example". Lines without a colon and unknown keys are passed over.
    const int colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0) continue;
    const QString key = line.left(colon).trimmed();
    const QString value = line.mid(colon + 1).trimmed();
    if (key == QLatin1String("slug")) {
      meta.slug = value;
    } else if (key == QLatin1String("title")) {
      meta.title = value;
    } else if (key == QLatin1String("type")) {
      meta.type = value;
    } else if (key == QLatin1String("status")) {
      meta.status = value;
    } else if (key == QLatin1String("applies_to")) {
      meta.applies_to = parse_list(value);
    } else if (key == QLatin1String("modes")) {
      meta.modes = parse_list(value);
    } else if (key == QLatin1String("related")) {
      meta.related = parse_list(value);
    } else if (key == QLatin1String("updated")) {
      meta.updated = QDate::fromString(value, Qt::ISODate);
    }
  }
  return meta;
}

QString strip_anchors(const QString& markdown, QHash<QString, int>* anchors) {
  QStringList lines = markdown.split(QLatin1Char('\n'));
  bool in_fence = false;
  int heading = 0;
  for (QString& line : lines) {
    // A fence line flips the state. Inside a fence a line such as "# comment" is code; counting it
    // would shift the index of each heading after it.
    if (line.startsWith(QLatin1String("```"))) {
      in_fence = !in_fence;
      continue;
    }
    if (in_fence || !is_heading_line(line)) continue;
    const QRegularExpressionMatch marker = anchor_marker_re().match(line);
    if (marker.hasMatch()) {
      // `heading` is still the index of this line's heading, as it is raised only afterwards.
      // Headings without a marker count too: a marker on the third heading maps to 2.
      if (anchors != nullptr) anchors->insert(marker.captured(1), heading);
      line.truncate(marker.capturedStart());
    }
    ++heading;
  }
  return lines.join(QLatin1Char('\n'));
}

std::optional<Article> load_article(const QString& lang, const QString& slug) {
  if (!is_language(lang) || !slug_re().match(slug).hasMatch()) return std::nullopt;
  const QString text = read_resource(lang, slug + QLatin1String(".md"));
  // read_resource gives a null string when the resource cannot be opened, so this one test covers
  // a missing and an empty file.
  if (text.isEmpty()) return std::nullopt;
  Article article;
  article.meta = parse_front_matter(text);
  const std::optional<FrontMatter> matter = front_matter(text);
  // Without front matter the body starts at 0. Blank lines at its head are skipped in both cases.
  int body_start = matter ? matter->body_start : 0;
  while (body_start < text.size() && text[body_start] == QLatin1Char('\n')) ++body_start;
  article.body = strip_anchors(text.mid(body_start), &article.anchors);
  return article;
}

QString outline_number(const QString& prefix, int n) {
  if (prefix.isEmpty()) return QString::number(n);
  return prefix + QLatin1Char('.') + QString::number(n);
}

QString load_home(const QString& lang) {
  if (!is_language(lang)) return {};
  return number_map(read_resource(lang, QStringLiteral("README.md")), nullptr);
}

QList<TocSection> load_toc(const QString& lang) {
  QList<TocSection> sections;
  if (is_language(lang)) number_map(read_resource(lang, QStringLiteral("README.md")), &sections);
  return sections;
}

LinkTarget resolve_link(const QString& current_slug, const QString& link) {
  const QUrl url(link, QUrl::TolerantMode);
  // A scheme is dealt with first, so the steps below see only relative links, absolute paths and
  // bare fragments.
  if (!url.scheme().isEmpty()) {
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) return ExternalUrl{url};
    return InvalidLink{link};
  }
  if (link.startsWith(QLatin1Char('/'))) return InvalidLink{link};

  const int hash = link.indexOf(QLatin1Char('#'));
  const QString path = hash < 0 ? link : link.left(hash);
  const QString fragment = hash < 0 ? QString() : link.mid(hash + 1);
  // An empty fragment, as in "page.md#", counts as none and is let through.
  if (!fragment.isEmpty() &&
      (fragment.size() > kMaxFragmentLength || !fragment_re().match(fragment).hasMatch()))
    return InvalidLink{link};
  // A bare "#fragment" stays on the current page, and an empty link leads to that page itself.
  if (path.isEmpty()) return HelpTarget{current_slug, fragment};

  QString joined = path;
  // From "20-search/find-replace", the link "../40-large-files/large-files.md" is joined to
  // "20-search/../40-large-files/large-files.md", which cleanPath shortens to
  // "40-large-files/large-files.md". On the home page the path is used as it is.
  if (!current_slug.isEmpty()) {
    const QString folder = current_slug.split(QLatin1Char('/'), Qt::SkipEmptyParts).value(0);
    joined = folder + QLatin1Char('/') + path;
  }
  const QString cleaned = QDir::cleanPath(joined);
  // An article reaches the home page by "../README.md". A plain "README.md" there becomes
  // "20-search/README.md", which fails the slug pattern because of its capitals.
  if (cleaned == QLatin1String("README.md")) return HelpTarget{QString(), fragment};
  if (cleaned.endsWith(QLatin1String(".md"))) {
    const QString stem = cleaned.chopped(3);
    // A path that climbs above the language's folder keeps its leading ".." after cleaning and is
    // turned away by this pattern.
    if (slug_re().match(stem).hasMatch()) return HelpTarget{stem, fragment};
  }
  return InvalidLink{link};
}

}  // namespace kiv_app::help
