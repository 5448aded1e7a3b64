// The bookzip_codec plug-in's record and its rich-document entries. Reading:
// an EPUB book becomes one HTML text with a chapter per spine document, the
// pictures the manifest lists, and the blobs the writer rebuilds the file
// from (the package's metadata element, its entry name and the whole file).
// Writing: the host's record becomes a document again, and that a book.
#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "EpubRead.h"
#include "EpubWrite.h"
#include "Zip.h"
#include "editor/PluginAPI.h"
#include "plugins/richtext/RichResult.h"

namespace {

constexpr const char* kExtensions[] = {"epub", nullptr};

using richtext::copy_out;

// A blob of the result: a copy without terminator, or null and 0 when empty.
template <typename T>
void copy_blob(const QByteArray& bytes, T*& data, std::size_t& size) {
  if (bytes.isEmpty()) return;
  data = copy_out<T>(bytes, false);
  size = static_cast<std::size_t>(bytes.size());
}

constexpr auto* epub_free_result = &richtext::free_rich_result;

// Fills `out` from the book, letting go of each chapter's HTML once it is
// copied. Throws std::bad_alloc; whatever was filled is then released by
// epub_free_result. The reader keeps the whole text within
// kZipMaxTotalBytes, so every chapter offset fits in 32 bits.
void fill_result(richtext::EpubParsed& book, EditorRichResult& out) {
  static_assert(richtext::kZipMaxTotalBytes <= std::numeric_limits<std::uint32_t>::max());
  out.free = epub_free_result;
  out.kind = EDITOR_RICH_TEXT_HTML;
  out.format = richtext::kImageScheme;

  std::size_t text_len = 0;
  for (const QByteArray& body : book.chapter_bodies) text_len += static_cast<std::size_t>(body.size());
  out.chapters = static_cast<EditorRichChapter*>(std::calloc(book.chapter_bodies.size(), sizeof(EditorRichChapter)));
  if (!out.chapters) throw std::bad_alloc();
  out.chapter_count = book.chapter_bodies.size();
  // At least one byte, so an empty text is still a buffer.
  out.text = static_cast<char*>(std::malloc(text_len > 0 ? text_len : 1));
  if (!out.text) throw std::bad_alloc();
  out.text_len = text_len;
  std::size_t offset = 0;
  for (std::size_t i = 0; i < book.chapter_bodies.size(); ++i) {
    QByteArray& body = book.chapter_bodies[i];
    out.chapters[i].offset_in_text = static_cast<std::uint32_t>(offset);
    out.chapters[i].chapter_id = copy_out<char>(book.chapter_paths[i].toUtf8(), true);
    std::memcpy(out.text + offset, body.constData(), static_cast<std::size_t>(body.size()));
    offset += static_cast<std::size_t>(body.size());
    body = QByteArray();
  }

  richtext::copy_images_out(book.images, out);
  copy_blob(book.metadata, out.metadata, out.metadata_len);
  copy_blob(book.source_file, out.source_bytes, out.source_bytes_len);
  copy_blob(book.opf_path, out.opf_path, out.opf_path_len);
}

int epub_rich_read(const std::uint8_t* bytes, std::size_t length, EditorRichResult* out) {
  return richtext::guarded_rich_read(bytes, length, out, [](const QByteArray& input, EditorRichResult& result) {
    richtext::EpubParsed book = richtext::epub_to_html(input);
    if (book.chapter_paths.empty()) return EDITOR_ERR_INVALID;
    fill_result(book, result);
    return EDITOR_OK;
  });
}

int epub_rich_write(const EditorRichDocument* doc, EditorBuffer* out) {
  return richtext::guarded_rich_write(doc, out, [](const QTextDocument& document) -> std::optional<QByteArray> {
    QByteArray book = richtext::qdoc_to_epub(document);
    if (book.isEmpty()) return std::nullopt;
    return book;
  });
}

// Every field not set here stays null: no lifecycle entries, no plain-text
// read or write.
constexpr EditorPluginInfo make_info() {
  EditorPluginInfo info{};
  info.api_version = EDITOR_PLUGIN_API_VERSION;
  info.id = "com.editor.format.epub";
  info.name = "EPUB";
  info.version = "1.0.0";
  info.description = "EPUB reader/writer";
  info.capabilities = EDITOR_CAP_RICH_READER | EDITOR_CAP_RICH_WRITER;
  info.rich_extensions = kExtensions;
  info.rich_read = epub_rich_read;
  info.rich_features = 0;  // every optional editing feature
  info.rich_write = epub_rich_write;
  info.rich_paragraph_styles = EDITOR_RICH_STYLE_QUOTE | EDITOR_RICH_STYLE_CODE;
  info.rich_image_scheme = richtext::kImageScheme;
  return info;
}

constexpr EditorPluginInfo kInfo = make_info();

}  // namespace

EDITOR_PLUGIN_EXPORT const EditorPluginInfo* editor_plugin_register(void) { return &kInfo; }
