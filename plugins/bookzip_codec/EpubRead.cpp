#include "EpubRead.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include "BookPaths.h"
#include "Zip.h"

namespace richtext {
namespace {

struct ManifestItem {
  QString href;
  QString media_type;
};

// What the reader takes from the package document.
struct Package {
  std::vector<ManifestItem> items;  // manifest order; a repeated id keeps the first place
  QHash<QString, std::size_t> by_id;
  std::vector<QString> spine;       // idrefs in order
};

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

// Every "item" and "itemref" up to the end or the first XML error.
Package parse_package(const QByteArray& opf) {
  Package package;
  QXmlStreamReader xml(opf);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes attributes = xml.attributes();
    if (xml.name() == u"itemref") {
      package.spine.push_back(attributes.value(QLatin1String("idref")).toString());
    } else if (xml.name() == u"item") {
      ManifestItem item{attributes.value(QLatin1String("href")).toString(), attributes.value(QLatin1String("media-type")).toString()};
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

QByteArray metadata_of(const QByteArray& opf) {
  static const QByteArray open = QByteArrayLiteral("<metadata");
  static const QByteArray close = QByteArrayLiteral("</metadata>");
  const qsizetype start = opf.indexOf(open);
  if (start < 0) return {};
  const qsizetype end = opf.indexOf(close, start);
  if (end < 0) return {};
  return opf.mid(start, end + close.size() - start);
}

// The HTML between the body tags; the whole text when there is no body
// start tag or it never closes with '>'.
QString body_of(const QString& html) {
  const qsizetype open = find_body_open(html);
  if (open < 0) return html;
  const qsizetype gt = html.indexOf(u'>', open);
  if (gt < 0) return html;
  const qsizetype close = html.lastIndexOf(QLatin1String("</body>"));
  if (close < gt) return html.mid(gt + 1);
  return html.mid(gt + 1, close - gt - 1);
}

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

  QString link(const QString& chapter, const QString& body) const {
    if (entries_.isEmpty()) return body;
    static const QRegularExpression source(QStringLiteral(R"re((?<![\w-])src\s*=\s*(?:"([^"]*)"|'([^']*)'))re"));
    QString linked;
    qsizetype copied = 0;
    for (auto it = source.globalMatch(body); it.hasNext();) {
      const QRegularExpressionMatch match = it.next();
      const int group = match.capturedStart(1) >= 0 ? 1 : 2;
      const QString entry = entry_for(chapter, match.captured(group));
      if (entry.isEmpty()) continue;
      linked += QStringView(body).mid(copied, match.capturedStart(group) - copied);
      linked += QLatin1String(kImageScheme) + u':' + entry;
      copied = match.capturedEnd(group);
    }
    if (copied == 0) return body;
    linked += QStringView(body).mid(copied);
    return linked;
  }

 private:
  // The listed picture a source names, or empty: resolved against the
  // chapter's folder, else a bare file name matched to a picture anywhere.
  QString entry_for(const QString& chapter, const QString& value) const {
    if (value.isEmpty() || has_url_scheme(value)) return {};
    const QString resolved =
        resolve_reference(chapter, value, [this](const QString& name) { return entries_.contains(name); });
    if (!resolved.isEmpty()) return resolved;
    if (value.contains(u'/')) return {};
    if (const auto it = by_file_name_.constFind(value); it != by_file_name_.cend()) return *it;
    return by_file_name_.value(QUrl::fromPercentEncoding(value.toUtf8()));
  }

  QSet<QString> entries_;
  QHash<QString, QString> by_file_name_;
};

}  // namespace

qsizetype find_body_open(const QString& html) {
  static const QLatin1String tag("<body");
  for (qsizetype hit = html.indexOf(tag); hit >= 0; hit = html.indexOf(tag, hit + 1)) {
    const qsizetype after = hit + tag.size();
    if (after >= html.size()) return -1;
    const QChar next = html.at(after);
    if (next == u'/' || next == u'>' || next.isSpace()) return hit;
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
  const Package package = parse_package(opf);
  const auto in_archive = [&zip](const QString& name) { return zip.find(name) != nullptr; };

  // What is to be inflated, each file once, judged by declared sizes first.
  std::vector<const ZipFile*> chapter_files;
  QSet<QString> taken;
  for (const QString& idref : package.spine) {
    const auto item = idref.isEmpty() ? package.by_id.cend() : package.by_id.constFind(idref);
    if (item == package.by_id.cend()) continue;
    const QString name = resolve_reference(opf_path, package.items[*item].href, in_archive);
    if (name.isEmpty() || taken.contains(name)) continue;
    taken.insert(name);
    chapter_files.push_back(zip.find(name));
  }
  std::vector<const ZipFile*> picture_files;
  std::vector<QString> picture_mimes;
  QSet<QString> pictures_seen;
  for (const ManifestItem& item : package.items) {
    if (!item.media_type.startsWith(QLatin1String("image/"))) continue;
    const QString name = resolve_reference(opf_path, item.href, in_archive);
    if (name.isEmpty() || pictures_seen.contains(name)) continue;
    pictures_seen.insert(name);
    picture_files.push_back(zip.find(name));
    picture_mimes.push_back(item.media_type);
  }
  std::vector<const ZipFile*> planned = chapter_files;
  planned.insert(planned.end(), picture_files.begin(), picture_files.end());
  if (!zip.fits(planned)) return {};

  EpubParsed book;
  for (std::size_t i = 0; i < picture_files.size(); ++i) {
    ZipRead read = zip.read(*picture_files[i]);
    if (read.status == ZipReadStatus::OverCap) return {};
    if (read.status == ZipReadStatus::Ok)
      book.images.push_back({picture_files[i]->name, std::move(read.data), picture_mimes[i]});
  }
  const PictureLinker linker(book.images);
  for (const ZipFile* file : chapter_files) {
    ZipRead read = zip.read(*file);
    if (read.status == ZipReadStatus::OverCap) return {};
    if (read.status != ZipReadStatus::Ok) continue;
    book.chapter_paths.push_back(file->name);
    book.chapter_bodies.push_back(linker.link(file->name, body_of(QString::fromUtf8(read.data))));
  }
  if (book.chapter_paths.empty()) return {};

  book.opf_path = opf_path.toUtf8();
  book.metadata = metadata_of(opf);
  book.source_file = epub;
  return book;
}

}  // namespace richtext
