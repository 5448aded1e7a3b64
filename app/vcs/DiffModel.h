// The picture of one side-by-side diff tab: the rows of one file's line diff
// in display order, its hunks, the added and removed line counts, the
// file's labels, and the two flags that decide which hunk actions apply.
// The provider computes all of it; DiffView::from_abi copies its records
// into a model, and MainWindow::build_diff_model asks the provider for them.
//
//   DiffModel model = DiffView::from_abi(diff, hunks, path, mode);
//   if (model.additions == 0 && model.deletions == 0) ...  // "No changes"
//
// A plain value type; copies share the lists and strings.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>

namespace kiv_app {

// An intra-line highlight, in UTF-16 code units of its row's text.
struct DiffSpan {
  std::int32_t start = 0;
  std::int32_t length = 0;

  friend bool operator==(const DiffSpan&, const DiffSpan&) = default;
};

struct DiffRow {
  // Row kinds; any other value is drawn like context.
  static constexpr std::int32_t kContext = 0;
  static constexpr std::int32_t kAdded = 1;    // new side only
  static constexpr std::int32_t kRemoved = 2;  // old side only

  std::int32_t kind = kContext;
  std::int32_t old_line = 0;  // 1-based; below 1: no line on the old side
  std::int32_t new_line = 0;  // 1-based; below 1: no line on the new side
  QString text;               // without its line break
  QList<DiffSpan> spans;      // in the provider's order

  friend bool operator==(const DiffRow&, const DiffRow&) = default;
};

// A hunk's line ranges (1-based starts) and its unified-diff header line.
struct DiffHunk {
  std::int32_t old_start = 0;
  std::int32_t old_count = 0;
  std::int32_t new_start = 0;
  std::int32_t new_count = 0;
  QString header;

  friend bool operator==(const DiffHunk&, const DiffHunk&) = default;
};

struct DiffModel {
  // The diff modes, as the provider numbers them.
  static constexpr int kIndexToWorkTree = 0;  // the unstaged changes
  static constexpr int kHeadToIndex = 1;      // the staged changes

  QList<DiffRow> rows;    // display order
  QList<DiffHunk> hunks;  // a hunk's position is the index hunk actions pass back
  std::int32_t additions = 0;  // as the provider counts them, never from the rows
  std::int32_t deletions = 0;
  QString head_label;   // the old side's revision, under "HEAD"
  QString path;         // absolute; empty: the tab ignores every action
  QString file_name;    // the path's last component
  QString folder_name;  // the last component of the folder holding the file
  std::int32_t staged = 0;  // 1: HEAD against the index; 0: the index against the working tree
  bool untracked = false;   // the provider reports the file untracked: no Discard

  // Both counts 0: the two sides are equal.
  bool has_changes() const { return additions != 0 || deletions != 0; }

  friend bool operator==(const DiffModel&, const DiffModel&) = default;
};

}  // namespace kiv_app
