#include "RtfRead.h"

#include <QChar>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace richtext {
namespace {

// Above this a control word's parameter takes no more digits.
constexpr int kMaxParameter = 999999;
constexpr char16_t kNoBreakSpace = 0x00A0;
constexpr char16_t kBullet = 0x2022;
constexpr char16_t kNonBreakingHyphen = 0x2011;
constexpr char16_t kSoftHyphen = 0x00AD;
constexpr char16_t kReplacement = 0xFFFD;
constexpr QLatin1StringView kTabEntity("&#9;");
// The style by which Qt keeps an empty block that HTML gives it.
constexpr QLatin1StringView kEmptyBlockStyle("-qt-paragraph-type:empty;");
constexpr QLatin1StringView kJustify("justify");

// The control words the scanner acts on; every other one is ignored.
enum class Word {
  Unknown,
  Pict,
  Fldinst,
  Fldrslt,
  Bin,
  PictureKind,  // the kind of a picture's data (kRtfPictureKinds)
  Hidden,       // a destination whose content is never shown
  Par,
  Pard,
  Line,
  Tab,
  Bullet,
  Bold,
  Italic,
  Underline,
  Strike,
  UnderlineNone,
  Plain,
  Unicode,
  UnicodeSkip,
  LeftIndent,
  Center,
  Right,
  Justify,
  Left,
  CodePage,
  OutlineLevel,
  FontTable,
  Font,
  DefaultFont,
  FontCharset,
  FontCodePage,
  Symbol,  // a word that stands for one character
  Cell,
  Row,
  ShapePicture,
  NonShapePicture,
};

Word word_of(std::string_view name) {
  static const std::unordered_map<std::string_view, Word> words = {
      {"pict", Word::Pict},
      {"fldinst", Word::Fldinst},
      {"fldrslt", Word::Fldrslt},
      {"bin", Word::Bin},
      {"pngblip", Word::PictureKind},
      {"jpegblip", Word::PictureKind},
      {"emfblip", Word::PictureKind},
      {"wmetafile", Word::PictureKind},
      {"info", Word::Hidden},
      {"header", Word::Hidden},
      {"footer", Word::Hidden},
      {"headerl", Word::Hidden},
      {"headerr", Word::Hidden},
      {"footerl", Word::Hidden},
      {"footerr", Word::Hidden},
      {"fonttbl", Word::FontTable},
      {"colortbl", Word::Hidden},
      {"stylesheet", Word::Hidden},
      {"listtable", Word::Hidden},
      {"listoverridetable", Word::Hidden},
      {"rsidtbl", Word::Hidden},
      {"generator", Word::Hidden},
      {"themedata", Word::Hidden},
      {"colorschememapping", Word::Hidden},
      {"datastore", Word::Hidden},
      {"latentstyles", Word::Hidden},
      {"pgdsctbl", Word::Hidden},
      {"xmlnstbl", Word::Hidden},
      {"par", Word::Par},
      {"pard", Word::Pard},
      {"line", Word::Line},
      {"tab", Word::Tab},
      {"bullet", Word::Bullet},
      {"b", Word::Bold},
      {"i", Word::Italic},
      {"ul", Word::Underline},
      {"strike", Word::Strike},
      {"ulnone", Word::UnderlineNone},
      {"plain", Word::Plain},
      {"u", Word::Unicode},
      {"uc", Word::UnicodeSkip},
      {"li", Word::LeftIndent},
      {"qc", Word::Center},
      {"qr", Word::Right},
      {"qj", Word::Justify},
      {"ql", Word::Left},
      {"ansicpg", Word::CodePage},
      {"outlinelevel", Word::OutlineLevel},
      {"f", Word::Font},
      {"deff", Word::DefaultFont},
      {"fcharset", Word::FontCharset},
      {"cpg", Word::FontCodePage},
      {"emdash", Word::Symbol},
      {"endash", Word::Symbol},
      {"ldblquote", Word::Symbol},
      {"rdblquote", Word::Symbol},
      {"lquote", Word::Symbol},
      {"rquote", Word::Symbol},
      {"cell", Word::Cell},
      {"nestcell", Word::Cell},
      {"row", Word::Row},
      {"nestrow", Word::Row},
      {"shppict", Word::ShapePicture},
      {"nonshppict", Word::NonShapePicture},
  };
  const auto found = words.find(name);
  return found == words.end() ? Word::Unknown : found->second;
}

// The character a symbol word stands for.
char16_t symbol_of(std::string_view name) {
  static const std::unordered_map<std::string_view, char16_t> symbols = {
      {"emdash", 0x2014},    {"endash", 0x2013}, {"ldblquote", 0x201C},
      {"rdblquote", 0x201D}, {"lquote", 0x2018}, {"rquote", 0x2019},
  };
  const auto found = symbols.find(name);
  return found == symbols.end() ? char16_t(0) : found->second;
}

// The Windows code page of a font's \fcharset, as Word and LibreOffice
// take it; 0 for the document's own (\fcharset1 and those with none).
int code_page_of_charset(int charset) {
  static const std::unordered_map<int, int> code_pages = {
      {0, 1252},   {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936},
      {136, 950},  {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256},
      {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}, {254, 437},  {255, 850}};
  const auto found = code_pages.find(charset);
  return found == code_pages.end() ? 0 : found->second;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `text` for HTML: "&", "<" and ">" as entities, and a tab as kTabEntity,
// the one form of a tab in the paragraph whether it came as a character or
// as \tab.
void append_escaped(QString& out, QStringView text) {
  qsizetype plain_from = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c != u'&' && c != u'<' && c != u'>' && c != u'\t') continue;
    out.append(text.mid(plain_from, i - plain_from));
    out.append(c == u'&'   ? QLatin1StringView("&amp;")
               : c == u'<' ? QLatin1StringView("&lt;")
               : c == u'>' ? QLatin1StringView("&gt;")
                           : kTabEntity);
    plain_from = i + 1;
  }
  out.append(text.mid(plain_from));
}

// The character formatting of one group.
struct CharState {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  int uc = 1;     // fallback characters after each \u character
  int font = -1;  // the \f number; -1 for the default font (\deff)
};

// One control word as read: its name, its parameter (capped) and, for
// \bin, its full value.
struct ControlWord {
  Word word = Word::Unknown;
  std::string_view name;
  bool has_parameter = false;
  int parameter = 0;
  std::uint64_t exact = 0;  // saturating; negative parameters give 0
};

class Scanner {
 public:
  Scanner(const QByteArray& rtf, std::vector<RtfImage>* images)
      : data_(rtf.constData()), size_(static_cast<std::size_t>(rtf.size())), images_(images) {
    states_.emplace_back();
    out_ += QLatin1StringView("<html><body>");
  }

  QString run() {
    while (p_ < size_) {
      const char c = data_[p_];
      if (c == '\n' || c == '\r') {
        ++p_;
      } else if (c == '{') {
        states_.push_back(states_.back());
        ++group_depth_;
        ++p_;
      } else if (c == '}') {
        close_group();
        ++p_;
      } else if (c == '\\') {
        backslash();
      } else {
        text();
      }
    }
    flush_pending_high();
    if (!paragraph_.isEmpty()) end_paragraph();
    close_list();
    out_ += QLatin1StringView("</body></html>");
    return std::move(out_);
  }

 private:
  bool skipping() const { return skip_depth_ >= 0; }
  void skip_group() {
    if (!skipping()) skip_depth_ = group_depth_;
  }

  void close_group() {
    if (states_.size() > 1) states_.pop_back();
    if (group_depth_ > 0) --group_depth_;
    if (skipping() && group_depth_ < skip_depth_) skip_depth_ = -1;
    if (font_table_depth_ >= 0 && group_depth_ < font_table_depth_) font_table_depth_ = -1;
    if (fallback_depth_ >= 0 && group_depth_ < fallback_depth_) fallback_depth_ = -1;
    if (in_pict_ && group_depth_ < pict_depth_) end_picture();
    if (in_fldinst_ && group_depth_ < fldinst_depth_) {
      link_url_ = hyperlink_target(fldinst_text_);
      in_fldinst_ = false;
      fldinst_depth_ = -1;
    }
    if (link_depth_ >= 0 && group_depth_ < link_depth_) {
      append_markup(QLatin1StringView("</a>"));
      link_depth_ = -1;
    }
  }

  void end_picture() {
    const QByteArray bytes = QByteArray::fromHex(pict_hex_);
    if (!bytes.isEmpty()) {
      ++picture_count_;
      RtfImage image{QLatin1StringView(kImageNamePrefix) + QString::number(picture_count_), bytes, pict_mime_};
      append_markup(QLatin1StringView("<img src=\"") + QLatin1StringView(kImageScheme) + u':' + image.id +
                    QLatin1StringView("\"/>"));
      images_->push_back(std::move(image));
    }
    pict_hex_.clear();
    pict_mime_.clear();
    pict_depth_ = -1;
    in_pict_ = false;
  }

  // The text between the first two double quotation marks after the first
  // "HYPERLINK"; empty when any of them is missing.
  static QString hyperlink_target(const QString& instruction) {
    const qsizetype keyword = instruction.indexOf(QLatin1StringView("HYPERLINK"));
    if (keyword < 0) return {};
    const qsizetype open = instruction.indexOf(u'"', keyword + 9);
    if (open < 0) return {};
    const qsizetype close = instruction.indexOf(u'"', open + 1);
    if (close < 0) return {};
    return instruction.mid(open + 1, close - open - 1);
  }

  void backslash() {
    if (p_ + 1 >= size_) {
      p_ = size_;
      return;
    }
    const char c = data_[p_ + 1];
    if (is_letter(c)) {
      control_word();
    } else if (c == '\'') {
      if (p_ + 4 > size_) {
        p_ += 2;
        return;
      }
      // A character that is no hexadecimal digit counts as 0.
      const int high = std::max(0, hex_value(data_[p_ + 2]));
      const int low = std::max(0, hex_value(data_[p_ + 3]));
      const char byte = static_cast<char>(high * 16 + low);
      p_ += 4;
      // Stateful: a double-byte character written as two escapes decodes
      // to one character at the second.
      if (!skipping()) {
        const QString decoded = decoder_for_font().decode(QByteArrayView(&byte, 1));
        emit_text(decoded);
      }
    } else if (c == '*') {
      skip_group();
      p_ += 2;
    } else if (c == '\\' || c == '{' || c == '}') {
      if (!skipping()) {
        const QChar symbol = QLatin1Char(c);
        emit_text(QStringView(&symbol, 1));
      }
      p_ += 2;
    } else if (c == '~') {
      if (!skipping()) append_markup(QStringView(&kNoBreakSpace, 1));
      p_ += 2;
    } else if (c == '_' || c == '-') {
      const char16_t hyphen = c == '_' ? kNonBreakingHyphen : kSoftHyphen;
      if (!skipping()) emit_text(QStringView(&hyphen, 1));
      p_ += 2;
    } else if (c == '\n' || c == '\r') {
      if (!skipping()) end_paragraph();
      p_ += 2;
      if (c == '\r' && p_ < size_ && data_[p_] == '\n') ++p_;
    } else {
      p_ += 2;
    }
  }

  void text() {
    std::size_t end = p_;
    if (in_pict_) {
      // Picture data, also inside a skipped destination; the groups inside
      // a picture ({\*\picprop ...}, {\*\blipuid ...}) hold none.
      const bool data = group_depth_ == pict_depth_;
      for (; end < size_; ++end) {
        const char c = data_[end];
        if (c == '\\' || c == '{' || c == '}') break;
        if (data && hex_value(c) >= 0) pict_hex_.append(c);
      }
      p_ = end;
      return;
    }
    while (end < size_) {
      const char c = data_[end];
      if (c == '\\' || c == '{' || c == '}' || c == '\n' || c == '\r') break;
      ++end;
    }
    if (!skipping()) emit_text(QString::fromLatin1(data_ + p_, static_cast<qsizetype>(end - p_)));
    p_ = end;
  }

  ControlWord read_control_word() {
    std::size_t q = p_ + 1;
    while (q < size_ && is_letter(data_[q])) ++q;
    ControlWord read;
    read.name = std::string_view(data_ + p_ + 1, q - p_ - 1);
    read.word = word_of(read.name);
    bool negative = false;
    if (q < size_ && data_[q] == '-') {
      negative = true;
      ++q;
    }
    for (; q < size_ && is_digit(data_[q]); ++q) {
      const int digit = data_[q] - '0';
      read.has_parameter = true;
      if (read.parameter <= kMaxParameter) read.parameter = read.parameter * 10 + digit;
      if (read.exact <= (std::numeric_limits<std::uint64_t>::max() - 9) / 10) read.exact = read.exact * 10 + digit;
    }
    if (negative) {
      read.parameter = -read.parameter;
      read.exact = 0;
    }
    if (q < size_ && data_[q] == ' ') ++q;
    p_ = q;
    return read;
  }

  void control_word() {
    const ControlWord read = read_control_word();
    const bool on = !read.has_parameter || read.parameter != 0;
    if (font_table_depth_ >= 0) {
      font_table_entry(read);
      return;
    }
    switch (read.word) {
      case Word::FontTable:
        skip_group();
        font_table_depth_ = group_depth_;
        return;
      case Word::ShapePicture:
        shape_picture_seen_ = true;
        return;
      case Word::NonShapePicture:
        // Word's rendering of the picture just before it, for readers of old.
        if (shape_picture_seen_) {
          skip_group();
          fallback_depth_ = group_depth_;
          shape_picture_seen_ = false;
        }
        return;
      case Word::Pict:
        if (images_ && fallback_depth_ < 0) {
          pict_hex_.clear();
          pict_mime_.clear();
          in_pict_ = true;
          pict_depth_ = group_depth_;
        } else {
          skip_group();
        }
        return;
      case Word::Fldinst:
        in_fldinst_ = true;
        fldinst_text_.clear();
        fldinst_depth_ = group_depth_;
        if (skip_depth_ == group_depth_) skip_depth_ = -1;
        return;
      case Word::Fldrslt:
        if (!link_url_.isEmpty()) {
          append_markup(QLatin1StringView("<a href=\"") + html_escape(link_url_) + QLatin1StringView("\">"));
          link_depth_ = group_depth_;
          link_url_.clear();
        }
        return;
      case Word::Bin:
        skip_binary(read.exact);
        return;
      default:
        break;
    }
    if (in_pict_) {
      if (read.word == Word::PictureKind) {
        for (const RtfPictureKind& kind : kRtfPictureKinds) {
          if (read.name == kind.word) pict_mime_ = QLatin1StringView(kind.mime);
        }
      }
      return;
    }
    if (read.word == Word::Hidden) {
      skip_group();
      return;
    }
    if (skipping()) return;

    CharState& state = states_.back();
    switch (read.word) {
      case Word::Par: end_paragraph(); break;
      case Word::Pard:
        alignment_ = {};
        outline_ = 0;
        indented_ = false;
        break;
      case Word::Line: append_markup(QLatin1StringView("<br/>")); break;
      // In the run's formatting, as the writer writes a tab of an italic run.
      case Word::Tab:
        emit_text(u"\t");
        break;
      case Word::Bullet: append_markup(QStringView(&kBullet, 1)); break;
      case Word::Bold: state.bold = on; break;
      case Word::Italic: state.italic = on; break;
      case Word::Underline: state.underline = on; break;
      case Word::Strike: state.strike = on; break;
      case Word::UnderlineNone: state.underline = false; break;
      case Word::Plain:
        state.bold = state.italic = state.underline = state.strike = false;
        state.font = -1;
        break;
      case Word::Unicode:
        if (read.has_parameter) emit_unit(static_cast<char16_t>(((read.parameter % 65536) + 65536) % 65536));
        skip_fallback(state.uc);
        break;
      case Word::UnicodeSkip: state.uc = read.has_parameter ? read.parameter : 1; break;
      case Word::LeftIndent: indented_ = read.has_parameter && read.parameter > 0; break;
      case Word::Center: alignment_ = QLatin1StringView("center"); break;
      case Word::Right: alignment_ = QLatin1StringView("right"); break;
      case Word::Justify: alignment_ = kJustify; break;
      case Word::Left: alignment_ = {}; break;
      case Word::CodePage:
        if (read.has_parameter) decoder_ = make_decoder(read.parameter);
        break;
      case Word::OutlineLevel:
        outline_ = read.has_parameter && read.parameter >= 0 && read.parameter <= 5 ? read.parameter + 1 : 0;
        break;
      case Word::Font:
        state.font = read.has_parameter ? read.parameter : -1;
        break;
      case Word::DefaultFont:
        if (read.has_parameter) default_font_ = read.parameter;
        break;
      case Word::Symbol: {
        const char16_t symbol = symbol_of(read.name);
        emit_text(QStringView(&symbol, 1));
        break;
      }
      case Word::Cell:
        append_markup(kTabEntity);
        break;
      case Word::Row:
        // Cells end with a tab each; the row's last one has none after it.
        if (paragraph_.endsWith(kTabEntity)) paragraph_.chop(kTabEntity.size());
        in_row_ = true;
        end_paragraph();
        break;
      default: break;
    }
  }

  // A word of the font table: {\fN ... \fcharsetN or \cpgN ... Name;}.
  void font_table_entry(const ControlWord& read) {
    if (!read.has_parameter) return;
    if (read.word == Word::Font) {
      table_font_ = read.parameter;
    } else if (read.word == Word::FontCharset && table_font_ >= 0) {
      const int code_page = code_page_of_charset(read.parameter);
      if (code_page != 0) font_code_pages_[table_font_] = code_page;
    } else if (read.word == Word::FontCodePage && table_font_ >= 0 && read.parameter > 0) {
      font_code_pages_[table_font_] = read.parameter;
    }
  }

  // The decoder of the \' bytes in the current font: its character set's
  // code page, else the document's (\ansicpg).
  QStringDecoder& decoder_for_font() {
    const int font = states_.back().font >= 0 ? states_.back().font : default_font_;
    const auto code_page = font_code_pages_.find(font);
    if (code_page == font_code_pages_.end()) return decoder_;
    auto decoder = font_decoders_.find(code_page->second);
    if (decoder == font_decoders_.end())
      decoder = font_decoders_.emplace(code_page->second, make_decoder(code_page->second)).first;
    return decoder->second;
  }

  // \binN: N raw bytes (as many as are left) that are never RTF; inside a
  // picture they are its data.
  void skip_binary(std::uint64_t count) {
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - p_));
    if (in_pict_) pict_hex_.append(QByteArray::fromRawData(data_ + p_, static_cast<qsizetype>(length)).toHex());
    p_ += length;
  }

  // The fallback after a \u character: up to `count` plain bytes or \'xx
  // escapes, stopping before any other backslash or a brace.
  void skip_fallback(int count) {
    for (; count > 0 && p_ < size_; --count) {
      const char c = data_[p_];
      if (c == '{' || c == '}') return;
      if (c == '\\') {
        if (p_ + 1 < size_ && data_[p_ + 1] == '\'' && p_ + 4 <= size_) {
          p_ += 4;
          continue;
        }
        return;
      }
      ++p_;
    }
  }

  // A \u code unit. A high surrogate waits for the \u that follows: with a
  // low one they are one character; a surrogate without its other half is
  // U+FFFD.
  void emit_unit(char16_t unit) {
    if (QChar::isHighSurrogate(unit)) {
      flush_pending_high();
      pending_high_ = unit;
      return;
    }
    if (QChar::isLowSurrogate(unit)) {
      if (pending_high_ == 0) {
        append_text(QStringView(&kReplacement, 1));
        return;
      }
      const char16_t pair[2] = {pending_high_, unit};
      pending_high_ = 0;
      append_text(QStringView(pair, 2));
      return;
    }
    emit_text(QStringView(&unit, 1));
  }

  void flush_pending_high() {
    if (pending_high_ == 0) return;
    pending_high_ = 0;
    append_text(QStringView(&kReplacement, 1));
  }

  void emit_text(QStringView text) {
    flush_pending_high();
    append_text(text);
  }

  // Text in the current character formatting; a field instruction takes it
  // as it is.
  void append_text(QStringView text) {
    if (in_fldinst_) {
      fldinst_text_.append(text);
      return;
    }
    if (text.isEmpty()) return;
    const CharState& state = states_.back();
    if (state.bold) paragraph_ += QLatin1StringView("<b>");
    if (state.italic) paragraph_ += QLatin1StringView("<i>");
    if (state.underline) paragraph_ += QLatin1StringView("<u>");
    if (state.strike) paragraph_ += QLatin1StringView("<s>");
    append_escaped(paragraph_, text);
    if (state.strike) paragraph_ += QLatin1StringView("</s>");
    if (state.underline) paragraph_ += QLatin1StringView("</u>");
    if (state.italic) paragraph_ += QLatin1StringView("</i>");
    if (state.bold) paragraph_ += QLatin1StringView("</b>");
  }

  // Markup (or a character) that goes into the paragraph without formatting.
  template <typename Text>
  void append_markup(const Text& markup) {
    flush_pending_high();
    paragraph_ += markup;
  }

  void close_list() {
    if (list_kind_ == 1) out_ += QLatin1StringView("</ul>");
    if (list_kind_ == 2) out_ += QLatin1StringView("</ol>");
    list_kind_ = 0;
  }

  // How many characters at the start of the paragraph make it a list item
  // (the marker, a tab and the blanks after it), and which kind: 1 bulleted,
  // 2 numbered, 0 none. A number counts only with a tab after it, so
  // "1.5 million" stays a paragraph.
  std::pair<int, qsizetype> list_marker() const {
    const QString& t = paragraph_;
    int kind = 0;
    qsizetype cut = 0;
    if (!t.isEmpty() && t[0] == QChar(kBullet)) {
      kind = 1;
      cut = 1;
    } else {
      qsizetype digits = 0;
      while (digits < t.size() && t[digits].isDigit()) ++digits;
      if (digits > 0 && digits < t.size() && (t[digits] == u'.' || t[digits] == u')') &&
          QStringView(t).mid(digits + 1).startsWith(kTabEntity)) {
        kind = 2;
        cut = digits + 1;
      }
    }
    if (kind == 0) return {0, 0};
    if (QStringView(t).mid(cut).startsWith(kTabEntity)) cut += kTabEntity.size();
    while (cut < t.size() && (t[cut] == u' ' || t[cut] == QChar(kNoBreakSpace))) ++cut;
    return {kind, cut};
  }

  // Qt's style sheets know no "text-align:justify", so a justified block
  // says it in the attribute Qt reads as well.
  void append_justify_attribute() {
    if (alignment_ == kJustify) out_ += QLatin1StringView(" align=\"justify\"");
  }

  void end_paragraph() {
    flush_pending_high();
    const bool row = std::exchange(in_row_, false);
    shape_picture_seen_ = false;
    // Qt drops an empty block of HTML unless it is marked as one, and the
    // writer writes every empty block of a document as a \par of its own.
    const bool empty = paragraph_.isEmpty();
    if (outline_ >= 1 && outline_ <= 6) {
      close_list();
      const QString level = QString::number(outline_);
      out_ += QLatin1StringView("<h");
      out_ += level;
      append_justify_attribute();
      if (!alignment_.isEmpty() || empty) {
        out_ += QLatin1StringView(" style=\"");
        if (empty) out_ += kEmptyBlockStyle;
        if (!alignment_.isEmpty()) {
          out_ += QLatin1StringView("text-align:");
          out_ += alignment_;
        }
        out_ += u'"';
      }
      out_ += u'>';
      out_ += paragraph_;
      out_ += QLatin1StringView("</h");
      out_ += level;
      out_ += u'>';
      paragraph_.clear();
      alignment_ = {};
      outline_ = 0;
      return;
    }
    const auto [kind, cut] = row ? std::pair<int, qsizetype>{0, 0} : list_marker();
    if (kind != 0) {
      if (list_kind_ != kind) {
        close_list();
        out_ += kind == 1 ? QLatin1StringView("<ul>") : QLatin1StringView("<ol>");
        list_kind_ = kind;
      }
      const QStringView item = QStringView(paragraph_).mid(cut);
      out_ +=
          item.isEmpty() ? QLatin1StringView("<li style=\"-qt-paragraph-type:empty;\">") : QLatin1StringView("<li>");
      out_ += item;
      out_ += QLatin1StringView("</li>");
    } else {
      close_list();
      // An empty blockquote gives Qt two blocks or none: an empty quote is a
      // paragraph with the quote's margin.
      const bool quote = indented_ && !empty;
      if (quote) out_ += QLatin1StringView("<blockquote>");
      out_ += QLatin1StringView("<p");
      append_justify_attribute();
      out_ += QLatin1StringView(" style=\"");
      if (empty) out_ += kEmptyBlockStyle;
      if (empty && indented_) out_ += QLatin1StringView("margin-left:40px;");
      out_ += QLatin1StringView("white-space:pre-wrap;");
      if (!alignment_.isEmpty()) {
        out_ += QLatin1StringView("text-align:");
        out_ += alignment_;
        out_ += u';';
      }
      out_ += QLatin1StringView("\">");
      out_ += paragraph_;
      out_ += QLatin1StringView("</p>");
      if (quote) out_ += QLatin1StringView("</blockquote>");
    }
    paragraph_.clear();
    alignment_ = {};
    outline_ = 0;
    indented_ = false;
  }

  const char* data_;
  std::size_t size_;
  std::size_t p_ = 0;
  std::vector<RtfImage>* images_;

  std::vector<CharState> states_;
  int group_depth_ = 0;
  int skip_depth_ = -1;  // while >= 0, text and formatting wait until the group at this depth closes
  QStringDecoder decoder_ = make_decoder(1252);
  char16_t pending_high_ = 0;  // a high surrogate waiting for its low half

  int font_table_depth_ = -1;                              // the font table's group while in it
  int table_font_ = -1;                                    // the font the table describes at this point
  int default_font_ = 0;                                   // \deff
  std::unordered_map<int, int> font_code_pages_;           // font number -> code page of its character set
  std::unordered_map<int, QStringDecoder> font_decoders_;  // by code page, each keeping its own state

  QString out_;
  QString paragraph_;
  QLatin1StringView alignment_;  // "", "center", "right", "justify"
  int outline_ = 0;              // 1..6: a heading of that level
  bool indented_ = false;        // a positive left indent: a quote
  int list_kind_ = 0;            // the list open in out_: 1 bulleted, 2 numbered

  bool in_row_ = false;  // the paragraph that ends is a table row: its cells are no list marker

  bool shape_picture_seen_ = false;  // a \shppict whose \nonshppict rendering may follow
  int fallback_depth_ = -1;          // the \nonshppict group being skipped, pictures and all

  bool in_pict_ = false;
  int pict_depth_ = -1;
  QByteArray pict_hex_;
  QString pict_mime_;
  int picture_count_ = 0;

  bool in_fldinst_ = false;
  int fldinst_depth_ = -1;
  QString fldinst_text_;
  QString link_url_;
  int link_depth_ = -1;
};

}  // namespace

bool looks_like_rtf(const char* bytes, std::size_t length) {
  if (!bytes) return false;
  std::size_t start = 0;
  while (start < length && is_ascii_space(bytes[start])) ++start;
  return length - start >= 5 && std::string_view(bytes + start, 5) == "{\\rtf";
}

QString rtf_to_html(const QByteArray& rtf, std::vector<RtfImage>* images) { return Scanner(rtf, images).run(); }

QStringDecoder make_decoder(int codepage) {
  QStringDecoder decoder(("windows-" + QByteArray::number(codepage)).constData());
  if (decoder.isValid()) return decoder;
  return QStringDecoder("windows-1252");
}

QString html_escape(const QString& text) {
  QString escaped;
  escaped.reserve(text.size());
  append_escaped(escaped, text);
  return escaped;
}

}  // namespace richtext
