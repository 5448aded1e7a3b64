/*
 * Calls the provider's C functions, copies what they return into values the editor owns, then
 * hands the records to the provider's free functions where it has them. Function pointers may be
 * null and are tested before use; line_markers leaves the test of vcs_line_hunks to
 * run_vcs_diff_job. The other functions find hunks by line and convert text: bytes_as_saved from
 * buffer to file form, committed_text_as_buffer the other way.
 */
#include "app/vcs/VcsHostCalls.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "editor/document/Document.h"
#include "editor/encoding/Decoding.h"
#include "editor/encoding/Encoder.h"
#include "editor/encoding/LineEndings.h"

namespace kiv_app {

namespace {

// `value` inside [low, high]; a high below low counts as low.
std::int64_t clamp_line(std::int64_t value, std::int64_t low, std::int64_t high) {
  // std::clamp is undefined when high is below low, hence the max.
  return std::clamp(value, low, std::max(low, high));
}

std::vector<TextView::DiffMarker> line_markers(const EditorPluginInfo& provider, const std::string& path,
                                               const std::string& text, std::uint32_t line_count) {
  std::vector<TextView::DiffMarker> markers;
  EditorVcsLineHunk* hunks = nullptr;
  std::size_t count = 0;
  const int status = provider.vcs_line_hunks(path.c_str(), text.data(), text.size(), &hunks, &count);
  if (status == EDITOR_OK && hunks != nullptr) {
    const std::int64_t lines = std::max<std::int64_t>(line_count, 1);
    markers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const EditorVcsLineHunk& hunk = hunks[i];
      if (hunk.kind < 0 || hunk.kind > static_cast<std::int32_t>(TextView::DiffMarker::kDeleted)) continue;
      const std::int64_t first = clamp_line(hunk.first_line, 0, lines - 1);
      const std::int64_t covered = clamp_line(hunk.line_count, 0, lines - first);
      markers.push_back({static_cast<std::uint32_t>(hunk.kind), static_cast<std::uint32_t>(first),
                         static_cast<std::uint32_t>(covered)});
    }
  }
  // Goes by the pointer, not the status, so a list left by a failed call is freed too.
  if (hunks != nullptr && provider.vcs_free_line_hunks != nullptr) provider.vcs_free_line_hunks(hunks);
  return markers;
}

}  // namespace

QString current_branch(const EditorPluginInfo& provider, const std::string& path) {
  if (provider.vcs_current_branch == nullptr) return {};
  EditorBuffer buffer{};
  QString branch;
  if (provider.vcs_current_branch(path.c_str(), &buffer) == EDITOR_OK && buffer.data != nullptr && buffer.size != 0) {
    // The low 32 bits are read as a signed length: a size of 0xFFFFFFFF becomes -1 and the text is
    // read up to its NUL, while a size of 4 takes 4 bytes.
    const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(buffer.size & 0xFFFF'FFFFu));
    const auto* data = reinterpret_cast<const char*>(buffer.data);
    branch = low < 0 ? QString::fromUtf8(data) : QString::fromUtf8(data, static_cast<qsizetype>(buffer.size));
  }
  if (buffer.free != nullptr) buffer.free(&buffer);
  return branch;
}

// Without vcs_line_hunks the branch is not asked for either. An exception gives an empty result
// and drops markers already read, as the partly filled one is local to the try.
VcsResult run_vcs_diff_job(const EditorPluginInfo& provider, const std::string& path, const std::string& text,
                           std::uint32_t line_count) {
  if (provider.vcs_line_hunks == nullptr) return {};
  try {
    VcsResult result;
    result.markers = line_markers(provider, path, text, line_count);
    result.branch = current_branch(provider, path);
    return result;
  } catch (const std::exception& error) {
    qWarning("Source-control diff failed: %s", error.what());
  } catch (...) {
    qWarning("Source-control diff failed: unknown exception");
  }
  return {};
}

std::optional<VcsPeek> read_vcs_peek(const EditorPluginInfo& provider, const std::string& path,
                                     const std::string& text, int line, std::uint32_t line_count) {
  if (provider.vcs_peek_hunk == nullptr) return std::nullopt;
  EditorVcsPeekHunk record;
  std::memset(&record, 0, sizeof record);
  const int status = provider.vcs_peek_hunk(path.c_str(), text.data(), text.size(), line, &record);
  std::optional<VcsPeek> peek;
  if (status == EDITOR_OK && record.old_text != nullptr) {
    const std::int64_t lines = std::max<std::int64_t>(line_count, 1);
    const std::int64_t first = clamp_line(record.first_line, 0, lines - 1);
    peek = VcsPeek{record.kind, static_cast<std::int32_t>(first),
                   static_cast<std::int32_t>(clamp_line(record.line_count, 0, lines - first)),
                   std::string(record.old_text), label_text(record.head_label)};
  }
  // Runs after the strings are copied, and after a failed call too; the memset above means that
  // fields the provider left alone are zero here.
  if (provider.vcs_free_peek != nullptr) provider.vcs_free_peek(&record);
  return peek;
}

QString label_text(const char (&label)[16]) {
  // A label that fills all 16 bytes has no NUL, so the search is bounded by the array and all 16
  // are taken.
  const auto* end = static_cast<const char*>(std::memchr(label, '\0', sizeof label));
  return QString::fromUtf8(label, end ? end - label : static_cast<qsizetype>(sizeof label));
}

// Nothing is filtered out, so an index into the result is also the index in `list`.
std::vector<HunkLineRange> hunk_line_ranges(const EditorVcsHunkList* list) {
  std::vector<HunkLineRange> ranges;
  if (list == nullptr || list->hunks == nullptr) return ranges;
  ranges.reserve(list->count);
  for (std::size_t i = 0; i < list->count; ++i) {
    const EditorVcsHunk& hunk = list->hunks[i];
    ranges.push_back({hunk.old_start, hunk.old_count, hunk.new_start, hunk.new_count});
  }
  return ranges;
}

int find_hunk_index_covering_line(const std::vector<HunkLineRange>& hunks, int line) {
  for (std::size_t i = 0; i < hunks.size(); ++i) {
    const HunkLineRange& hunk = hunks[i];
    if (hunk.old_count == 0 || hunk.new_count != 0) {
      const std::int64_t start = std::max(hunk.new_start - 1, 0);
      if (line >= start && line < start + std::int64_t{hunk.new_count}) return static_cast<int>(i);
    } else if (line == std::max(hunk.new_start, 0)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::string bytes_as_saved(const editor::Document& document) {
  const editor::PieceTable& table = document.table();
  std::string text = table.substr(0, table.size());
  if (document.raw_bytes()) return text;
  if (document.eol() != editor::EolKind::Lf) text = editor::apply_eol(text, document.eol());
  const editor::encoding::TextEncoding encoding = document.encoding();
  if (editor::encoding::is_utf8_family(encoding)) return std::string(editor::encoding::bom(encoding)) + text;
  editor::encoding::Encoder encoder(encoding);
  std::string encoded;
  // If the encoder fails, the result is the unencoded text with its line endings already
  // converted.
  if (encoder.feed(text, encoded) && encoder.finish(encoded)) return encoded;
  return text;
}

std::string committed_text_as_buffer(std::string_view committed, editor::encoding::TextEncoding encoding) {
  std::string text;
  if (editor::encoding::is_single_byte(encoding)) {
    text = editor::encoding::decode(committed, encoding).value_or(std::string(committed));
  } else {
    text.assign(committed);
  }
  editor::normalize_to_lf(text);
  return text;
}

QStringList committed_lines(std::string_view text) {
  QStringList lines = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).split(QLatin1Char('\n'));
  // A closing line feed leaves one empty piece at the end: "a\r\nb\n" gives "a" and "b". Empty
  // text gives no lines, and "a\n\n" keeps its blank second line.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  for (QString& line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  }
  return lines;
}

}  // namespace kiv_app
