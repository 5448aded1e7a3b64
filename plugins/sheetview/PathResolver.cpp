/*
 * Maps the path part of a request to a file in two stages. The text is checked first: escapes are
 * decoded once and the segments are tested in decoded form, so an encoded ".." or slash is treated
 * like a plain one. Then the file system is asked: root and candidate are made canonical and
 * compared, which catches symbolic links that lead out of the root.
 */
#include "plugins/sheetview/PathResolver.h"

#include <string>
#include <system_error>

namespace sheetview {
namespace {

namespace fs = std::filesystem;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every "%" must start a pair of hexadecimal digits; anything else fails.
std::optional<std::string> percent_decode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded.push_back(text[i]);
      continue;
    }
    // The last index read is i + 2: "%41" has size 3 and passes at i = 0, while "%4" has size 2
    // and fails.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_digit(text[i + 1]);
    const int low = hex_digit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    decoded.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return decoded;
}

// The device names Windows reserves in every folder, whatever follows the
// first dot; refused everywhere so a document behaves alike on every system.
bool names_reserved_device(std::string_view segment) {
  // "nul .tar.gz" gives the stem "nul ", which the trimming below turns into "nul".
  std::string_view stem = segment.substr(0, segment.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  if (stem.size() < 3) return false;
  std::string lower(stem);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::string_view device : {"con", "prn", "aux", "nul", "conin$", "conout$"}) {
    if (lower == device) return true;
  }
  const std::string_view head = std::string_view(lower).substr(0, 3);
  if (head != "com" && head != "lpt") return false;
  const std::string_view number = std::string_view(lower).substr(3);
  if (number.size() == 1 && number[0] >= '0' && number[0] <= '9') return true;
  // The superscript digits one, two and three in UTF-8.
  return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

bool segment_allowed(std::string_view segment) {
  if (segment.empty()) return false;
  if (segment.back() == ' ' || segment.back() == '.') return false;
  return !names_reserved_device(segment);
}

// True when every element of base starts candidate.
bool is_within(const fs::path& base, const fs::path& candidate) {
  // Whole elements are compared, not characters, so "/srv/docs2/a" is not within "/srv/docs":
  // "docs2" differs from "docs".
  auto base_element = base.begin();
  auto candidate_element = candidate.begin();
  for (;; ++base_element, ++candidate_element) {
    if (base_element == base.end()) return true;
    if (candidate_element == candidate.end()) return false;
    if (*base_element != *candidate_element) return false;
  }
}

}  // namespace

std::optional<fs::path> resolve_doc_path(const fs::path& root, std::string_view relative) {
  if (root.empty()) return std::nullopt;
  // Cut before decoding, so "a%23b" keeps its "#" as part of the file name.
  relative = relative.substr(0, relative.find_first_of("#?"));
  const std::optional<std::string> decoded = percent_decode(relative);
  if (!decoded || decoded->empty() || decoded->front() == '/') return std::nullopt;
  // The length is given because the literal starts with a NUL and would otherwise count as empty.
  if (decoded->find_first_of(std::string_view("\0:\\", 3)) != std::string::npos) return std::nullopt;

  std::string_view rest = *decoded;
  for (;;) {
    const size_t slash = rest.find('/');
    // A trailing slash leaves an empty last segment, which is refused here.
    if (!segment_allowed(rest.substr(0, slash))) return std::nullopt;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }

  std::error_code error;
  const fs::path canonical_root = fs::weakly_canonical(root, error);
  if (error) return std::nullopt;
  // A missing file is no error at this point, since the path need not exist in full;
  // is_regular_file refuses it below.
  const fs::path candidate = fs::weakly_canonical(canonical_root / fs::path(*decoded), error);
  if (error) return std::nullopt;
  if (!is_within(canonical_root, candidate)) return std::nullopt;
  if (!fs::is_regular_file(candidate, error) || error) return std::nullopt;
  return candidate;
}

}  // namespace sheetview
