// Internal anchors of PDF documents: links whose URL is a fragment alone
// ("#intro"), or "about:blank" or any "about:" URL followed by one, as
// converters from HTML and Markdown write them. Such a link names a heading,
// not a page; the page is found by matching the fragment, as a heading slug,
// against the text of the pages.
//
//   const QString fragment = internal_anchor_fragment(link.url);   // "intro"
//   const QHash<QString, int> pages = anchor_pages(targets, slugs);
//   const int page = pages.value(fragment, -1);
//
// anchor_table reads a whole document and belongs on a worker thread.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>

namespace kiv_app {

// The fragment an internal anchor URL names, percent-decoded as UTF-8;
// empty for any other URL and for an empty fragment.
QString internal_anchor_fragment(const QUrl& url);

// The text as a heading slug: lower case, letters, digits and "-" kept,
// each run of white space one "-" between kept characters, everything else
// dropped ("Hello, World" gives "hello-world", "a - b" gives "a---b").
QString heading_slug(const QString& text);

// For each target fragment the first page (0-based) whose slug holds it
// framed by "-" on both sides. A page that holds max(5, targets / 4) of
// the targets or more is a table of contents and is skipped. Case-sensitive:
// a fragment in capitals never matches a slug.
QHash<QString, int> anchor_pages(const QSet<QString>& targets, const QStringList& page_slugs);

// The anchor table of the PDF file at `path`: its internal anchor targets
// resolved against the text of its pages. Empty when the file cannot be read,
// has no internal anchors, or `cancel` was set (checked between pages).
QHash<QString, int> anchor_table(const QString& path, const std::atomic_bool& cancel);

}  // namespace kiv_app
