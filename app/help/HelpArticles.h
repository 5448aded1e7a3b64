// The built-in help's articles: Markdown files compiled in as resources, one
// tree per interface language (":/help/<lang>/<slug>.md"), each with a
// front-matter block, and a home page per language (":/help/<lang>/README.md")
// that doubles as the table of contents.
//
//   std::optional<Article> article = load_article("en", "20-search/find-replace");
//   QList<TocSection> toc = load_toc("ru");
//   LinkTarget target = resolve_link(current.slug, url.toString());
//
// Nothing here caches: every call reads its resource again. A slug is a
// section folder, "/" and an article name: "40-large-files/large-files".
// GUI thread only.
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <variant>

#include "app/help/HelpTarget.h"

namespace kiv_app::help {

// The front matter of an article; every field stays at its default when the
// article has none or does not name it.
struct ArticleMeta {
  QString slug;  // as written; never compared with the file's own name
  QString title;
  QString type;  // "task", "concept" or "reference"
  QString status;
  QStringList applies_to;  // document kinds: "text", "csv", "pdf", ...
  QStringList modes;       // size modes: "Normal", "LargeText", "HugeSlice"
  QStringList related;     // slugs
  QDate updated;           // null unless written as a valid YYYY-MM-DD
};

struct Article {
  ArticleMeta meta;
  QString body;                  // Markdown without the anchor markers
  QHash<QString, int> anchors;   // anchor id -> index of its heading, from 0
};

// One entry of the table of contents.
struct TocItem {
  QString slug;    // the link target without ".md", as written in the home page
  QString title;   // the link text
  QString number;  // "1.3": the section's number, a point, the entry's
};

struct TocSection {
  QString number;  // "1", "2", ... by order, whatever the file's two digits say
  QString title;
  QList<TocItem> items;
};

// A link that leaves the help, for the desktop to open.
struct ExternalUrl {
  QUrl url;
};

// A link that leads nowhere the help can go, as it was written.
struct InvalidLink {
  QString href;
};

using LinkTarget = std::variant<HelpTarget, ExternalUrl, InvalidLink>;

// The front matter of a whole article text. It is there only when the text
// begins with "---\n" and a line "---" closes it ("\n---\n" at index 3 or
// later); lines split at their first colon, the last of a repeated key wins,
// lists are "[a, b]" (first and last character dropped, empty items left out).
ArticleMeta parse_front_matter(const QString& text);

// `markdown` without the "{#id}" markers at the end of its heading lines
// (outside ``` fences). With `anchors` given, maps each id to the index of
// its heading among all headings, counted from 0; a later heading with the
// same id wins. `anchors` may be null.
QString strip_anchors(const QString& markdown, QHash<QString, int>* anchors);

// The article `slug` in `lang` ("en", "ru" or "es", exactly); nothing for
// another language, a malformed slug, a missing resource or an empty file.
std::optional<Article> load_article(const QString& lang, const QString& slug);

// `n` in decimal, after `prefix` and a point when there is a prefix:
// ("", 3) -> "3", ("1", 3) -> "1.3".
QString outline_number(const QString& prefix, int n);

// The home page of `lang` with its sections and entries numbered by order
// ("### 2. Editing text", "- 2.1 [Caret](...)"); empty for another language.
QString load_home(const QString& lang);

// The table of contents of `lang`, from its home page; empty for another
// language.
QList<TocSection> load_toc(const QString& lang);

// Where a link found on the page of `current_slug` (empty: the home page)
// leads. "http" and "https" leave the help; any other scheme, an absolute
// path, a fragment other than lower-case words joined by hyphens (at most 64
// characters), or a path that is not the home page or a well-formed slug's
// ".md" is invalid. Relative paths start in the current section's folder.
// Whether the article exists is not checked.
LinkTarget resolve_link(const QString& current_slug, const QString& link);

}  // namespace kiv_app::help
