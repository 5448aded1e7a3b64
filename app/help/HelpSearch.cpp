#include "app/help/HelpSearch.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

#include "app/help/HelpArticles.h"
#include "app/help/HelpResourceRoot.h"

namespace kiv_app::help {

namespace {

constexpr qsizetype kMaxQueryLength = 200;
constexpr qsizetype kMinQueryLength = 2;
constexpr qsizetype kSnippetLead = 40;
constexpr qsizetype kSnippetLength = 120;
const QChar kEllipsis(0x2026);

// One article as the search sees it.
struct Indexed {
  QString slug;
  QString title;
  QString section;
  QString text;  // the body as plain text, lines joined by spaces
  QString folded_text;
  QString folded_title;
};

// The body's text without its Markdown marks, so a query matches what the
// reader sees: table rules and fence lines go, link targets go (their text
// stays), emphasis and code marks go.
QString plain_text(const QString& body) {
  static const QRegularExpression table_rule(QStringLiteral("^\\|?\\s*:?-{3,}"));
  static const QRegularExpression block_prefix(QStringLiteral("^(#{1,6} |> ?|[-*] |[0-9]+\\. )"));
  static const QRegularExpression link(QStringLiteral("\\[([^\\]]*)\\]\\([^)]*\\)"));
  static const QRegularExpression star_emphasis(QStringLiteral("(?<![\\w*])\\*(?=\\S)([^*]*?\\S)\\*(?![\\w*])"),
                                                QRegularExpression::UseUnicodePropertiesOption);
  static const QRegularExpression underscore_emphasis(QStringLiteral("(?<!\\w)_(?=\\S)([^_]*?\\S)_(?!\\w)"),
                                                      QRegularExpression::UseUnicodePropertiesOption);
  QStringList kept;
  for (QString line : body.split(QLatin1Char('\n'))) {
    if (table_rule.match(line).hasMatch() || line.startsWith(QLatin1String("```"))) continue;
    line.remove(block_prefix);
    line.replace(link, QStringLiteral("\\1"));
    line.remove(QLatin1String("**"));
    line.replace(star_emphasis, QStringLiteral("\\1"));
    line.replace(underscore_emphasis, QStringLiteral("\\1"));
    line.remove(QLatin1Char('`'));
    line.replace(QLatin1Char('|'), QLatin1Char(' '));
    kept << line;
  }
  return kept.join(QLatin1Char(' '));
}

QList<Indexed> build_index(const QString& lang) {
  QList<Indexed> index;
  for (const TocSection& section : load_toc(lang)) {
    const QString label = section.number + QLatin1String(". ") + section.title;
    for (const TocItem& item : section.items) {
      const std::optional<Article> article = load_article(lang, item.slug);
      if (!article) continue;
      const QString text = plain_text(article->body);
      index.append(Indexed{item.slug, article->meta.title, label, text, fold(text), fold(article->meta.title)});
    }
  }
  return index;
}

// Built on the first search of a language and kept: the articles are
// compiled in and never change. Keyed by the resource root too, so a test's
// fixture collection has an index of its own.
const QList<Indexed>& index_of(const QString& lang) {
  static QHash<QString, QList<Indexed>> indexes;
  const QString key = resource_root() + QLatin1Char('\n') + lang;
  auto found = indexes.find(key);
  if (found == indexes.end()) found = indexes.insert(key, build_index(lang));
  return *found;
}

QString snippet_at(const QString& text, qsizetype first) {
  const qsizetype start = first < kSnippetLead ? 0 : first - kSnippetLead;
  QString snippet = text.mid(start, kSnippetLength).simplified();
  if (first > kSnippetLead) snippet.prepend(kEllipsis);
  if (start + kSnippetLength < text.size()) snippet.append(kEllipsis);
  return snippet;
}

}  // namespace

QString fold(const QString& text) {
  QString folded = text;
  for (qsizetype i = 0; i < folded.size(); ++i) {
    const QChar c = folded[i];
    if (c.isHighSurrogate() && i + 1 < folded.size() && folded[i + 1].isLowSurrogate()) {
      const char32_t lower = QChar::toLower(QChar::surrogateToUcs4(c, folded[i + 1]));
      if (QChar::requiresSurrogates(lower)) {
        folded[i] = QChar(QChar::highSurrogate(lower));
        folded[i + 1] = QChar(QChar::lowSurrogate(lower));
      }
      ++i;
      continue;
    }
    // Character by character, with the simple case mapping: the full
    // mapping of the string can grow it ("İ" becomes "i" and a combining
    // dot), which would shift every position after it.
    char32_t u = QChar::toLower(char32_t(c.unicode()));
    if (QChar::requiresSurrogates(u)) u = c.unicode();
    if (u == 0x0451) {
      u = 0x0435;
    } else if (u >= 0x00C0 && u <= 0x024F) {
      const QString decomposition = QChar::decomposition(u);
      if (!decomposition.isEmpty()) {
        const QChar base = decomposition[0];
        const bool ascii_letter = (base >= QLatin1Char('a') && base <= QLatin1Char('z')) ||
                                  (base >= QLatin1Char('A') && base <= QLatin1Char('Z'));
        // Lower-cased again: Qt leaves "İ" upper-case, and its base is "I".
        if (ascii_letter || (base.unicode() > 0x7F && base.isLetter())) u = QChar::toLower(char32_t(base.unicode()));
      }
    }
    folded[i] = QChar(char16_t(u));
  }
  return folded;
}

QList<HelpHit> search(const QString& lang, const QString& query) {
  const QString needle = fold(query.trimmed().left(kMaxQueryLength));
  if (needle.size() < kMinQueryLength) return {};

  QList<HelpHit> hits;
  std::vector<bool> title_matched;
  for (const Indexed& entry : index_of(lang)) {
    int matches = 0;
    qsizetype first = -1;
    for (qsizetype at = entry.folded_text.indexOf(needle); at >= 0;
         at = entry.folded_text.indexOf(needle, at + needle.size())) {
      if (first < 0) first = at;
      ++matches;
    }
    const bool in_title = entry.folded_title.contains(needle);
    if (matches == 0 && !in_title) continue;
    HelpHit hit{entry.slug, entry.title, entry.section, matches, QString(), 0};
    if (first >= 0) {
      hit.snippet = snippet_at(entry.text, first);
      hit.position = int(first);
    }
    hits.append(hit);
    title_matched.push_back(in_title);
  }

  std::vector<qsizetype> order(hits.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
    if (title_matched[a] != title_matched[b]) return bool(title_matched[a]);
    return hits[a].matches > hits[b].matches;
  });
  QList<HelpHit> ranked;
  ranked.reserve(hits.size());
  for (qsizetype i : order) ranked.append(hits[i]);
  return ranked;
}

}  // namespace kiv_app::help
