// The gutter's view of an unsaved buffer: its bytes, as git would store them
// (the path's line-ending filters applied), against HEAD's copy of the file,
// without context, one block per change.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Provider.h"
#include "Repository.h"
#include "VcsCodes.h"

namespace git_provider {
namespace {

// One change in buffer coordinates. line_hunks passes on only kind and position; peek_hunk also
// hands out the old text.
struct Block {
  BlockKind kind = kBlockAdded;
  std::int64_t first_line = 0;  // 0-based buffer line
  std::int64_t line_count = 0;  // 0 for a deletion, which is marked on first_line alone
  std::string old_text;         // HEAD's lines joined by "\n"
};

// An unterminated last line counts too: "a\nb" and "a\nb\n" both give 2, an empty text 0.
std::int64_t count_lines(std::string_view text) {
  std::int64_t lines = std::count(text.begin(), text.end(), '\n');
  if (!text.empty() && text.back() != '\n') ++lines;
  return lines;
}

// The buffer converted the way staging it would; the raw bytes when the
// path has no filters or a filter refuses them.
std::string_view as_stored(const RepoTarget& target, std::string_view buffer, GitBuffer& storage) {
  // The returned view points into either the buffer or storage, so the caller owns storage and
  // must keep both alive while using the view.
  git_filter_list* raw = nullptr;
  if (git_filter_list_load(&raw, target.repo.get(), nullptr, target.relative.c_str(), GIT_FILTER_TO_ODB,
                           GIT_FILTER_DEFAULT) != 0 ||
      raw == nullptr) {
    return buffer;
  }
  FilterListPtr filters(raw);
  if (git_filter_list_apply_to_buffer(&storage.buf, filters.get(), buffer.data(), buffer.size()) != 0) return buffer;
  return {storage.buf.ptr, storage.buf.size};
}

std::string removed_text(git_patch* patch, std::size_t hunk) {
  std::string text;
  // A flag is needed because text can still be empty after a removed blank line: removing "" and
  // "b" must give "\nb", not "b".
  bool first = true;
  const int line_count = git_patch_num_lines_in_hunk(patch, hunk);
  for (int l = 0; l < line_count; ++l) {
    const git_diff_line* line = nullptr;
    if (git_patch_get_line_in_hunk(&line, patch, hunk, static_cast<std::size_t>(l)) != 0) continue;
    // Added lines and the markers for a missing final newline have other origins and are left out.
    if (line->origin != GIT_DIFF_LINE_DELETION) continue;
    if (!first) text += '\n';
    text += without_line_break({line->content, line->content_len});
    first = false;
  }
  return text;
}

int buffer_blocks(const RepoTarget& target, std::string_view buffer, std::vector<Block>& out) {
  BlobPtr blob;
  if (int status = head_blob(target.repo.get(), target.relative, blob)) return status;
  GitBuffer storage;
  const std::string_view content = as_stored(target, buffer, storage);
  // Counted on the converted content, because that is the text the hunk line numbers refer to.
  const std::int64_t lines = count_lines(content);
  // Without a copy in HEAD the whole buffer is one added block; an empty buffer gives no block.
  if (!blob) {
    if (lines > 0) out.push_back(Block{kBlockAdded, 0, lines, {}});
    return EDITOR_OK;
  }

  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  // With no context a hunk holds changed lines alone, so a zero count on one side identifies a
  // pure addition or deletion below. Context lines would count on both sides and break that test.
  options.context_lines = 0;
  options.interhunk_lines = 0;
  const char* relative = target.relative.c_str();
  git_patch* raw = nullptr;
  if (git_patch_from_blob_and_buffer(&raw, blob.get(), relative, content.data(), content.size(), relative,
                                     &options) != 0) {
    return EDITOR_ERR_FAILED;
  }
  PatchPtr patch(raw);
  if (!patch) return EDITOR_OK;
  if (git_patch_get_delta(patch.get())->flags & GIT_DIFF_FLAG_BINARY) return EDITOR_ERR_INVALID;

  const std::size_t hunk_count = git_patch_num_hunks(patch.get());
  for (std::size_t h = 0; h < hunk_count; ++h) {
    const git_diff_hunk* hunk = nullptr;
    if (git_patch_get_hunk(&hunk, nullptr, patch.get(), h) != 0) return EDITOR_ERR_FAILED;
    Block block;
    if (hunk->old_lines == 0) {
      // libgit2 counts lines from 1: two lines inserted after the third give new_start 4, so
      // first_line is 3 and line_count 2.
      block = Block{kBlockAdded, hunk->new_start - 1, hunk->new_lines, {}};
    } else if (hunk->new_lines == 0) {
      // new_start is the line the deletion follows; at the end there is no
      // following line, so the mark goes on the last one.
      block = Block{kBlockDeleted, std::min<std::int64_t>(hunk->new_start, std::max<std::int64_t>(lines - 1, 0)), 0, {}};
    } else {
      block = Block{kBlockModified, hunk->new_start - 1, hunk->new_lines, {}};
    }
    block.old_text = removed_text(patch.get(), h);
    out.push_back(std::move(block));
  }
  return EDITOR_OK;
}

// A deletion has line_count 0, so the half-open range test would never match it; its single marked
// line is compared instead.
bool covers(const Block& block, std::int64_t line) {
  if (block.kind == kBlockDeleted) return line == block.first_line;
  return line >= block.first_line && line < block.first_line + block.line_count;
}

}  // namespace

// No changes is a success with a null array and a count of 0. Otherwise the array belongs to the
// caller until free_line_hunks.
int line_hunks(const char* path, const char* text, size_t length, EditorVcsLineHunk** out, size_t* count) {
  if (out == nullptr || count == nullptr || (text == nullptr && length > 0)) return EDITOR_ERR_INVALID;
  RepoTarget target;
  if (int status = open_target(path, PathRole::File, target)) return status;
  std::vector<Block> blocks;
  if (int status = buffer_blocks(target, {text ? text : "", length}, blocks)) return status;

  EditorVcsLineHunk* hunks = blocks.empty() ? nullptr : new EditorVcsLineHunk[blocks.size()];
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    hunks[i] = EditorVcsLineHunk{blocks[i].kind, blocks[i].first_line, blocks[i].line_count};
  }
  *out = hunks;
  *count = blocks.size();
  return EDITOR_OK;
}

void free_line_hunks(EditorVcsLineHunk* hunks) noexcept { delete[] hunks; }

// Nothing is kept from line_hunks: the blocks are computed again from the text passed in, so line
// is a 0-based line of that text. A line outside every block gives EDITOR_ERR_INVALID.
int peek_hunk(const char* path, const char* text, size_t length, int line, EditorVcsPeekHunk* out) {
  if (out == nullptr || (text == nullptr && length > 0)) return EDITOR_ERR_INVALID;
  RepoTarget target;
  if (int status = open_target(path, PathRole::File, target)) return status;
  std::vector<Block> blocks;
  if (int status = buffer_blocks(target, {text ? text : "", length}, blocks)) return status;
  const auto found = std::find_if(blocks.begin(), blocks.end(), [&](const Block& block) { return covers(block, line); });
  if (found == blocks.end()) return EDITOR_ERR_INVALID;

  // The size plus one copies the terminator as well, so an addition yields an empty string, not
  // null.
  auto* old_text = new char[found->old_text.size() + 1];
  std::memcpy(old_text, found->old_text.c_str(), found->old_text.size() + 1);
  out->kind = found->kind;
  out->first_line = static_cast<std::int32_t>(found->first_line);
  out->line_count = static_cast<std::int32_t>(found->line_count);
  out->old_text = old_text;
  write_head_label(target.repo.get(), out->head_label);
  return EDITOR_OK;
}

// Frees the text alone, since the struct is the caller's. Clearing the pointer makes a second call
// harmless.
void free_peek(EditorVcsPeekHunk* peek) noexcept {
  if (peek == nullptr) return;
  delete[] peek->old_text;
  peek->old_text = nullptr;
}

}  // namespace git_provider
