#include "BookHtml.h"

#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>

#include "plugins/richtext/ParagraphStyle.h"
#include "plugins/richtext/Reconstruct.h"

namespace richtext {
namespace {

bool in_list_or_table(const QTextBlock& block) { return block.textList() || QTextCursor(block).currentTable(); }

// The kind a block is written as: quote and code only outside tables and
// lists, whose cells and items would otherwise be cut out of them.
ParagraphKind written_kind(const QTextBlock& block) {
  const ParagraphKind kind = paragraph_style_of(block);
  if (kind != ParagraphKind::Quote && kind != ParagraphKind::Code) return kind;
  return in_list_or_table(block) ? ParagraphKind::Body : kind;
}

bool is_wrapped(ParagraphKind kind) { return kind == ParagraphKind::Quote || kind == ParagraphKind::Code; }

// Qt's HTML of an empty block: a paragraph holding at most a line break.
bool is_empty_paragraph(const HtmlNode& node) {
  if (node.name != u"p") return false;
  return std::all_of(node.children.cbegin(), node.children.cend(),
                     [](const HtmlNode& child) { return child.name == u"br"; });
}

std::vector<HtmlNode> body_nodes_of(const QString& html) {
  const qsizetype body = html.indexOf(QLatin1String("<body"));
  const qsizetype gt = body < 0 ? -1 : html.indexOf(u'>', body);
  const qsizetype close = html.lastIndexOf(QLatin1String("</body>"));
  if (body < 0 || gt < 0 || close < gt) return parse_html(html);
  return parse_html(QStringView(html).mid(gt + 1, close - gt - 1));
}

// ---- Style declarations. ----

// The property by which Qt marks the HTML of an empty block.
constexpr char kQtParagraphType[] = "-qt-paragraph-type";

struct Declaration {
  QString property;  // lower case
  QString value;
};

// The declarations of a style attribute; a ';' inside quotes belongs to
// its value.
std::vector<Declaration> declarations_of(const QString& style) {
  std::vector<Declaration> declarations;
  QChar quote;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= style.size(); ++i) {
    const QChar c = i < style.size() ? style[i] : QChar(u';');
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quote = c;
      continue;
    }
    if (c != u';') continue;
    const QString declaration = style.mid(start, i - start);
    start = i + 1;
    const qsizetype colon = declaration.indexOf(u':');
    if (colon <= 0) continue;
    declarations.push_back({declaration.left(colon).trimmed().toLower(), declaration.mid(colon + 1).trimmed()});
  }
  return declarations;
}

QString style_text(const std::vector<Declaration>& declarations) {
  QString style;
  for (const Declaration& declaration : declarations) style += declaration.property + u':' + declaration.value + u';';
  return style;
}

// `node`'s style with `added` first, in their order, and then the
// declarations it had of other properties.
void add_style(HtmlNode& node, const std::vector<Declaration>& added) {
  if (added.empty()) return;
  std::vector<Declaration> style = added;
  for (Declaration& declaration : declarations_of(node.attribute(u"style"))) {
    const bool known = std::any_of(style.cbegin(), style.cend(),
                                   [&](const Declaration& other) { return other.property == declaration.property; });
    if (!known) style.push_back(std::move(declaration));
  }
  node.set_attribute(QStringLiteral("style"), style_text(style));
}

// The nodes without the generic monospace family Qt writes on the runs of
// a code paragraph: Qt reads every character of a "pre" in that family, so
// written out it would come back on runs that had none (a space between
// two words of code). A span left without attributes gives way to its
// content.
void drop_monospace_family(std::vector<HtmlNode>& nodes) {
  std::vector<HtmlNode> kept;
  for (HtmlNode& node : nodes) {
    if (node.is_text()) {
      kept.push_back(std::move(node));
      continue;
    }
    drop_monospace_family(node.children);
    if (node.has_attribute(u"style")) {
      // Written alike whether or not the family was there.
      std::vector<Declaration> style = declarations_of(node.attribute(u"style"));
      style.erase(std::remove_if(style.begin(), style.end(),
                                 [](const Declaration& declaration) {
                                   QString family = declaration.value;
                                   family.remove(u'\'');
                                   family.remove(u'"');
                                   return declaration.property == u"font-family" && family.trimmed() == u"monospace";
                                 }),
                  style.end());
      if (style.empty()) {
        node.remove_attribute(u"style");
      } else {
        node.set_attribute(QStringLiteral("style"), style_text(style));
      }
    }
    if (node.name == u"span" && node.attributes.empty()) {
      for (HtmlNode& child : node.children) kept.push_back(std::move(child));
    } else {
      kept.push_back(std::move(node));
    }
  }
  nodes = std::move(kept);
}

// ---- The book's form. ----

bool is_heading(const QString& name) {
  return name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6';
}

bool aligns_text(const QString& name) {
  static const QSet<QString> kNames = {"p", "li", "td", "th", "div", "pre", "caption", "dt", "dd", "tr"};
  return kNames.contains(name) || is_heading(name);
}

QString list_style_of_type(const QString& type, bool ordered) {
  if (ordered) {
    if (type == u"1") return QStringLiteral("decimal");
    if (type == u"a") return QStringLiteral("lower-alpha");
    if (type == u"A") return QStringLiteral("upper-alpha");
    if (type == u"i") return QStringLiteral("lower-roman");
    if (type == u"I") return QStringLiteral("upper-roman");
    return {};
  }
  const QString lower = type.toLower();
  return lower == u"disc" || lower == u"circle" || lower == u"square" ? lower : QString();
}

// A length attribute as the whole number of pixels both EPUB versions
// take; empty when it is none.
QString whole_pixels(const QString& value) {
  bool ok = false;
  const double pixels = value.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(pixels) || pixels < 0 || pixels > 1e9) return {};
  return QString::number(static_cast<qint64>(std::llround(pixels)));
}

class BookForm {
 public:
  explicit BookForm(const std::function<QString(const QString& url)>& relink) : relink_(relink) {}

  void apply(std::vector<HtmlNode>& nodes) {
    for (auto node = nodes.begin(); node != nodes.end();) {
      if (node->is_text()) {
        ++node;
        continue;
      }
      element(*node);
      // An anchor left with nothing to say would only be noise.
      if (node->name == u"a" && node->attributes.empty() && node->children.empty()) {
        node = nodes.erase(node);
      } else {
        ++node;
      }
    }
  }

 private:
  void element(HtmlNode& node) {
    std::vector<Declaration> style;
    const QString& name = node.name;
    if (node.has_attribute(u"align")) {
      const QString align = node.attribute(u"align").trimmed().toLower();
      if (aligns_text(name) && !align.isEmpty()) style.push_back({QStringLiteral("text-align"), align});
      node.remove_attribute(u"align");
    }
    if (node.has_attribute(u"valign")) {
      const QString valign = node.attribute(u"valign").trimmed().toLower();
      if (!valign.isEmpty()) style.push_back({QStringLiteral("vertical-align"), valign});
      node.remove_attribute(u"valign");
    }
    if (node.has_attribute(u"bgcolor")) {
      const QString colour = node.attribute(u"bgcolor").trimmed();
      if (!colour.isEmpty()) style.push_back({QStringLiteral("background-color"), colour});
      node.remove_attribute(u"bgcolor");
    }
    if (name == u"table") {
      const QString border = whole_pixels(node.attribute(u"border"));
      if (!border.isEmpty() && border != u"0") {
        style.push_back({QStringLiteral("border-width"), border + QLatin1String("px")});
        style.push_back({QStringLiteral("border-style"), QStringLiteral("solid")});
      }
      for (const char16_t* key : {u"border", u"cellspacing", u"cellpadding", u"frame", u"rules", u"summary"})
        node.remove_attribute(QStringView(key));
      rows_in_body(node);
    }
    if (name == u"table" || name == u"td" || name == u"th" || name == u"tr" || name == u"hr" || name == u"col" ||
        name == u"colgroup") {
      node.remove_attribute(u"width");
      node.remove_attribute(u"height");
      node.remove_attribute(u"nowrap");
    }
    if ((name == u"ol" || name == u"ul" || name == u"li") && node.has_attribute(u"type")) {
      const QString list_style = list_style_of_type(node.attribute(u"type").trimmed(), name != u"ul");
      if (!list_style.isEmpty()) style.push_back({QStringLiteral("list-style-type"), list_style});
      node.remove_attribute(u"type");
    }
    // Qt writes "p, li { white-space: pre-wrap; }" into its page's head,
    // which a chapter does not take: without it the spaces and tabs of the
    // text would run together when the book is read again.
    if (name == u"p" || name == u"li" || is_heading(name)) {
      const std::vector<Declaration> own = declarations_of(node.attribute(u"style"));
      if (std::none_of(own.cbegin(), own.cend(), [](const Declaration& d) { return d.property == u"white-space"; }))
        style.push_back({QStringLiteral("white-space"), QStringLiteral("pre-wrap")});
    }
    if (name == u"img") picture(node);
    if (name == u"a" && node.has_attribute(u"name")) {
      if (!node.has_attribute(u"id")) node.set_attribute(QStringLiteral("id"), node.attribute(u"name"));
      node.remove_attribute(u"name");
    }
    if (node.has_attribute(u"id")) {
      const QString id = node.attribute(u"id");
      if (id.isEmpty() || ids_.contains(id)) {
        node.remove_attribute(u"id");
      } else {
        ids_.insert(id);
      }
    }
    add_style(node, style);
    apply(node.children);
  }

  void picture(HtmlNode& node) {
    node.remove_attribute(u"border");
    for (const char16_t* key : {u"width", u"height"}) {
      if (!node.has_attribute(QStringView(key))) continue;
      const QString pixels = whole_pixels(node.attribute(QStringView(key)));
      if (pixels.isEmpty()) {
        node.remove_attribute(QStringView(key));
      } else {
        node.set_attribute(QString::fromUtf16(key), pixels);
      }
    }
    if (relink_ && node.has_attribute(u"src")) {
      const QString url = relink_(node.attribute(u"src"));
      if (!url.isNull()) node.set_attribute(QStringLiteral("src"), url);
    }
    if (!node.has_attribute(u"alt")) node.set_attribute(QStringLiteral("alt"), QString());
  }

  // Rows straight in a table move into a "tbody" of their own, each run of
  // them; XHTML 1.1 (EPUB 2) asks for one, and after a "thead" both do.
  static void rows_in_body(HtmlNode& table) {
    std::vector<HtmlNode> children;
    bool in_made_body = false;  // the last child is a body made here
    for (HtmlNode& child : table.children) {
      if (child.name == u"tr" && !in_made_body) {
        children.push_back(HtmlNode::element(QStringLiteral("tbody")));
        in_made_body = true;
      }
      if (in_made_body && (child.name == u"tr" || child.is_text())) {
        children.back().children.push_back(std::move(child));
      } else {
        in_made_body = false;
        children.push_back(std::move(child));
      }
    }
    table.children = std::move(children);
  }

  const std::function<QString(const QString& url)>& relink_;
  QSet<QString> ids_;  // the ids the chapter holds so far
};

}  // namespace

std::vector<HtmlNode> raw_span_nodes(const QTextBlock& first, const QTextBlock& last, FirstBlockFormat keep) {
  QTextCursor selection(first);
  selection.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
  SelfContainedDocument copy;
  QTextCursor(&copy).insertFragment(QTextDocumentFragment(selection));

  // The copy's blocks beyond the run's own are Qt's: a list or table that
  // opens the run starts after the copy's first block, and a table that
  // ends it is followed by one.
  int added = copy.blockCount() - (last.blockNumber() - first.blockNumber() + 1);
  const QTextBlock copy_first = copy.firstBlock();
  const bool added_first = added > 0 && copy_first.length() == 1 && !in_list_or_table(copy_first) &&
                           (first.length() > 1 || in_list_or_table(first));
  if (added_first) --added;
  const bool added_last = added > 0;

  const QTextBlock own_first = added_first ? copy_first.next() : copy_first;
  QTextBlockFormat format;
  if (keep == FirstBlockFormat::Whole) {
    format = first.blockFormat();
  } else if (const int level = first.blockFormat().headingLevel(); level > 0) {
    format.setHeadingLevel(level);
  }
  // The block stays in the copy's list, if any: the run's own list is
  // another document's object.
  format.setObjectIndex(own_first.blockFormat().objectIndex());
  QTextCursor(own_first).setBlockFormat(format);

  std::vector<HtmlNode> nodes = body_nodes_of(copy.toHtml());
  const auto first_element = std::find_if(nodes.begin(), nodes.end(), [](const HtmlNode& n) { return !n.is_text(); });
  if (added_first && first_element != nodes.end() && is_empty_paragraph(*first_element)) nodes.erase(first_element);
  const auto last_element = std::find_if(nodes.rbegin(), nodes.rend(), [](const HtmlNode& n) { return !n.is_text(); });
  if (added_last && last_element != nodes.rend() && is_empty_paragraph(*last_element))
    nodes.erase(std::next(last_element).base());
  return nodes;
}

std::vector<HtmlNode> span_body_nodes(const QTextBlock& first, const QTextBlock& last) {
  bool any_wrapped = false;
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    if (is_wrapped(written_kind(block))) {
      any_wrapped = true;
      break;
    }
    if (block == last) break;
  }
  if (!any_wrapped) return raw_span_nodes(first, last, FirstBlockFormat::Whole);

  std::vector<HtmlNode> nodes;
  const auto append = [&](std::vector<HtmlNode>&& more) {
    for (HtmlNode& node : more) nodes.push_back(std::move(node));
  };
  QTextBlock run;  // the first block of the pending run of other blocks
  QTextBlock previous;
  const auto flush_run = [&] {
    if (run.isValid()) append(raw_span_nodes(run, previous, FirstBlockFormat::Whole));
    run = QTextBlock();
  };
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    const ParagraphKind kind = written_kind(block);
    if (!is_wrapped(kind)) {
      if (!run.isValid()) run = block;
    } else {
      flush_run();
      std::vector<HtmlNode> own = raw_span_nodes(block, block, FirstBlockFormat::HeadingLevel);
      HtmlNode wrapper =
          HtmlNode::element(kind == ParagraphKind::Quote ? QStringLiteral("blockquote") : QStringLiteral("pre"));
      const auto element = std::find_if(own.begin(), own.end(), [](const HtmlNode& n) { return !n.is_text(); });
      if (kind == ParagraphKind::Quote) {
        wrapper.children = std::move(own);
      } else if (own.size() == 1 && element != own.end()) {
        // The pre takes the place of the block's own element. Qt reads an
        // empty one as no block at all unless it is marked as empty.
        for (const Declaration& declaration : declarations_of(element->attribute(u"style"))) {
          if (declaration.property == QLatin1String(kQtParagraphType))
            wrapper.set_attribute(QStringLiteral("style"), style_text({declaration}));
        }
        wrapper.children = std::move(element->children);
        drop_monospace_family(wrapper.children);
      } else {
        wrapper.children = std::move(own);
        drop_monospace_family(wrapper.children);
      }
      nodes.push_back(std::move(wrapper));
    }
    previous = block;
    if (block == last) break;
  }
  flush_run();
  return nodes;
}

void to_book_form(std::vector<HtmlNode>& nodes, const std::function<QString(const QString& url)>& relink) {
  BookForm(relink).apply(nodes);
}

}  // namespace richtext
