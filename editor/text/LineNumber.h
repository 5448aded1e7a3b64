// A 0-based document line number, as the piece table counts lines (users see
// line + 1). The application's signatures name it; the core's own functions
// take the same std::uint32_t.
#pragma once

#include <cstdint>

namespace editor {

using LineNumber = std::uint32_t;

}  // namespace editor
