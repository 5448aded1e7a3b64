// The HTML a book's chapter file gets from a run of the writer's document
// blocks: Qt's own HTML of the run, with quote paragraphs in blockquote
// elements and code paragraphs in pre elements, and its picture sources
// turned into the references the book needs.
//
//   QString body = richtext::span_body_html(first_block, last_block);
//   body = richtext::relink_sources(body, [](const QString& url) { return url_in_book(url); });
#pragma once

#include <QString>

#include <functional>

class QTextBlock;

namespace richtext {

// What of the first block's format a span's HTML keeps. Qt drops the block
// format of a selection that lies inside one block, but keeps it for a
// selection over several.
enum class FirstBlockFormat {
  HeadingLevel,  // only its heading level
  Whole,         // all of it (alignment, margins, heading level)
};

// Qt's HTML of the blocks `first` to `last` (both of one document, `first`
// not after `last`), reduced to the inside of its body element, without the
// "<!--StartFragment-->"/"<!--EndFragment-->" comments.
QString raw_span_html(const QTextBlock& first, const QTextBlock& last, FirstBlockFormat keep);

// The body HTML of the blocks `first` to `last`: each quote paragraph
// (richtext::paragraph_style_of) as "<blockquote>" and its HTML, each code
// paragraph as "<pre>" and its HTML without its own outer tag, and each run
// of other blocks as one span, whose first block keeps its whole format.
// Paragraphs inside a table count as other blocks, so a table stays whole.
// A quote keeps only its heading level: its left margin would add to the
// blockquote's when the book is read again.
QString span_body_html(const QTextBlock& first, const QTextBlock& last);

// `html` (Qt's HTML) with each image source that `relink` answers replaced:
// `relink` gets the source URL unescaped and returns the new one, or a null
// string to leave it as it is.
QString relink_sources(const QString& html, const std::function<QString(const QString& url)>& relink);

// `html` (Qt's HTML) with each anchor's name written as its id: Qt writes
// the targets of links into a page as <a name="...">, which XHTML no longer
// has, so a table of contents could not reach them. Qt reads the id back as
// the anchor.
QString with_anchor_ids(QString html);

}  // namespace richtext
