/*
 * Checks a path component by component, so a leading, trailing or doubled slash leaves an empty
 * component and fails.
 */
#include "editor/cidx/SegmentFormat.h"

#include "editor/files/FileTable.h"

namespace editor::cidx {

bool is_storable_relative_path(std::string_view name) {
  for (;;) {
    const std::size_t slash = name.find('/');
    if (!is_storable_name(name.substr(0, slash))) return false;
    if (slash == std::string_view::npos) return true;
    name.remove_prefix(slash + 1);
  }
}

}  // namespace editor::cidx
