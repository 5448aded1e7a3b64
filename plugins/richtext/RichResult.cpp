/*
 * Copies a reader's pictures into the C result record and releases such records and writers'
 * buffers. Both sides rely on each pointer being null or owning its own malloc'd block.
 */
#include "plugins/richtext/RichResult.h"

#include <cstdint>

namespace richtext {

void copy_images_out(const std::vector<Fb2Image>& images, EditorRichResult& out) {
  if (images.empty()) return;
  out.images = static_cast<EditorRichImage*>(std::calloc(images.size(), sizeof(EditorRichImage)));
  if (!out.images) throw std::bad_alloc();
  // Set before the copies are made: if the third of five pictures throws, free_rich_result still
  // visits all five records, and calloc left the unfilled pointers null, which free ignores.
  out.image_count = images.size();
  for (std::size_t i = 0; i < images.size(); ++i) {
    const Fb2Image& image = images[i];
    EditorRichImage& record = out.images[i];
    record.name = copy_out<char>(image.id.toUtf8(), true);
    record.mime = copy_out<char>(image.mime.toUtf8(), true);
    // A picture without bytes still gets a one-byte block, so its size of 0 marks it empty, not a
    // null pointer.
    record.data = copy_out<std::uint8_t>(image.data, false);
    record.size = static_cast<std::size_t>(image.data.size());
  }
}

void free_rich_result(EditorRichResult* result) {
  if (!result) return;
  std::free(result->text);
  if (result->images) {
    for (std::size_t i = 0; i < result->image_count; ++i) {
      std::free(const_cast<char*>(result->images[i].name));
      std::free(const_cast<char*>(result->images[i].mime));
      std::free(const_cast<std::uint8_t*>(result->images[i].data));
    }
    std::free(result->images);
  }
  if (result->chapters) {
    for (std::size_t i = 0; i < result->chapter_count; ++i)
      std::free(const_cast<char*>(result->chapters[i].chapter_id));
    std::free(result->chapters);
  }
  std::free(result->metadata);
  std::free(result->source_bytes);
  std::free(result->opf_path);
  // Null pointers and zero counts leave a second release of this record nothing to free.
  std::memset(result, 0, sizeof *result);
}

void free_rich_bytes(EditorBuffer* buffer) {
  if (!buffer) return;
  std::free(buffer->data);
  buffer->data = nullptr;
  buffer->size = 0;
  buffer->capacity = 0;
}

}  // namespace richtext
