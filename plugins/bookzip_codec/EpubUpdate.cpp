// Writing back the book a document was read from: its archive entry by
// entry, with the chapter files' bodies rewritten from the document, the
// package document's metadata element replaced by the stored one and the
// pictures added in the editor listed in its manifest. Every other entry
// keeps its content; one that cannot be read is copied as it is stored.
#include <QHash>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <vector>

#include "BookPaths.h"
#include "EpubRead.h"
#include "EpubWrite.h"
#include "Zip.h"
#include "plugins/richtext/RichText.h"

namespace richtext {
namespace {

struct ChapterStart {
  int block = 0;
  QString id;  // the chapter file's entry name
};

std::vector<ChapterStart> chapter_starts(const QTextDocument& doc) {
  std::vector<ChapterStart> starts;
  for (QTextBlock block = doc.firstBlock(); block.isValid(); block = block.next()) {
    const QVariant id = block.blockFormat().property(kBlockChapterId);
    if (id.isValid()) starts.push_back({block.blockNumber(), id.toString()});
  }
  return starts;
}

// What the manifest of `package` names, its hrefs resolved from `opf_path`
// as the reader resolves them.
ListedNames listed_names(const QString& opf_path, const EpubPackage& package) {
  ListedNames listed;
  for (auto it = package.by_id.cbegin(); it != package.by_id.cend(); ++it) listed.ids.insert(it.key());
  for (const EpubPackage::Item& item : package.items) {
    if (item.href.contains(u'#') || has_url_scheme(item.href)) continue;
    listed.entries.insert(resolve_path(opf_path, item.href));
    listed.entries.insert(resolve_path(opf_path, QUrl::fromPercentEncoding(item.href.toUtf8())));
  }
  return listed;
}

}  // namespace

QByteArray update_book(const QTextDocument& doc, const QByteArray& original) {
  ZipReader source(original);
  std::vector<ZipEntry> entries = zip_take_apart(source);
  if (entries.empty()) return {};

  std::vector<ChapterStart> starts = chapter_starts(doc);
  if (starts.empty()) return {};
  starts.front().block = 0;
  // A chapter file's new body; chapters of one file are joined in order.
  QHash<QString, QString> bodies;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const QTextBlock first = doc.findBlockByNumber(starts[i].block);
    const QTextBlock last = i + 1 < starts.size() ? doc.findBlockByNumber(starts[i + 1].block - 1) : doc.lastBlock();
    if (!first.isValid() || !last.isValid()) continue;
    bodies[starts[i].id] += chapter_body(first, last, starts[i].id);
  }
  if (bodies.isEmpty()) return {};

  const QString opf_path = QString::fromUtf8(doc.property(kPropEpubOpfPath).toByteArray());
  const auto opf =
      opf_path.isEmpty() ? entries.end() : std::find_if(entries.begin(), entries.end(), [&](const ZipEntry& entry) {
        return entry.name == opf_path && !entry.stored_copy;
      });
  EpubPackage package;
  if (opf != entries.end()) {
    package = parse_package(opf->data);
    // A chapter the book was read with whose marker has left the document
    // had its text merged into the chapter before it, or deleted: its old
    // body would show that text twice, or bring it back.
    for (const QString& chapter : chapter_entries(source, opf_path, package)) {
      if (!bodies.contains(chapter)) bodies.insert(chapter, QString());
    }
  }

  for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
    if (entry->stored_copy) continue;
    if (entry == opf) {
      const QByteArray metadata = doc.property(kPropMetadata).toByteArray();
      const ByteSpan span = metadata.isEmpty() ? ByteSpan() : metadata_span(entry->data);
      if (span.start >= 0) entry->data.replace(span.start, span.length, metadata);
      continue;
    }
    const auto body = bodies.constFind(entry->name);
    if (body == bodies.cend()) continue;
    const ByteSpan span = body_span(entry->data);
    if (span.start >= 0 && span.length >= 0) entry->data.replace(span.start, span.length, body->toUtf8());
  }

  const QVariantHash added = doc.property(kPropEpubNewImages).toHash();
  if (!added.isEmpty()) {
    const QString lines = new_image_manifest_items(opf_path, added, doc.property(kPropEpubNewMime).toHash(),
                                                   listed_names(opf_path, package));
    if (opf != entries.end() && !lines.isEmpty()) {
      const qsizetype manifest_end = opf->data.indexOf("</manifest>");
      if (manifest_end >= 0) opf->data.insert(manifest_end, lines.toUtf8());
    }
    QSet<QString> names;
    for (const ZipEntry& entry : entries) names.insert(entry.name);
    QStringList keys = added.keys();
    std::sort(keys.begin(), keys.end());
    for (const QString& key : keys) {
      if (!names.contains(key)) entries.push_back({key, added.value(key).toByteArray(), {}});
    }
  }
  return zip_write(entries, &source);
}

}  // namespace richtext
