// HTML as a tree of elements and text, read from the HTML Qt writes
// (QTextDocument::toHtml) and written as XHTML: a chapter file is XML, so
// what goes into it is cut, changed and written by element, never by
// searching the text for tags.
//
//   std::vector<richtext::HtmlNode> nodes = richtext::parse_html(qt_body_html);
//   nodes.erase(nodes.begin());                    // a whole element, never half of one
//   const QString xhtml = richtext::write_xhtml(nodes);
#pragma once

#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

namespace richtext {

// An element, with its attributes and children, or a run of text. Names
// are lower case; attribute values and text hold characters, entities
// decoded.
struct HtmlNode {
  QString name;  // empty for text
  std::vector<std::pair<QString, QString>> attributes;
  QString text;
  std::vector<HtmlNode> children;

  static HtmlNode element(const QString& name) { return HtmlNode{name, {}, {}, {}}; }
  static HtmlNode text_node(const QString& text) { return HtmlNode{{}, {}, text, {}}; }

  bool is_text() const { return name.isEmpty(); }
  bool has_attribute(QStringView key) const;
  // The value of `key`; empty when there is none.
  QString attribute(QStringView key) const;
  // Replaces the value of `key`, or appends it.
  void set_attribute(const QString& key, const QString& value);
  void remove_attribute(QStringView key);
};

// The nodes of an HTML fragment. Lenient as a browser is: an end tag
// without its start tag is skipped, elements left open end with the
// fragment, comments, declarations and processing instructions are
// dropped. Line breaks in text are dropped too: Qt writes a line break of
// the document as "<br />", so every newline in its HTML only lays out
// the markup.
std::vector<HtmlNode> parse_html(QStringView html);

// The nodes as XHTML: every element closed (an empty void element as
// "<br />"), attribute values quoted, "&", "<", ">" (and '"' in values)
// as entities, and characters XML does not allow dropped. A newline goes
// before each element that stands among blocks (in the fragment's top
// level, a list, a table, a table part or row, a quote), where it changes
// nothing a reader shows.
QString write_xhtml(const std::vector<HtmlNode>& nodes);

}  // namespace richtext
