// The run of bytes a piece table is built from, and the two buffers a run can
// live in. Shared by the piece table, its line index, and every reader of a
// table's pieces (snapshot hunks, search, writers).
#pragma once

#include <cstdint>

namespace editor {

enum class BufferKind : std::uint8_t {
  Original = 0,  // the file as loaded (owned string or memory map)
  Added = 1,     // append-only buffer of every inserted byte
};

// One run of bytes of one buffer. `newlines` counts the '\n' bytes of the run.
struct Piece {
  BufferKind buffer = BufferKind::Original;
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  std::uint64_t newlines = 0;
};

}  // namespace editor
