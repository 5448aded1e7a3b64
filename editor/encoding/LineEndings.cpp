/*
 * Counts line breaks and converts them between a file's own form and LF. detect_eol and
 * normalize_to_lf both hunt for CRs with memchr, take the LF count from a separate pass and hand
 * the totals to one vote, so they agree on the kind. apply_eol goes the other way and searches
 * only for LFs.
 */
#include "editor/encoding/LineEndings.h"

#include <algorithm>
#include <cstring>

namespace editor {
namespace {

EolKind vote(std::size_t crlf, std::size_t cr, std::size_t lf) {
  // Three zeros would otherwise tie, and CRLF wins ties.
  if (crlf == 0 && cr == 0 && lf == 0) return EolKind::Lf;
  if (crlf >= cr && crlf >= lf) return EolKind::Crlf;
  return lf < cr ? EolKind::Cr : EolKind::Lf;
}

// std::count over chars compiles to a vectorised loop.
std::size_t count_lf(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

EolKind detect_eol(std::string_view text) {
  std::size_t crlf = 0, cr = 0;
  const char* data = text.data();
  const char* end = data + text.size();
  for (const char* p = data; p < end;) {
    const void* found = std::memchr(p, '\r', static_cast<std::size_t>(end - p));
    if (!found) break;
    const char* at = static_cast<const char*>(found);
    if (at + 1 < end && at[1] == '\n') {
      ++crlf;
    } else {
      ++cr;
    }
    p = at + 1;
  }
  // Each pair holds an LF too: "a\r\nb\n" has two LFs and one pair, which leaves one lone LF.
  const std::size_t lf = count_lf(text) - crlf;
  return vote(crlf, cr, lf);
}

EolKind normalize_to_lf(std::string& text) {
  const std::size_t size = text.size();
  char* data = text.data();
  const void* first = size ? std::memchr(data, '\r', size) : nullptr;
  if (!first) return vote(0, 0, count_lf(text));

  std::size_t crlf = 0, cr = 0;
  // Text before the first CR is already final, so both cursors start there.
  std::size_t read = static_cast<std::size_t>(static_cast<const char*>(first) - data);
  std::size_t write = read;
  while (read < size) {
    // `read` is at a CR.
    data[write++] = '\n';
    ++read;
    if (read < size && data[read] == '\n') {
      ++read;
      ++crlf;
    } else {
      ++cr;
    }
    const void* next = std::memchr(data + read, '\r', size - read);
    const std::size_t stop = next ? static_cast<std::size_t>(static_cast<const char*>(next) - data) : size;
    // `write` never passes `read`, but the two ranges can overlap, so memcpy would not do.
    std::memmove(data + write, data + read, stop - read);
    write += stop - read;
    read = stop;
  }
  text.resize(write);
  // Every pair and every lone CR is an LF by now, so both counts come off.
  const std::size_t lf = count_lf(text) - crlf - cr;
  return vote(crlf, cr, lf);
}

std::string apply_eol(std::string_view text, EolKind kind) {
  if (kind == EolKind::Lf) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* stop = found ? static_cast<const char*>(found) : end;
    out.append(p, static_cast<std::size_t>(stop - p));
    if (!found) break;
    if (kind == EolKind::Crlf) {
      out.append("\r\n", 2);
    } else {
      out.push_back('\r');
    }
    p = stop + 1;
  }
  return out;
}

}  // namespace editor
