// A rich document's text as the content index stored it, with the file's size
// and time when it was taken. Find in files searches it instead of extracting
// the document again while the file is unchanged.
#pragma once

#include <cstdint>
#include <string_view>

namespace editor {

struct StoredText {
  std::string_view text;   // UTF-8; valid while the index that lent it is alive
  std::uint64_t size = 0;  // file bytes when the text was taken
  std::int64_t mtime = 0;  // last write when taken: ns since 1970 (as in the file table)
};

}  // namespace editor
