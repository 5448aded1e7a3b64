/*
 * Copies a document's HTML, properties, images and chapter marks into owned buffers, then fills a
 * plain C record with pointers into them. The work runs in that order: the buffers first, then the
 * image and chapter arrays that point into the buffers, then the record that points to both. A
 * buffer changed after its pointer was taken would leave the record dangling.
 */
#include "app/plugins/RichDocumentSerializer.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QVariant>

#include <cstring>

#include "plugins/richtext/RichText.h"

namespace kiv_app {
namespace {

// Images of one bytes map with their MIME types from the matching map, in
// the bytes map's own order.
void collect_images(const QTextDocument& document, const char* bytes_key, const char* mime_key,
                    std::vector<RichDocumentSerializer::OwnedImage>& images) {
  const QVariantHash bytes = document.property(bytes_key).toHash();
  // The two maps are joined by image name. A name without an entry here gets an empty MIME type,
  // and an unset property reads as an empty map, which adds no images.
  const QVariantHash mimes = document.property(mime_key).toHash();
  for (auto it = bytes.cbegin(); it != bytes.cend(); ++it) {
    images.push_back({it.key().toStdString(), mimes.value(it.key()).toString().toStdString(),
                      it.value().toByteArray()});
  }
}

}  // namespace

RichDocumentSerializer::RichDocumentSerializer(const QTextDocument& source, std::string format)
    : html_(source.toHtml().toUtf8()),
      title_(source.metaInformation(QTextDocument::DocumentTitle).toUtf8()),
      metadata_(source.property(richtext::kPropMetadata).toByteArray()),
      source_bytes_(source.property(richtext::kPropEpubOriginal).toByteArray()),
      opf_path_(source.property(richtext::kPropEpubOpfPath).toByteArray()),
      format_(std::move(format)),
      image_scheme_(source.property(richtext::kPropImageScheme).toString().toUtf8()) {
  collect_images(source, richtext::kPropFb2BinData, richtext::kPropFb2BinMime, images_);
  collect_images(source, richtext::kPropEpubNewImages, richtext::kPropEpubNewMime, images_);

  // Runs parallel to chapter_ids_: if blocks 0 and 7 carry the property, this holds {0, 7} and
  // entry i of both belongs to one chapter. The test is for the property's presence, so a block
  // with an empty identifier still counts as a chapter.
  std::vector<std::uint32_t> chapter_blocks;
  for (QTextBlock block = source.firstBlock(); block.isValid(); block = block.next()) {
    const QTextBlockFormat format = block.blockFormat();
    if (!format.hasProperty(richtext::kBlockChapterId)) continue;
    chapter_ids_.push_back(format.property(richtext::kBlockChapterId).toString().toStdString());
    chapter_blocks.push_back(static_cast<std::uint32_t>(block.blockNumber()));
  }

  // The pointer arrays are built once every buffer they point into is final.
  image_records_.reserve(images_.size());
  for (const OwnedImage& image : images_) {
    // QByteArray's data is never null, not even for an empty array.
    image_records_.push_back({image.name.c_str(), image.mime.c_str(),
                              reinterpret_cast<const std::uint8_t*>(image.bytes.constData()),
                              static_cast<std::size_t>(image.bytes.size())});
  }
  chapter_records_.resize(chapter_ids_.size());
  for (std::size_t i = 0; i < chapter_ids_.size(); ++i) {
    // Plug-ins may compare or hash whole records: the padding is zero too.
    std::memset(&chapter_records_[i], 0, sizeof chapter_records_[i]);
    chapter_records_[i].block_number = chapter_blocks[i];
    // Points into the string held by chapter_ids_, so that vector must not grow or change from
    // here on. A short string may keep its characters inside the string object, where even a
    // reallocation of the vector would move them.
    chapter_records_[i].chapter_id = chapter_ids_[i].c_str();
  }

  std::memset(&document, 0, sizeof document);
  document.html = html_.constData();
  document.html_len = static_cast<std::size_t>(html_.size());
  document.title = title_.constData();
  // An empty array's constData() still points to a NUL byte, so absence has to be turned into null
  // explicitly here. The title, package path and image scheme skip that test and stay valid empty
  // strings.
  document.metadata = metadata_.isEmpty() ? nullptr : metadata_.constData();
  document.metadata_len = static_cast<std::size_t>(metadata_.size());
  document.source_bytes =
      source_bytes_.isEmpty() ? nullptr : reinterpret_cast<const std::uint8_t*>(source_bytes_.constData());
  document.source_bytes_len = static_cast<std::size_t>(source_bytes_.size());
  document.opf_path = opf_path_.constData();
  document.image_scheme = image_scheme_.constData();
  document.images = image_records_.empty() ? nullptr : image_records_.data();
  document.image_count = image_records_.size();
  document.chapters = chapter_records_.empty() ? nullptr : chapter_records_.data();
  document.chapter_count = chapter_records_.size();
  document.format = format_.c_str();
}

}  // namespace kiv_app
