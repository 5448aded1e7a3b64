/*
 * Hands bytes to the host in a malloc'd buffer that carries its own release function, so copy_into
 * allocates and free_buffer later undoes it.
 */
#include "TextCopy.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace textcopy {

void free_buffer(EditorBuffer* buffer) {
  if (!buffer || !buffer->data) return;
  std::free(buffer->data);
  buffer->data = nullptr;
  buffer->size = 0;
  buffer->capacity = 0;
}

int copy_into(const void* bytes, std::size_t length, EditorBuffer* out) {
  if (!out) return EDITOR_ERR_INVALID;
  std::memset(out, 0, sizeof *out);
  if (!bytes && length > 0) return EDITOR_ERR_INVALID;
  // One byte at least, since malloc(0) may return null and empty text would then be reported as
  // out of memory.
  const std::size_t capacity = std::max<std::size_t>(length, 1);
  auto* data = static_cast<std::uint8_t*>(std::malloc(capacity));
  if (!data) return EDITOR_ERR_NO_MEMORY;
  if (length > 0) std::memcpy(data, bytes, length);
  out->data = data;
  out->size = length;
  out->capacity = capacity;
  out->free = free_buffer;
  return EDITOR_OK;
}

}  // namespace textcopy
