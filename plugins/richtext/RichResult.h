// The memory of a rich reader's result (EditorRichResult) and of a rich
// writer's buffer (EditorBuffer), the same in every rich plug-in: each block
// comes from malloc, and free_rich_result and free_rich_bytes, which a
// plug-in sets as the record's `free`, release whatever it holds.
//
//   out.free = richtext::free_rich_result;
//   out.text = richtext::copy_out<char>(html, false);   // throws std::bad_alloc
//   richtext::copy_images_out(book.images, out);
//
//   return richtext::guarded_rich_write(doc, out, [](const QTextDocument& document) { return to_book(document); });
#pragma once

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "editor/PluginAPI.h"
#include "plugins/richtext/Reconstruct.h"
#include "plugins/richtext/RichText.h"

namespace richtext {

// A malloc'd copy of `bytes`, at least one byte long, NUL-terminated when
// `terminate`. Throws std::bad_alloc when the memory is not there.
template <typename T>
T* copy_out(const QByteArray& bytes, bool terminate) {
  const auto size = static_cast<std::size_t>(bytes.size());
  void* copy = std::malloc(std::max<std::size_t>(size + (terminate ? 1 : 0), 1));
  if (!copy) throw std::bad_alloc();
  if (size > 0) std::memcpy(copy, bytes.constData(), size);
  if (terminate) static_cast<char*>(copy)[size] = '\0';
  return static_cast<T*>(copy);
}

// Sets out.images and out.image_count to copies of `images` in order: the
// id as the NUL-terminated name, the MIME type, the bytes. Nothing when
// `images` is empty. Throws std::bad_alloc; what was filled is then released
// by free_rich_result.
void copy_images_out(const std::vector<Fb2Image>& images, EditorRichResult& out);

// The frame of a rich_read entry: refuses a null `out` (-3), zeroes `*out`,
// refuses null bytes with a length and a length no QByteArray holds (-3),
// then returns `read(input, *out)` on the bytes wrapped in place, without a
// copy. `*out` is released and zeroed again unless `read` returns 0; when
// it throws, the status is -6 for std::bad_alloc and -5 for anything else.
//
//   return richtext::guarded_rich_read(bytes, length, out, [](const QByteArray& input, EditorRichResult& result) {
//     ...
//     return EDITOR_OK;
//   });
template <typename Read>
int guarded_rich_read(const std::uint8_t* bytes, std::size_t length, EditorRichResult* out, Read&& read);

// Releases the text, the images, the chapters, the metadata, the source
// bytes and the package path, then zeroes the whole record, `free`
// included. A null `result` is ignored.
void free_rich_result(EditorRichResult* result);

// Releases a writer's buffer: frees `data`, then sets `data` to null and
// `size` and `capacity` to 0; `free` stays. A null `buffer` is ignored.
void free_rich_bytes(EditorBuffer* buffer);

// The frame of a rich_write entry: refuses a null `doc` or `out` (-3),
// zeroes `*out`, rebuilds the record with reconstruct_document into a
// SelfContainedDocument (so pictures come from the record or from data:
// URLs, never from a file the HTML names) and returns -3 when
// `write(document)` gives no bytes. The document is the writer's own for
// the call: `write` may add to it, as a painter adds stand-in resources. Otherwise `*out` holds a malloc'd copy
// of them with free_rich_bytes as its `free`. When anything throws, the
// status is -6 for std::bad_alloc and -5 for anything else, `*out` zero.
template <typename Write>
int guarded_rich_write(const EditorRichDocument* doc, EditorBuffer* out, Write&& write);

template <typename Read>
int guarded_rich_read(const std::uint8_t* bytes, std::size_t length, EditorRichResult* out, Read&& read) {
  if (!out) return EDITOR_ERR_INVALID;
  std::memset(out, 0, sizeof *out);
  if ((!bytes && length > 0) || length > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max()))
    return EDITOR_ERR_INVALID;
  try {
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
    const int status = read(input, *out);
    if (status != EDITOR_OK) free_rich_result(out);
    return status;
  } catch (const std::bad_alloc&) {
    free_rich_result(out);
    return EDITOR_ERR_NO_MEMORY;
  } catch (...) {
    free_rich_result(out);
    return EDITOR_ERR_FAILED;
  }
}

template <typename Write>
int guarded_rich_write(const EditorRichDocument* doc, EditorBuffer* out, Write&& write) {
  if (!doc || !out) return EDITOR_ERR_INVALID;
  std::memset(out, 0, sizeof *out);
  try {
    SelfContainedDocument document;
    reconstruct_document(*doc, document);
    const std::optional<QByteArray> bytes = write(document);
    if (!bytes) return EDITOR_ERR_INVALID;
    out->data = copy_out<std::uint8_t>(*bytes, false);
    out->size = out->capacity = static_cast<std::size_t>(bytes->size());
    out->free = free_rich_bytes;
    return EDITOR_OK;
  } catch (const std::bad_alloc&) {
    return EDITOR_ERR_NO_MEMORY;
  } catch (...) {
    return EDITOR_ERR_FAILED;
  }
}

}  // namespace richtext
