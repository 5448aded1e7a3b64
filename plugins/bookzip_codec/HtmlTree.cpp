/*
 * Turns HTML text into a tree of HtmlNodes and writes such a tree back as XHTML. Parsing is one
 * forward pass that reports no errors: a stack holds the open elements, and an element joins its
 * parent's children when it closes. Writing walks the tree recursively, escaping text and
 * attribute values. Between the two, callers can change attributes through the node methods, which
 * search a list that keeps the attributes in order.
 */
#include "HtmlTree.h"

#include <QSet>
#include <algorithm>

namespace richtext {
namespace {

// Such an element takes no content and no end tag, so the parser never leaves it open and the
// writer gives it the short form.
bool is_void_element(QStringView name) {
  static const QSet<QString> kVoid = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                      "input", "link", "meta", "param", "source", "track", "wbr"};
  return kVoid.contains(name.toString());
}

bool is_block_element(QStringView name) {
  static const QSet<QString> kBlocks = {
      "p",  "h1", "h2", "h3", "h4",  "h5",         "h6",  "ul",      "ol", "li", "table", "thead", "tbody",   "tfoot",
      "tr", "td", "th", "hr", "pre", "blockquote", "div", "caption", "dl", "dt", "dd",    "col",   "colgroup"};
  return kBlocks.contains(name.toString());
}

// Elements whose text between children is no content of theirs.
bool holds_only_blocks(QStringView name) {
  // The empty name is the fragment's top level, for which write_xhtml passes a null parent. "li",
  // "td" and "div" are absent because text directly inside them is content, which an added line
  // feed would alter.
  static const QSet<QString> kContainers = {"", "ul", "ol", "table", "thead", "tbody", "tfoot", "tr", "blockquote"};
  return kContainers.contains(name.toString());
}

bool is_name_start(QChar c) { return c.isLetter() || c == u'_' || c == u':'; }
bool is_name_char(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u':' || c == u'-' || c == u'.'; }
bool is_space(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

QString decode_entity(QStringView name) {
  if (name.startsWith(u'#')) {
    bool ok = false;
    // The character after '#' picks the base: "#x41" and "#65" both give 'A'. With no digits the
    // conversion fails and `ok` is false.
    const uint code = name.size() > 1 && (name[1] == u'x' || name[1] == u'X') ? name.mid(2).toUInt(&ok, 16)
                                                                              : name.mid(1).toUInt(&ok, 10);
    if (!ok || code == 0 || code > 0x10FFFF) return {};
    const char32_t unit = code;
    // A code above 0xFFFF becomes two UTF-16 units here, which a single QChar could not hold.
    return QString::fromUcs4(&unit, 1);
  }
  static const std::pair<const char16_t*, char16_t> kNamed[] = {
      {u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}, {u"nbsp", u'\u00A0'}};
  for (const auto& [entity, character] : kNamed) {
    if (name == QStringView(entity)) return QString(QChar(character));
  }
  return {};
}

// `raw` with its character references decoded; an unknown one stays as written.
QString decode_text(QStringView raw) {
  QString text;
  text.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] != u'&') {
      text += raw[i];
      continue;
    }
    const qsizetype end = raw.indexOf(u';', i + 1);
    // At most 11 characters may stand between '&' and ';', so a bare ampersand does not pair with
    // a semicolon far along; "&;" names nothing and stays text.
    const QString decoded = end > i + 1 && end - i <= 12 ? decode_entity(raw.mid(i + 1, end - i - 1)) : QString();
    if (decoded.isEmpty()) {
      text += raw[i];
      continue;
    }
    text += decoded;
    // Going on after the ';' keeps decoded text from being decoded again: "&amp;lt;" becomes
    // "&lt;", not '<'.
    i = end;
  }
  return text;
}

// Appends `text` to `out` as XML character data: the characters XML
// allows, with "&", "<", ">" and, in an attribute value, '"' as entities.
void append_escaped(QString& out, QStringView text, bool in_attribute) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i].unicode();
    switch (unit) {
      // `continue` moves the for loop on, past the checks below; `break` only leaves the switch
      // and lets the character reach them.
      case u'&': out += u"&amp;"; continue;
      case u'<': out += u"&lt;"; continue;
      case u'>': out += u"&gt;"; continue;
      case u'"':
        if (in_attribute) {
          out += u"&quot;";
          continue;
        }
        break;
      default: break;
    }
    if (QChar::isHighSurrogate(unit)) {
      // A pair is copied whole, the second half skipped by the ++i. A half on its own is no XML
      // character and is dropped, here or by the test below.
      if (i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        out += text[i];
        out += text[++i];
      }
      continue;
    }
    const bool allowed = unit >= 0x20 ? !QChar::isLowSurrogate(unit) && unit != 0xFFFE && unit != 0xFFFF
                                      : unit == u'\t' || unit == u'\n' || unit == u'\r';
    if (allowed) out += QChar(unit);
  }
}

// Builds the tree for one fragment. open_[0] is a nameless element that collects the top-level
// nodes and stays until run() ends. A start tag never closes another element: a second "p" inside
// an open one becomes its child. run() moves the root's children out, so a Parser serves one run.
class Parser {
 public:
  explicit Parser(QStringView html) : html_(html) { open_.push_back(HtmlNode::element(QString())); }

  std::vector<HtmlNode> run() {
    while (at_ < html_.size()) {
      // When markup() refuses a '<', it has not moved, and text() takes the character instead, so
      // each pass advances.
      if (html_[at_] == u'<' && markup()) continue;
      text();
    }
    while (open_.size() > 1) close_top();
    return std::move(open_.front().children);
  }

 private:
  // The markup at `at_` ('<'), consumed; false when the '<' is text.
  bool markup() {
    const QStringView rest = html_.mid(at_);
    if (rest.startsWith(u"<!--")) {
      // Comments are handled before other "<!" markup because they may contain '>', at which the
      // next branch would stop.
      const qsizetype end = html_.indexOf(u"-->", at_ + 4);
      at_ = end < 0 ? html_.size() : end + 3;
      return true;
    }
    if (rest.startsWith(u"<!") || rest.startsWith(u"<?")) {
      skip_past(u'>');
      return true;
    }
    if (rest.startsWith(u"</")) {
      at_ += 2;
      const QString name = read_name();
      skip_past(u'>');
      end_tag(name);
      return true;
    }
    if (rest.size() < 2 || !is_name_start(rest[1])) return false;
    ++at_;
    start_tag(read_name());
    return true;
  }

  void start_tag(const QString& name) {
    HtmlNode node = HtmlNode::element(name);
    bool closed = false;
    while (at_ < html_.size()) {
      while (at_ < html_.size() && is_space(html_[at_])) ++at_;
      if (at_ >= html_.size()) break;
      if (html_[at_] == u'>') {
        ++at_;
        break;
      }
      if (html_.mid(at_).startsWith(u"/>")) {
        at_ += 2;
        closed = true;
        break;
      }
      // A stray character, such as a '/' without '>' after it, is stepped over; without this step
      // the loop would not end, as read_name() would consume nothing.
      if (!is_name_start(html_[at_])) {
        ++at_;
        continue;
      }
      const QString key = read_name();
      QString value;
      while (at_ < html_.size() && is_space(html_[at_])) ++at_;
      if (at_ < html_.size() && html_[at_] == u'=') {
        ++at_;
        while (at_ < html_.size() && is_space(html_[at_])) ++at_;
        value = decode_text(read_value());
      }
      // As a browser does, the first of two equal names counts.
      if (!node.has_attribute(key)) node.attributes.emplace_back(key, value);
    }
    // Neither kind waits for an end tag, so the node goes straight to its parent and what follows
    // becomes its sibling.
    if (closed || is_void_element(name)) {
      open_.back().children.push_back(std::move(node));
    } else {
      open_.push_back(std::move(node));
    }
  }

  void end_tag(const QString& name) {
    // The search runs from the innermost element outwards and leaves out the root, whose empty
    // name would match an end tag without a name. An end tag that matches nothing is ignored.
    const auto open =
        std::find_if(open_.rbegin(), open_.rend() - 1, [&](const HtmlNode& node) { return node.name == name; });
    if (open == open_.rend() - 1) return;
    // The index of the matched element, which is closed along with those inside it. With root, p,
    // b, i open, an end tag for b gives 4 - 1 - 1 = 2, so i and b close and p stays open.
    const std::size_t depth = open_.size() - std::size_t(open - open_.rbegin()) - 1;
    while (open_.size() > depth) close_top();
  }

  // Needs an element above the root: after the pop, the new top receives the node as its last
  // child.
  void close_top() {
    HtmlNode node = std::move(open_.back());
    open_.pop_back();
    open_.back().children.push_back(std::move(node));
  }

  void text() {
    // Searching from at_ + 1 lets a '<' that is plain text be the first character of the run.
    qsizetype end = html_.indexOf(u'<', at_ + 1);
    if (end < 0) end = html_.size();
    QString text = decode_text(html_.mid(at_, end - at_));
    at_ = end;
    // Done after decoding, so line breaks written as "&#10;" go as well, and so do the line feeds
    // write_nodes() puts before blocks.
    text.remove(u'\n');
    text.remove(u'\r');
    if (text.isEmpty()) return;
    std::vector<HtmlNode>& siblings = open_.back().children;
    // Text split by a literal '<', a comment or an ignored end tag is joined into one node again.
    if (!siblings.empty() && siblings.back().is_text()) {
      siblings.back().text += text;
    } else {
      siblings.push_back(HtmlNode::text_node(text));
    }
  }

  QString read_name() {
    const qsizetype start = at_;
    while (at_ < html_.size() && is_name_char(html_[at_])) ++at_;
    return html_.mid(start, at_ - start).toString().toLower();
  }

  // Returns a view of the raw value, which the caller decodes. A quoted value without its closing
  // quote runs to the end of the input.
  QStringView read_value() {
    if (at_ < html_.size() && (html_[at_] == u'"' || html_[at_] == u'\'')) {
      const QChar quote = html_[at_];
      const qsizetype end = html_.indexOf(quote, at_ + 1);
      const qsizetype stop = end < 0 ? html_.size() : end;
      const QStringView value = html_.mid(at_ + 1, stop - at_ - 1);
      at_ = end < 0 ? stop : end + 1;
      return value;
    }
    // Without quotes only white space or '>' ends the value, so a '/' belongs to it: a=b/ gives
    // "b/".
    const qsizetype start = at_;
    while (at_ < html_.size() && !is_space(html_[at_]) && html_[at_] != u'>') ++at_;
    return html_.mid(start, at_ - start);
  }

  void skip_past(QChar c) {
    const qsizetype end = html_.indexOf(c, at_);
    at_ = end < 0 ? html_.size() : end + 1;
  }

  // Not owned: the characters must outlive the parser. The nodes hold strings of their own.
  QStringView html_;
  qsizetype at_ = 0;
  std::vector<HtmlNode> open_;  // the elements open, the fragment's own list first
};

void write_nodes(QString& out, const std::vector<HtmlNode>& nodes, const QString& parent) {
  const bool among_blocks = holds_only_blocks(parent);
  for (const HtmlNode& node : nodes) {
    if (node.is_text()) {
      append_escaped(out, node.text, false);
      continue;
    }
    if (among_blocks && is_block_element(node.name)) out += u'\n';
    out += u'<' + node.name;
    for (const auto& [key, value] : node.attributes) {
      out += u' ' + key + QLatin1String("=\"");
      append_escaped(out, value, true);
      out += u'"';
    }
    // Other empty elements get a start and an end tag, since an HTML parser would read a short "p"
    // as one left open.
    if (node.children.empty() && is_void_element(node.name)) {
      out += u" />";
      continue;
    }
    out += u'>';
    write_nodes(out, node.children, node.name);
    out += QLatin1String("</") + node.name + u'>';
  }
}

}  // namespace

// Tells an attribute that is present without a value from a missing one; attribute() returns an
// empty string for both.
bool HtmlNode::has_attribute(QStringView key) const {
  return std::any_of(attributes.cbegin(), attributes.cend(), [&](const auto& pair) { return pair.first == key; });
}

QString HtmlNode::attribute(QStringView key) const {
  for (const auto& [name, value] : attributes) {
    if (name == key) return value;
  }
  return {};
}

void HtmlNode::set_attribute(const QString& key, const QString& value) {
  for (auto& [name, current] : attributes) {
    if (name == key) {
      // Changing the value in place keeps the attribute's position; a new name goes to the end.
      current = value;
      return;
    }
  }
  attributes.emplace_back(key, value);
}

void HtmlNode::remove_attribute(QStringView key) {
  attributes.erase(
      std::remove_if(attributes.begin(), attributes.end(), [&](const auto& pair) { return pair.first == key; }),
      attributes.end());
}

std::vector<HtmlNode> parse_html(QStringView html) { return Parser(html).run(); }

QString write_xhtml(const std::vector<HtmlNode>& nodes) {
  QString out;
  write_nodes(out, nodes, QString());
  return out;
}

}  // namespace richtext
