// Full-text search over the help articles of one language, insensitive to
// case and to most diacritics ("CAFÉ" finds "cafe", "Ёлка" finds "елка").
//
//   for (const HelpHit& hit : search("en", field->text())) ...
//
// The first search in a language reads every article of its table of
// contents once and keeps their plain text for the rest of the process.
// GUI thread only.
#pragma once

#include <QList>
#include <QString>

namespace kiv_app::help {

struct HelpHit {
  QString slug;
  QString title;    // the front-matter title
  QString section;  // "3. Find and replace": the section's number, ". ", its title
  int matches = 0;  // occurrences in the article's text; 0 when only the title matched
  QString snippet;  // up to 120 characters around the first occurrence, "…" at cut ends
  int position = 0; // offset of the first occurrence in the article's plain text
};

// `text` lower-cased, "ё" as "е", and Latin letters from U+00C0 to U+024F as
// their base letter ("É" -> "e", "ñ" -> "n"; "ß", "æ", "ø", "ł" stay). Always
// as long as `text`, so a position in the result is one in `text`.
QString fold(const QString& text);

// The articles of `lang` that hold `query` (trimmed, at most 200 characters,
// folded), best first: title matches, then more occurrences, then the order
// of the table of contents. Empty for a query of fewer than two characters.
QList<HelpHit> search(const QString& lang, const QString& query);

}  // namespace kiv_app::help
