// The provider's entry points, one function per field of the record's
// version-control block, with the record's own signatures. Plugin.cpp puts
// them in the record behind a guard that turns an escaping exception into a
// status. Every path in is absolute UTF-8 and must lie in a work tree;
// every path out is relative to the work-tree root, "/"-separated. Each call
// opens its own repository, so any of them may run on several threads at
// once; only stage, unstage, commit, discard, ignore and apply_hunk write.
#pragma once

#include "editor/PluginAPI.h"

namespace git_provider {

// Changes.cpp: what changed, and where HEAD points.
// Every changed path of the repository holding `folder`: untracked folders
// file by file, no ignored files, no rename detection. `*out` stays null on
// failure.
int list_changes(const char* folder, EditorVcsChangeList** out);
void free_changes(EditorVcsChangeList* list) noexcept;
// The work-tree status code of one file.
int file_status(const char* path, int* status);
// The branch HEAD names, also when it has no commit yet; non-zero when HEAD
// is detached.
int current_branch(const char* path, EditorBuffer* out);

// IndexActions.cpp: the index entry of one path, and the work tree from it.
int stage(const char* path);
int unstage(const char* path);
int discard(const char* path);

// Commit.cpp: the index as a new commit on HEAD's branch.
int commit(const char* repo_root, const char* message);

// Ignore.cpp: one literal line for the path in the root ".gitignore".
int ignore(const char* path);

// SideBySide.cpp: one file's aligned rows and its hunks.
int side_by_side(const char* path, int mode, EditorSideBySideDiff** diff, EditorVcsHunkList** hunks);
void free_diff(EditorSideBySideDiff* diff) noexcept;
void free_hunks(EditorVcsHunkList* hunks) noexcept;

// ApplyHunk.cpp: one hunk of a side-by-side diff staged, unstaged or discarded.
int apply_hunk(const char* path, int action, int hunk_index);

// LineHunks.cpp: an unsaved buffer against HEAD.
int line_hunks(const char* path, const char* text, size_t length, EditorVcsLineHunk** out, size_t* count);
void free_line_hunks(EditorVcsLineHunk* hunks) noexcept;
int peek_hunk(const char* path, const char* text, size_t length, int line, EditorVcsPeekHunk* out);
void free_peek(EditorVcsPeekHunk* peek) noexcept;

}  // namespace git_provider
