// The XHTML a book's chapter file gets from a run of the writer's document
// blocks: Qt's own HTML of the run, as a tree, with quote paragraphs in
// blockquote elements and code paragraphs in pre elements, then put in the
// form a book needs (valid for EPUB 2 and EPUB 3 alike) with its picture
// sources turned into the references the book needs.
//
//   std::vector<richtext::HtmlNode> body = richtext::span_body_nodes(first_block, last_block);
//   richtext::to_book_form(body, [](const QString& url) { return url_in_book(url); });
//   const QString xhtml = richtext::write_xhtml(body);
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "HtmlTree.h"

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
// not after `last`), inside its body element, as nodes. The empty
// paragraphs Qt adds when it copies such a run on its own (before a list
// or table that opens it, after a table that ends it) are left out: they
// are no blocks of the run.
std::vector<HtmlNode> raw_span_nodes(const QTextBlock& first, const QTextBlock& last, FirstBlockFormat keep);

// The body of the blocks `first` to `last`: each quote paragraph
// (richtext::paragraph_style_of) as a "blockquote" element holding its
// HTML, each code paragraph as a "pre" element holding the content of its
// own block element, and each run of other blocks as one span, whose first
// block keeps its whole format. Paragraphs inside a table or a list count
// as other blocks, so a table or list stays whole. A quote keeps only its
// heading level: its left margin would add to the blockquote's when the
// book is read again.
std::vector<HtmlNode> span_body_nodes(const QTextBlock& first, const QTextBlock& last);

// Qt's HTML made what a chapter file holds:
// - the presentational attributes Qt writes become the style Qt reads back
//   (align, valign, bgcolor, a table's border, a list's type) or, where Qt
//   would not read the style back (widths, cell spacing and padding), are
//   dropped, so that a book read again and saved writes the same chapter;
// - paragraphs, list items and headings keep their spaces and tabs
//   (white-space:pre-wrap, which Qt's HTML says once in its head);
// - a table's rows stand in a "tbody", a picture has an "alt", an anchor's
//   name is its id (Qt writes <a name="...">, which XHTML no longer has,
//   and reads the id back as the anchor) and each id is used once;
// - each picture source that `relink` answers is replaced: `relink` gets
//   the source URL and returns the new one, or a null string to leave it.
void to_book_form(std::vector<HtmlNode>& nodes, const std::function<QString(const QString& url)>& relink);

}  // namespace richtext
