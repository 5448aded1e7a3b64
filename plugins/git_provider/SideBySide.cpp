// One file's diff as the diff tab shows it: every line of the file as a row
// (context rows carry both numbers, removed rows the old one, added rows the
// new one), the changed middle of each paired removed and added row, and
// the hunks git diff -U3 would show, in the order vcs_apply_hunk numbers them.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FileDiff.h"
#include "Provider.h"

namespace git_provider {
namespace {

// Context wide enough that the whole file is one hunk's context.
constexpr std::uint32_t kWholeFileContext = 1u << 30;

struct OwnedDiff : EditorSideBySideDiff {
  std::vector<EditorVcsDiffRow> row_storage;
  std::vector<std::string> texts;          // one per row
  std::vector<EditorVcsSpan> span_storage;  // one slot per row, read where has_span is set
  std::vector<char> has_span;
};

struct OwnedHunks : EditorVcsHunkList {
  std::vector<EditorVcsHunk> entries;
  std::vector<std::string> headers;
};

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where two versions of a line stop agreeing from the front and from the
// back, moved outwards to UTF-8 character boundaries.
struct ChangedMiddle {
  std::size_t begin = 0;
  std::size_t old_end = 0;
  std::size_t new_end = 0;
};

ChangedMiddle changed_middle(std::string_view before, std::string_view after) {
  const std::size_t shorter = std::min(before.size(), after.size());
  std::size_t prefix = 0;
  while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
  auto splits_character = [](std::string_view text, std::size_t at) {
    return at < text.size() && continuation_byte(text[at]);
  };
  while (prefix > 0 && (splits_character(before, prefix) || splits_character(after, prefix))) --prefix;
  std::size_t suffix = 0;
  while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) ++suffix;
  while (suffix > 0 && continuation_byte(before[before.size() - suffix])) --suffix;
  return {prefix, before.size() - suffix, after.size() - suffix};
}

void add_row(OwnedDiff& diff, DiffRowKind kind, std::int64_t old_line, std::int64_t new_line, std::string_view text) {
  diff.row_storage.push_back(EditorVcsDiffRow{kind, old_line, new_line, nullptr, nullptr, 0});
  diff.texts.emplace_back(text);
  if (kind == kRowAdded) ++diff.additions;
  if (kind == kRowRemoved) ++diff.deletions;
}

void set_span(OwnedDiff& diff, std::size_t row, std::size_t begin, std::size_t end) {
  if (end <= begin) return;
  diff.span_storage[row] = EditorVcsSpan{static_cast<std::int32_t>(begin), static_cast<std::int32_t>(end - begin)};
  diff.has_span[row] = 1;
}

// Each run of removed rows followed by added rows pairs them in order.
void mark_changed_middles(OwnedDiff& diff) {
  const auto& rows = diff.row_storage;
  diff.span_storage.assign(rows.size(), EditorVcsSpan{});
  diff.has_span.assign(rows.size(), 0);
  std::size_t i = 0;
  while (i < rows.size()) {
    if (rows[i].kind != kRowRemoved) {
      ++i;
      continue;
    }
    std::size_t added = i;
    while (added < rows.size() && rows[added].kind == kRowRemoved) ++added;
    std::size_t end = added;
    while (end < rows.size() && rows[end].kind == kRowAdded) ++end;
    const std::size_t pairs = std::min(added - i, end - added);
    for (std::size_t p = 0; p < pairs; ++p) {
      const ChangedMiddle middle = changed_middle(diff.texts[i + p], diff.texts[added + p]);
      set_span(diff, i + p, middle.begin, middle.old_end);
      set_span(diff, added + p, middle.begin, middle.new_end);
    }
    i = end;
  }
}

// Points the rows at their texts and spans once no storage grows any more.
void finish(OwnedDiff& diff) {
  mark_changed_middles(diff);
  for (std::size_t i = 0; i < diff.row_storage.size(); ++i) {
    EditorVcsDiffRow& row = diff.row_storage[i];
    row.text = diff.texts[i].c_str();
    if (diff.has_span[i]) {
      row.spans = &diff.span_storage[i];
      row.span_count = 1;
    }
  }
  diff.rows = diff.row_storage.data();
  diff.row_count = diff.row_storage.size();
}

int rows_from_patch(git_patch* patch, OwnedDiff& diff) {
  const std::size_t hunk_count = git_patch_num_hunks(patch);
  for (std::size_t h = 0; h < hunk_count; ++h) {
    const int line_count = git_patch_num_lines_in_hunk(patch, h);
    for (int l = 0; l < line_count; ++l) {
      const git_diff_line* line = nullptr;
      if (git_patch_get_line_in_hunk(&line, patch, h, static_cast<std::size_t>(l)) != 0) return EDITOR_ERR_FAILED;
      const std::string_view text = without_line_break({line->content, line->content_len});
      switch (line->origin) {
        case GIT_DIFF_LINE_CONTEXT: add_row(diff, kRowContext, line->old_lineno, line->new_lineno, text); break;
        case GIT_DIFF_LINE_ADDITION: add_row(diff, kRowAdded, 0, line->new_lineno, text); break;
        case GIT_DIFF_LINE_DELETION: add_row(diff, kRowRemoved, line->old_lineno, 0, text); break;
        default: break;  // "no newline at end of file" notes
      }
    }
  }
  return EDITOR_OK;
}

// An unchanged file: both sides are the index's copy.
int rows_unchanged(const RepoTarget& target, git_index* index, OwnedDiff& diff) {
  const git_index_entry* entry = git_index_get_bypath(index, target.relative.c_str(), 0);
  if (entry == nullptr) return EDITOR_ERR_INVALID;
  git_blob* raw = nullptr;
  if (git_blob_lookup(&raw, target.repo.get(), &entry->id) != 0) return EDITOR_ERR_FAILED;
  BlobPtr blob(raw);
  if (git_blob_is_binary(blob.get())) return EDITOR_ERR_INVALID;
  const std::string_view content(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                                 static_cast<std::size_t>(git_blob_rawsize(blob.get())));
  std::int64_t number = 0;
  for_each_line(content, [&](std::string_view line) {
    ++number;
    add_row(diff, kRowContext, number, number, line);
  });
  return EDITOR_OK;
}

void hunks_from_patch(git_patch* patch, OwnedHunks& list) {
  const std::size_t count = patch ? git_patch_num_hunks(patch) : 0;
  for (std::size_t h = 0; h < count; ++h) {
    const git_diff_hunk* hunk = nullptr;
    if (git_patch_get_hunk(&hunk, nullptr, patch, h) != 0) continue;
    std::string_view header(hunk->header, hunk->header_len);
    while (!header.empty() && (header.back() == '\n' || header.back() == '\r')) header.remove_suffix(1);
    list.headers.emplace_back(header);
    list.entries.push_back(EditorVcsHunk{hunk->old_start, hunk->old_lines, hunk->new_start, hunk->new_lines, nullptr});
  }
  for (std::size_t i = 0; i < list.entries.size(); ++i) list.entries[i].header = list.headers[i].c_str();
  list.hunks = list.entries.data();
  list.count = list.entries.size();
}

}  // namespace

int side_by_side(const char* path, int mode, EditorSideBySideDiff** diff, EditorVcsHunkList** hunks) {
  if (diff == nullptr || hunks == nullptr) return EDITOR_ERR_INVALID;
  if (mode != kModeIndexToWorktree && mode != kModeHeadToIndex) return EDITOR_ERR_INVALID;
  RepoTarget target;
  if (int status = open_target(path, PathRole::File, target)) return status;
  IndexPtr index;
  if (int status = open_index(target.repo.get(), index)) return status;

  FileDiffRequest request;
  request.mode = static_cast<DiffMode>(mode);
  request.untracked = true;
  request.context_lines = kWholeFileContext;
  FilePatch whole;
  if (int status = file_patch(target, index.get(), request, whole)) return status;

  auto rows = std::make_unique<OwnedDiff>();
  const int filled = whole.patch ? rows_from_patch(whole.patch.get(), *rows) : rows_unchanged(target, index.get(), *rows);
  if (filled != EDITOR_OK) return filled;
  finish(*rows);
  write_head_label(target.repo.get(), rows->head_label);

  request.context_lines = kHunkContextLines;
  FilePatch hunked;
  if (int status = file_patch(target, index.get(), request, hunked)) return status;
  auto list = std::make_unique<OwnedHunks>();
  hunks_from_patch(hunked.patch.get(), *list);

  *diff = rows.release();
  *hunks = list.release();
  return EDITOR_OK;
}

void free_diff(EditorSideBySideDiff* diff) noexcept { delete static_cast<OwnedDiff*>(diff); }

void free_hunks(EditorVcsHunkList* hunks) noexcept { delete static_cast<OwnedHunks*>(hunks); }

}  // namespace git_provider
