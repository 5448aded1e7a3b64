#include "Fb2Read.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>

#include "Fb2Format.h"

namespace richtext {
namespace {

constexpr QByteArrayView kDescriptionOpen = "<description";
constexpr QByteArrayView kDescriptionClose = "</description>";
// An empty paragraph that QTextDocument keeps: it drops a bare "<p></p>",
// and every blank line of a book would be gone after one save.
constexpr QLatin1String kEmptyLine("<p style=\"-qt-paragraph-type:empty\"><br /></p>");

// Elements whose text is read as a paragraph of its own, a heading in a
// title and a quote in a cite.
bool reads_as_paragraph(QStringView name) {
  return name == u"p" || name == u"text-author" || name == u"date" || name == u"td" || name == u"th";
}

// Elements whose id a link may name and the document keeps: the note's
// section and the blocks, not the inline elements (FB2 gives those no id).
bool holds_blocks_or_text(QStringView name) {
  static constexpr QStringView kNames[] = {u"section", u"p",      u"v",        u"subtitle",    u"cite",
                                           u"poem",    u"stanza", u"epigraph", u"annotation",  u"title",
                                           u"table",   u"td",     u"th",       u"text-author", u"date"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// FB2's inline styles and the HTML tags they become.
struct InlineStyle {
  QStringView element;
  QLatin1String open;
  QLatin1String close;
};

const InlineStyle* inline_style(QStringView name) {
  static constexpr InlineStyle kStyles[] = {
      {u"emphasis", QLatin1String("<i>"), QLatin1String("</i>")},
      {u"strong", QLatin1String("<b>"), QLatin1String("</b>")},
      {u"strikethrough", QLatin1String("<s>"), QLatin1String("</s>")},
  };
  for (const InlineStyle& style : kStyles) {
    if (style.element == name) return &style;
  }
  return nullptr;
}

// `text` for HTML text: "&", "<" and ">" as entities. Runs between them
// are appended whole.
void append_escaped(QString& html, QStringView text) {
  qsizetype run = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    const QLatin1String entity = c == u'&'   ? QLatin1String("&amp;")
                                 : c == u'<' ? QLatin1String("&lt;")
                                 : c == u'>' ? QLatin1String("&gt;")
                                             : QLatin1String();
    if (entity.isEmpty()) continue;
    html += text.sliced(run, i - run);
    html += entity;
    run = i + 1;
  }
  html += text.sliced(run);
}

// The first "<description" ... "</description>" of the bytes, or empty.
QByteArray find_description(const QByteArray& fb2) {
  const qsizetype open = fb2.indexOf(kDescriptionOpen);
  if (open < 0) return {};
  const qsizetype close = fb2.indexOf(kDescriptionClose, open);
  if (close < 0) return {};
  return fb2.mid(open, close + kDescriptionClose.size() - open);
}

// The description in UTF-8: as it stands when the file is UTF-8 (declared
// or by default) or names an encoding Qt does not know.
QByteArray description_as_utf8(const QByteArray& description, const QString& encoding) {
  if (encoding.isEmpty() || encoding.compare(u"utf-8", Qt::CaseInsensitive) == 0 ||
      encoding.compare(u"utf8", Qt::CaseInsensitive) == 0)
    return description;
  QStringDecoder decoder(encoding.toLatin1().constData());
  if (!decoder.isValid()) return description;
  const QString text = decoder(description);
  return text.toUtf8();
}

// The prefixes the description's start tag declares itself.
QSet<QString> declared_prefixes(const QByteArray& description) {
  QSet<QString> prefixes;
  QXmlStreamReader xml(description);
  xml.setNamespaceProcessing(false);
  while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement) {
  }
  if (!xml.isStartElement()) return prefixes;
  for (const QXmlStreamAttribute& attribute : xml.attributes()) {
    const QStringView name = attribute.qualifiedName();
    if (name.startsWith(u"xmlns:")) prefixes.insert(name.mid(6).toString());
  }
  return prefixes;
}

// The description with the root's prefixed declarations it lacks added to
// its start tag: a book may bind XLink to "xlink" on its root, and the
// writer's root binds only "l".
QByteArray with_root_declarations(QByteArray description, const QXmlStreamNamespaceDeclarations& root) {
  const qsizetype at = kDescriptionOpen.size();
  if (description.size() <= at) return description;
  const char after_name = description[at];
  if (after_name != '>' && after_name != '/' && after_name != ' ' && after_name != '\t' && after_name != '\n' &&
      after_name != '\r')
    return description;
  const QSet<QString> own = declared_prefixes(description);
  QString added;
  for (const QXmlStreamNamespaceDeclaration& declaration : root) {
    const QStringView prefix = declaration.prefix();
    if (prefix.isEmpty() || own.contains(prefix.toString())) continue;
    if (prefix == u"l" && declaration.namespaceUri() == QLatin1String(kXLinkNamespace)) continue;
    added += QLatin1String(" xmlns:") + prefix.toString() + QLatin1String("=\"") +
             escape_attribute(declaration.namespaceUri()) + u'"';
  }
  if (!added.isEmpty()) description.insert(at, added.toUtf8());
  return description;
}

class Fb2ToHtml {
 public:
  explicit Fb2ToHtml(const QByteArray& fb2) : fb2_(fb2), xml_(fb2) {
    // The HTML is about as long as the book's text: one allocation instead
    // of a copy at each doubling.
    html_.reserve(fb2.size());
    html_ += QLatin1String("<html><body>");
  }

  Fb2Parsed run();

 private:
  enum class Block { None, Paragraph, Subtitle, Quote, Heading };

  void start_element();
  void end_element();
  void characters();
  // Opens the block a "p" (or an element read like one) starts.
  void open_paragraph();
  void open(Block block);
  void flush();
  // Appends text or a picture to the open block, after the white space
  // that stood between it and the content before.
  void append_content(QStringView html);
  void read_binary();
  // The anchors of the ids read since the last block opened, emptied.
  QString take_anchors();

  const QByteArray& fb2_;
  QXmlStreamReader xml_;
  QString html_;
  QString paragraph_;
  Block block_ = Block::None;
  int section_depth_ = 0;
  int heading_level_ = 1;
  bool in_title_ = false;
  bool in_cite_ = false;
  // The open block holds text or a picture.
  bool block_has_content_ = false;
  // Where in paragraph_ white space between two inline pieces stood; -1
  // for none. It becomes one space once more content follows.
  qsizetype pending_space_ = -1;
  bool root_seen_ = false;
  QXmlStreamNamespaceDeclarations root_declarations_;
  QString encoding_;
  std::vector<QString> referenced_;
  QHash<QString, Fb2Image> binaries_;
  // Ids of elements (a note's section) that wait for the block holding
  // their first text, where links reach them as anchors.
  QStringList pending_ids_;
};

Fb2Parsed Fb2ToHtml::run() {
  while (!xml_.atEnd()) {
    switch (xml_.readNext()) {
      case QXmlStreamReader::StartDocument:
        encoding_ = xml_.documentEncoding().toString();
        break;
      case QXmlStreamReader::StartElement:
        start_element();
        break;
      case QXmlStreamReader::EndElement:
        end_element();
        break;
      case QXmlStreamReader::Characters:
        characters();
        break;
      default:
        break;
    }
  }
  flush();
  html_ += u"</body></html>";

  Fb2Parsed parsed;
  parsed.html = std::move(html_);
  const QByteArray description = find_description(fb2_);
  if (!description.isEmpty())
    parsed.description = with_root_declarations(description_as_utf8(description, encoding_), root_declarations_);
  QSet<QString> listed;
  for (const QString& id : referenced_) {
    if (listed.contains(id)) continue;
    listed.insert(id);
    if (const auto it = binaries_.constFind(id); it != binaries_.cend()) parsed.images.push_back(*it);
  }
  return parsed;
}

void Fb2ToHtml::start_element() {
  const QStringView name = xml_.name();
  if (!root_seen_) {
    root_seen_ = true;
    root_declarations_ = xml_.namespaceDeclarations();
  }
  if (holds_blocks_or_text(name)) {
    const QString id = xml_.attributes().value(QLatin1String("id")).toString();
    if (!id.isEmpty()) pending_ids_ << id;
  }
  if (const InlineStyle* style = inline_style(name)) {
    paragraph_ += style->open;
  } else if (reads_as_paragraph(name)) {
    open_paragraph();
  } else if (name == u"v") {
    open(Block::Paragraph);
  } else if (name == u"subtitle") {
    open(Block::Subtitle);
  } else if (name == u"a") {
    if (block_ != Block::None)
      paragraph_ +=
          QLatin1String("<a href=\"") + escape_attribute(raw_href_of(xml_.attributes())) + QLatin1String("\">");
  } else if (name == u"image") {
    const QString id = href_of(xml_.attributes());
    if (id.isEmpty()) return;
    referenced_.push_back(id);
    const QString markup =
        QLatin1String("<img src=\"") + QLatin1String(kFb2ImagePrefix) + escape_attribute(id) + QLatin1String("\">");
    if (block_ != Block::None) {
      append_content(markup);
    } else {
      html_ += QLatin1String("<p>") + take_anchors() + markup + QLatin1String("</p>");
    }
  } else if (name == u"empty-line") {
    html_ += kEmptyLine;
  } else if (name == u"title") {
    heading_level_ = std::clamp(section_depth_, 1, 3);
    in_title_ = true;
  } else if (name == u"section") {
    ++section_depth_;
  } else if (name == u"cite") {
    in_cite_ = true;
  } else if (name == u"binary") {
    read_binary();
  } else if (name == u"description") {
    // Its text stays out of the body; a cover it shows is one of the
    // book's pictures all the same.
    collect_image_ids(xml_, referenced_);
  }
}

void Fb2ToHtml::end_element() {
  const QStringView name = xml_.name();
  if (const InlineStyle* style = inline_style(name)) {
    paragraph_ += style->close;
  } else if (reads_as_paragraph(name) || name == u"v" || name == u"subtitle") {
    flush();
  } else if (name == u"a") {
    if (block_ != Block::None) paragraph_ += u"</a>";
  } else if (name == u"title") {
    in_title_ = false;
  } else if (name == u"section") {
    section_depth_ = std::max(section_depth_ - 1, 0);
  } else if (name == u"cite") {
    flush();
    in_cite_ = false;
  }
}

void Fb2ToHtml::characters() {
  if (block_ == Block::None) return;
  if (xml_.isWhitespace()) {
    // Edges of a block keep none of it.
    if (block_has_content_ && pending_space_ < 0) pending_space_ = paragraph_.size();
    return;
  }
  if (pending_space_ >= 0) {
    paragraph_.insert(pending_space_, u' ');
    pending_space_ = -1;
  }
  append_escaped(paragraph_, xml_.text());
  block_has_content_ = true;
}

void Fb2ToHtml::open_paragraph() {
  if (in_title_) {
    open(Block::Heading);
  } else if (in_cite_) {
    open(Block::Quote);
  } else {
    open(Block::Paragraph);
  }
}

void Fb2ToHtml::open(Block block) {
  flush();
  block_ = block;
  paragraph_ += take_anchors();
}

QString Fb2ToHtml::take_anchors() {
  QString anchors;
  for (const QString& id : std::as_const(pending_ids_))
    anchors += QLatin1String("<a name=\"") + escape_attribute(id) + QLatin1String("\"></a>");
  pending_ids_.clear();
  return anchors;
}

void Fb2ToHtml::append_content(QStringView html) {
  if (pending_space_ >= 0) {
    paragraph_.insert(pending_space_, u' ');
    pending_space_ = -1;
  }
  paragraph_ += html;
  block_has_content_ = true;
}

void Fb2ToHtml::flush() {
  switch (block_) {
    case Block::None:
      return;
    case Block::Paragraph:
      html_ += QLatin1String("<p style=\"white-space:pre-wrap\">") + paragraph_ + QLatin1String("</p>");
      break;
    case Block::Subtitle:
      html_ += QLatin1String("<h2>") + paragraph_ + QLatin1String("</h2>");
      break;
    case Block::Quote:
      html_ += QLatin1String("<blockquote>") + paragraph_ + QLatin1String("</blockquote>");
      break;
    case Block::Heading: {
      const QString tag = u'h' + QString::number(heading_level_);
      html_ += u'<' + tag + u'>' + paragraph_ + QLatin1String("</") + tag + u'>';
      break;
    }
  }
  block_ = Block::None;
  paragraph_.clear();
  block_has_content_ = false;
  pending_space_ = -1;
}

void Fb2ToHtml::read_binary() {
  const QXmlStreamAttributes attributes = xml_.attributes();
  Fb2Image image;
  image.id = attributes.value(QLatin1String("id")).toString();
  image.mime = attributes.value(QLatin1String("content-type")).toString();
  // Base64 is ASCII: Latin-1 keeps every character the decoder reads, and
  // the decoder skips the rest as it would their UTF-8 bytes.
  image.data = QByteArray::fromBase64(xml_.readElementText().toLatin1());
  binaries_.insert(image.id, std::move(image));
}

}  // namespace

Fb2Parsed fb2_to_html(const QByteArray& fb2) { return Fb2ToHtml(fb2).run(); }

}  // namespace richtext
