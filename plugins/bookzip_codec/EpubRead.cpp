#include "EpubRead.h"

#include <string.h>

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <utility>

#include "BookPaths.h"
#include "Zip.h"

namespace richtext {
namespace {

// The first non-empty "full-path" of a "rootfile" element; reading stops at
// the first XML error.
QString rootfile_path(const QByteArray& container) {
  QXmlStreamReader xml(container);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"rootfile") continue;
    const QString path = xml.attributes().value(QLatin1String("full-path")).toString();
    if (!path.isEmpty()) return path;
  }
  return {};
}

QByteArray metadata_of(const QByteArray& opf) {
  const ByteSpan span = metadata_span(opf);
  return span.start < 0 ? QByteArray() : opf.mid(span.start, span.length);
}

// The HTML between the body tags, cut out of `html` in place.
QByteArray body_of(QByteArray html) {
  const ByteSpan body = body_span(html);
  if (body.start < 0) return html;
  if (body.length >= 0) html.truncate(body.start + body.length);
  html.remove(0, body.start);
  return html;
}

// `body` with each empty span or anchor that carries an id and stands
// right before a block's start tag moved inside that block. Qt keeps an id
// only on a block or on text, and documentation tools mark their section
// labels so (<span id="label"></span><h2>...); a link to the label would
// find nothing once the book is saved.
QByteArray with_loose_anchors_in_blocks(QByteArray body) {
  if (!body.contains("></span>") && !body.contains("></a>")) return body;
  static const QRegularExpression kLooseAnchor(QStringLiteral(
      "(<(span|a)\\s[^<>]*\\bid\\s*=[^<>]*>\\s*</\\2\\s*>)(\\s*)(<(?:h[1-6]|p|pre|li|dt|dd)(?:\\s[^<>]*)?>)"));
  QString text = QString::fromUtf8(body);
  const QString moved = QString(text).replace(kLooseAnchor, QStringLiteral("\\3\\4\\1"));
  return moved == text ? body : moved.toUtf8();
}

// The first `needle` in `bytes` at or after `from`, or -1; glibc's memmem
// is several times faster than QByteArray::indexOf for a short needle.
qsizetype find(const QByteArray& bytes, const char* needle, qsizetype from) {
  const std::size_t length = ::strlen(needle);
  if (from >= bytes.size()) return -1;
  const void* hit = ::memmem(bytes.constData() + from, std::size_t(bytes.size() - from), needle, length);
  return hit ? static_cast<const char*>(hit) - bytes.constData() : -1;
}

bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool is_blank_byte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Image sources of a chapter pointed at the pictures' resources.
class PictureLinker {
 public:
  explicit PictureLinker(const std::vector<Fb2Image>& images) {
    for (const Fb2Image& image : images) {
      entries_.insert(image.id);
      // Of two pictures with one file name, the first listed answers a bare name.
      const QString file_name = image.id.mid(image.id.lastIndexOf(u'/') + 1);
      if (!by_file_name_.contains(file_name)) by_file_name_.insert(file_name, image.id);
    }
  }

  // `body` with the value of every src attribute that names a listed
  // picture replaced by "epub:" and its entry; nothing, and nothing built,
  // when the result would be longer than `limit` bytes.
  std::optional<QByteArray> link(const QString& chapter, QByteArray body, qsizetype limit) {
    if (entries_.isEmpty()) return body;
    QHash<QByteArray, QByteArray>& replacements = replacements_[folder_of(chapter)];
    struct Change {
      qsizetype start;
      qsizetype end;
      QByteArray value;
    };
    std::vector<Change> changes;
    qsizetype size = body.size();
    for (qsizetype at = find(body, "src", 0); at >= 0; at = find(body, "src", at)) {
      const qsizetype name_start = at;
      at += 3;
      if (name_start > 0 && is_name_byte(body[name_start - 1])) continue;
      while (at < body.size() && is_blank_byte(body[at])) ++at;
      if (at >= body.size() || body[at] != '=') continue;
      ++at;
      while (at < body.size() && is_blank_byte(body[at])) ++at;
      if (at >= body.size() || (body[at] != '"' && body[at] != '\'')) continue;
      const qsizetype value_start = at + 1;
      const qsizetype value_end = body.indexOf(body[at], value_start);
      if (value_end < 0) break;
      at = value_end + 1;

      const QByteArray value = body.mid(value_start, value_end - value_start);
      auto known = replacements.constFind(value);
      if (known == replacements.cend()) known = replacements.insert(value, replacement_for(chapter, value));
      if (known->isEmpty()) continue;
      size += known->size() - (value_end - value_start);
      if (size > limit) return std::nullopt;
      changes.push_back({value_start, value_end, *known});
    }
    if (changes.empty()) return body;
    QByteArray linked;
    linked.reserve(size);
    qsizetype copied = 0;
    for (const Change& change : changes) {
      linked.append(body.constData() + copied, change.start - copied).append(change.value);
      copied = change.end;
    }
    linked.append(body.constData() + copied, body.size() - copied);
    return linked;
  }

 private:
  // "epub:" and the entry of the listed picture a source names, or empty:
  // resolved against the chapter's folder, else a bare file name matched to
  // a picture anywhere.
  QByteArray replacement_for(const QString& chapter, const QByteArray& bytes) const {
    const QString value = QString::fromUtf8(bytes);
    if (value.isEmpty() || has_url_scheme(value)) return {};
    QString entry = resolve_reference(chapter, value, [this](const QString& name) { return entries_.contains(name); });
    if (entry.isEmpty() && !value.contains(u'/')) {
      entry = by_file_name_.value(value);
      if (entry.isEmpty()) entry = by_file_name_.value(QUrl::fromPercentEncoding(bytes));
    }
    if (entry.isEmpty()) return {};
    return QByteArray(kImageScheme) + ':' + entry.toUtf8();
  }

  QSet<QString> entries_;
  QHash<QString, QString> by_file_name_;
  // Chapter folder -> source value -> its replacement (empty: unchanged).
  QHash<QString, QHash<QByteArray, QByteArray>> replacements_;
};

// The files a book's reading inflates besides its container and package.
struct ReadPlan {
  std::vector<const ZipFile*> chapters;                      // spine order, each file once
  std::vector<std::pair<const ZipFile*, QString>> pictures;  // manifest order, with their media types

  std::vector<const ZipFile*> all_files() const {
    std::vector<const ZipFile*> files = chapters;
    for (const auto& picture : pictures) files.push_back(picture.first);
    return files;
  }
};

ReadPlan plan_reads(const ZipReader& zip, const QString& opf_path, const EpubPackage& package) {
  const auto in_archive = [&zip](const QString& name) { return zip.find(name) != nullptr; };
  ReadPlan plan;
  QSet<QString> taken;
  for (const QString& idref : package.spine) {
    const auto item = idref.isEmpty() ? package.by_id.cend() : package.by_id.constFind(idref);
    if (item == package.by_id.cend()) continue;
    const QString name = resolve_reference(opf_path, package.items[*item].href, in_archive);
    if (name.isEmpty() || taken.contains(name)) continue;
    taken.insert(name);
    plan.chapters.push_back(zip.find(name));
  }
  taken.clear();
  for (const EpubPackage::Item& item : package.items) {
    if (!item.media_type.startsWith(QLatin1String("image/"))) continue;
    const QString name = resolve_reference(opf_path, item.href, in_archive);
    if (name.isEmpty() || taken.contains(name)) continue;
    taken.insert(name);
    plan.pictures.push_back({zip.find(name), item.media_type});
  }
  return plan;
}

}  // namespace

EpubPackage parse_package(const QByteArray& opf) {
  EpubPackage package;
  QXmlStreamReader xml(opf);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes attributes = xml.attributes();
    if (xml.name() == u"itemref") {
      package.spine.push_back(attributes.value(QLatin1String("idref")).toString());
    } else if (xml.name() == u"item") {
      EpubPackage::Item item{attributes.value(QLatin1String("href")).toString(),
                             attributes.value(QLatin1String("media-type")).toString()};
      const QString id = attributes.value(QLatin1String("id")).toString();
      if (const auto it = package.by_id.constFind(id); it != package.by_id.cend()) {
        package.items[*it] = std::move(item);
      } else {
        package.by_id.insert(id, package.items.size());
        package.items.push_back(std::move(item));
      }
    }
  }
  return package;
}

std::vector<QString> chapter_entries(const ZipReader& zip, const QString& opf_path, const EpubPackage& package) {
  std::vector<QString> names;
  for (const ZipFile* file : plan_reads(zip, opf_path, package).chapters) names.push_back(file->name);
  return names;
}

ByteSpan metadata_span(const QByteArray& opf) {
  // Packaging tools that bind the package namespace to a prefix write the
  // element as <opf:metadata>; its end tag then carries the same prefix.
  static const QByteArray name = QByteArrayLiteral("metadata");
  const auto is_name_byte = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  for (qsizetype at = opf.indexOf(name); at >= 0; at = opf.indexOf(name, at + 1)) {
    const qsizetype after = at + name.size();
    if (after >= opf.size() || !(opf[after] == '>' || opf[after] == '/' || is_blank_byte(opf[after]))) continue;
    qsizetype open = at - 1;
    QByteArray prefix;
    if (open > 0 && opf[open] == ':') {
      qsizetype first = open;
      while (first > 0 && is_name_byte(opf[first - 1])) --first;
      if (first == open) continue;
      prefix = opf.mid(first, open - first) + ':';
      open = first - 1;
    }
    if (open < 0 || opf[open] != '<') continue;
    const QByteArray close = "</" + prefix + name + '>';
    const qsizetype end = opf.indexOf(close, after);
    if (end < 0) return {};
    return {open, end + close.size() - open};
  }
  return {};
}

ByteSpan body_span(const QByteArray& html) {
  const qsizetype open = find_body_open(html);
  if (open < 0) return {};
  const qsizetype gt = html.indexOf('>', open);
  if (gt < 0) return {};
  const qsizetype close = html.lastIndexOf("</body>");
  return {gt + 1, close > gt ? close - gt - 1 : -1};
}

qsizetype find_body_open(const QByteArray& html) {
  static const QByteArray tag = QByteArrayLiteral("<body");
  for (qsizetype hit = html.indexOf(tag); hit >= 0; hit = html.indexOf(tag, hit + 1)) {
    const qsizetype after = hit + tag.size();
    if (after >= html.size()) return -1;
    const char next = html[after];
    if (next == '/' || next == '>' || is_blank_byte(next)) return hit;
    // Other white space (U+0085, U+00A0, U+2000 ...) takes two or three bytes.
    if (static_cast<uchar>(next) >= 0x80) {
      const QString letter = QString::fromUtf8(html.constData() + after, std::min<qsizetype>(3, html.size() - after));
      if (!letter.isEmpty() && letter.front().isSpace()) return hit;
    }
  }
  return -1;
}

EpubParsed epub_to_html(const QByteArray& epub) {
  ZipReader zip(epub);
  const auto read_ok = [&zip](const ZipFile* file, QByteArray& data) {
    if (!file) return false;
    ZipRead read = zip.read(*file);
    data = std::move(read.data);
    return read.status == ZipReadStatus::Ok;
  };
  QByteArray container;
  if (!read_ok(zip.find(QStringLiteral("META-INF/container.xml")), container)) return {};
  const QString opf_path = rootfile_path(container);
  QByteArray opf;
  if (opf_path.isEmpty() || !read_ok(zip.find(opf_path), opf)) return {};
  const ReadPlan plan = plan_reads(zip, opf_path, parse_package(opf));
  if (!zip.fits(plan.all_files())) return {};

  EpubParsed book;
  for (const auto& [file, mime] : plan.pictures) {
    ZipRead read = zip.read(*file);
    if (read.status == ZipReadStatus::OverCap) return {};
    if (read.status == ZipReadStatus::Ok) book.images.push_back({file->name, std::move(read.data), mime});
  }
  PictureLinker linker(book.images);
  std::uint64_t text_size = 0;
  for (const ZipFile* file : plan.chapters) {
    ZipRead read = zip.read(*file);
    if (read.status == ZipReadStatus::OverCap) return {};
    if (read.status != ZipReadStatus::Ok) continue;
    std::optional<QByteArray> body = linker.link(
        file->name, with_loose_anchors_in_blocks(body_of(std::move(read.data))), qsizetype(kZipMaxEntryBytes));
    if (!body) return {};
    text_size += std::uint64_t(body->size());
    if (text_size > kZipMaxTotalBytes) return {};
    book.chapter_paths.push_back(file->name);
    book.chapter_bodies.push_back(std::move(*body));
  }
  if (book.chapter_paths.empty()) return {};

  book.opf_path = opf_path.toUtf8();
  book.metadata = metadata_of(opf);
  book.source_file = epub;
  return book;
}

}  // namespace richtext
