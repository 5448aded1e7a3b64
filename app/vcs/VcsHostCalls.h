// The host side of a version-control provider's entry points that the
// editor tab uses: the gutter job (line hunks and branch), the peek record,
// the hunk list of a staging request and the buffer bytes handed to the
// provider. Every entry point is tested for null before it is called and
// every record the provider fills is released through its own free entry.
// Provider lines are clamped to the document they describe.
//
//   VcsResult result = run_vcs_diff_job(*provider.info, path, text, line_count);
//   if (auto peek = read_vcs_peek(*provider.info, path, text, line, line_count)) ...
//
// The diff job runs on Qt's global pool with copies only; the rest runs on
// the GUI thread.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/view/TextView.h"
#include "editor/PluginAPI.h"
#include "editor/encoding/TextEncoding.h"

namespace editor {
class Document;
}

namespace kiv_app {

// What a finished diff job hands the tab.
struct VcsResult {
  std::vector<TextView::DiffMarker> markers;
  QString branch;  // empty: none
};

// One hunk of a side-by-side diff, as unified-diff numbers (starts 1-based).
struct HunkLineRange {
  std::int32_t old_start = 0;
  std::int32_t old_count = 0;
  std::int32_t new_start = 0;
  std::int32_t new_count = 0;

  friend bool operator==(const HunkLineRange&, const HunkLineRange&) = default;
};

// Where Go to Next/Previous Change went.
struct ChangeNavResult {
  bool moved = false;
  std::uint32_t line = 0;  // 0-based target line
  std::int32_t index = 0;  // 1-based position of the change
  std::int32_t count = 0;  // changes in the file

  friend bool operator==(const ChangeNavResult&, const ChangeNavResult&) = default;
};

// A peek record in host form.
struct VcsPeek {
  std::int32_t kind = 1;
  std::int32_t first_line = 0;  // inside the document
  std::int32_t line_count = 0;  // never past the document's end
  std::string old_text;         // the provider's bytes as given
  QString label;
};

// The markers (one per provider record, kinds outside 0-2 dropped, lines
// clamped to [0, line_count)) and the branch of the file at `path` (UTF-8,
// "/"-separated) whose buffer is `text`. Empty when vcs_line_hunks is
// missing, fails or throws.
VcsResult run_vcs_diff_job(const EditorPluginInfo& provider, const std::string& path, const std::string& text,
                           std::uint32_t line_count);

// The branch the provider names for `path` (UTF-8): its `size` bytes as
// UTF-8, read up to the first NUL when the low 32 bits of `size` are
// negative; empty when vcs_current_branch is missing, fails or gives no
// bytes. The buffer is released through its own free entry.
QString current_branch(const EditorPluginInfo& provider, const std::string& path);

// The provider's block at `line`, read from a zeroed record that is released
// after the call; nothing when vcs_peek_hunk is missing, fails or gives no
// committed text.
std::optional<VcsPeek> read_vcs_peek(const EditorPluginInfo& provider, const std::string& path,
                                     const std::string& text, int line, std::uint32_t line_count);

// The text of a 16-byte label: up to its first NUL, all 16 bytes without one.
QString label_text(const char (&label)[16]);

// The hunks of a side-by-side hunk list; none for a null list.
std::vector<HunkLineRange> hunk_line_ranges(const EditorVcsHunkList* list);

// The first hunk covering 0-based `line`: [max(new_start - 1, 0), + new_count)
// for hunks that add or change lines, only line max(new_start, 0) for a pure
// deletion; -1 when none.
int find_hunk_index_covering_line(const std::vector<HunkLineRange>& hunks, int line);

// The buffer's bytes as a save writes them: the document's line ending, its
// encoding (with its mark); UTF-8 with that line ending when the encoding
// cannot take the text.
std::string bytes_as_saved(const editor::Document& document);

// The committed text of a block as the buffer holds text: decoded from a
// single-byte `encoding`, with "\r\n" and "\r" made "\n".
std::string committed_text_as_buffer(std::string_view committed, editor::encoding::TextEncoding encoding);

// The committed block's lines: split at "\n", a last empty part dropped,
// one trailing "\r" removed from each.
QStringList committed_lines(std::string_view text);

}  // namespace kiv_app
