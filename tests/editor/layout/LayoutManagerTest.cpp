#include "editor/layout/LayoutManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LayoutFakes.h"
#include "editor/document/Document.h"
#include "editor/layout/Wrap.h"

namespace {

using editor::Document;
using editor::FoldRange;
using editor::FoldView;
using editor::layout::LayoutManager;
using editor::layout::ParagraphLayout;
using editor::layout::RowRef;
using editor::layout::VisualPos;
using editor::layout::WrapIndentMode;
using layout_test::FixedMeasurer;
using layout_test::SimpleSegmenter;

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? "\n" : "") + std::string("line") + std::to_string(i);
  return text;
}

// A document, a manager over it with 8 px glyphs and the document's changes
// forwarded to the manager, as the text view wires them.
class LayoutManagerTest : public ::testing::Test {
 protected:
  void open(const std::string& text, bool wrap = false, float width = 80.f) {
    document_.replace_all(text);
    manager_ = std::make_unique<LayoutManager>(document_, measurer_, segmenter_, 4);
    subscription_ = document_.add_listener([this](const Document::Change& change) { manager_->on_text_changed(change); });
    manager_->set_wrap_enabled(wrap);
    manager_->on_width_changed(width);
  }

  // What a background worker would produce for the paragraph right now.
  ParagraphLayout worker_layout(std::uint32_t paragraph) const {
    return editor::layout::wrap_paragraph(manager_->line_text(paragraph), manager_->effective_wrap_width(), measurer_,
                                          segmenter_, manager_->tab_width(), manager_->wrap_indent_mode(), false);
  }

  const ParagraphLayout* cached(std::uint32_t paragraph) const {
    return manager_->cache().peek(paragraph, manager_->layout_epoch(), manager_->effective_wrap_width(),
                                  measurer_.generation(), manager_->indent_stamp());
  }

  std::uint64_t line_start(std::uint32_t paragraph) const { return document_.table().offset_of_line(paragraph); }

  FixedMeasurer measurer_;
  SimpleSegmenter segmenter_;
  Document document_;
  std::unique_ptr<LayoutManager> manager_;
  Document::Subscription subscription_;
};

TEST_F(LayoutManagerTest, WrapOffGivesOneRowPerParagraph) {
  open("a\nbb\r\nccc");
  EXPECT_EQ(manager_->total_rows(), 3);
  EXPECT_EQ(manager_->effective_wrap_width(), editor::layout::kUnwrappedWidth);
  const RowRef row = manager_->row_at(1);
  EXPECT_EQ(row.line, 1u);
  EXPECT_EQ(row.paragraph, 1u);
  EXPECT_EQ(row.row, 0);
  EXPECT_TRUE(row.first_row);
  EXPECT_EQ(row.start, 0u);
  EXPECT_EQ(row.end, 2u) << "the line break is not part of the row";
  EXPECT_EQ(manager_->row_at(99).line, 2u);
  EXPECT_EQ(manager_->row_at(-4).line, 0u);
  EXPECT_EQ(manager_->line_text(1), "bb");
  EXPECT_EQ(manager_->viewport_width(), 80.f) << "the width is kept while wrap is off";
}

TEST_F(LayoutManagerTest, WrapWidthNeverBelowOneSpace) {
  open("abc", true, 3.f);
  EXPECT_EQ(manager_->effective_wrap_width(), measurer_.space_advance());
  EXPECT_EQ(manager_->layout_of(0).rows.size(), 3u);
}

TEST_F(LayoutManagerTest, IngestedLayoutReplacesTheOneRowEstimate) {
  open("short\n" + std::string(45, 'x') + "\nshort", true);
  EXPECT_EQ(manager_->total_rows(), 3) << "building the index lays nothing out";
  EXPECT_EQ(manager_->cache().size(), 0u);
  ParagraphLayout layout = worker_layout(1);
  ASSERT_EQ(layout.rows.size(), 5u);
  EXPECT_TRUE(manager_->ingest(1, std::move(layout), manager_->text_version(), manager_->effective_wrap_width(),
                               measurer_.generation(), manager_->indent_stamp()));
  EXPECT_EQ(manager_->total_rows(), 7);
  EXPECT_EQ(manager_->effective_rows(1), 5);
  ASSERT_NE(cached(1), nullptr);
  EXPECT_EQ(manager_->row_at(5).row, 4);
  EXPECT_EQ(manager_->row_at(6).line, 2u);
  manager_->on_folds_changed();
  EXPECT_EQ(manager_->total_rows(), 7) << "a rebuild keeps the counts of current cached layouts";
  manager_->on_width_changed(120.f);
  EXPECT_EQ(manager_->total_rows(), 3) << "a new width makes every layout stale";
}

TEST_F(LayoutManagerTest, IngestRefusesStaleResults) {
  struct Case {
    const char* name;
    std::uint32_t paragraph;
    std::int64_t version_delta;
    float width_delta;
    std::uint64_t generation_delta;
    std::uint64_t stamp_delta;
    bool empty_rows;
  };
  const std::vector<Case> cases = {
      {"older text version", 1, -1, 0.f, 0, 0, false},
      {"other width", 1, 0, 0.5f, 0, 0, false},
      {"other font generation", 1, 0, 0.f, 1, 0, false},
      {"other indent stamp", 1, 0, 0.f, 0, 1, false},
      {"paragraph at the line count", 3, 0, 0.f, 0, 0, false},
      {"no rows", 1, 0, 0.f, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open("a\n" + std::string(45, 'x') + "\nb", true);
    document_.insert(0, "z", 0);  // the text version moves past its first value
    ParagraphLayout layout = worker_layout(1);
    if (c.empty_rows) layout.rows.clear();
    const std::int64_t before = manager_->total_rows();
    EXPECT_FALSE(manager_->ingest(c.paragraph, std::move(layout), manager_->text_version() + c.version_delta,
                                  manager_->effective_wrap_width() + c.width_delta,
                                  measurer_.generation() + c.generation_delta,
                                  manager_->indent_stamp() + c.stamp_delta));
    EXPECT_EQ(manager_->total_rows(), before);
    EXPECT_EQ(manager_->cache().peek(1, manager_->layout_epoch(), manager_->effective_wrap_width() + c.width_delta,
                                     measurer_.generation() + c.generation_delta,
                                     manager_->indent_stamp() + c.stamp_delta),
              nullptr);
  }
}

TEST_F(LayoutManagerTest, IngestWhileWrapIsOffKeepsOneRow) {
  open("a\nb", false);
  ParagraphLayout layout = worker_layout(0);
  layout.rows.resize(3, layout.rows[0]);
  EXPECT_TRUE(manager_->ingest(0, std::move(layout), manager_->text_version(), editor::layout::kUnwrappedWidth,
                               measurer_.generation(), manager_->indent_stamp()));
  EXPECT_EQ(manager_->total_rows(), 2);
}

TEST_F(LayoutManagerTest, IngestRowCounts) {
  open(numbered_lines(10), true);
  const FoldView folds({{2, 3}}, 10);  // hides paragraph 3
  manager_->set_fold_view(&folds);
  const auto ingest = [&](std::uint32_t first, const std::vector<int>& counts, std::uint64_t version) {
    return manager_->ingest_row_counts(first, counts, version, manager_->effective_wrap_width(),
                                       measurer_.generation(), manager_->indent_stamp());
  };
  EXPECT_EQ(ingest(8, {4, 4, 4, 4, 4}, manager_->text_version()), 2u);
  EXPECT_EQ(manager_->index().row_count(8), 4);
  EXPECT_EQ(manager_->index().row_count(9), 4);
  EXPECT_EQ(ingest(2, {2, 6, 0}, manager_->text_version()), 3u);
  EXPECT_EQ(manager_->index().row_count(2), 2);
  EXPECT_EQ(manager_->index().row_count(3), 0) << "hidden paragraphs take no rows whatever was counted";
  EXPECT_EQ(manager_->index().row_count(4), 1) << "a visible paragraph has at least one row";
  EXPECT_EQ(manager_->total_rows(), 1 + 1 + 2 + 0 + 1 + 3 + 4 + 4);
  EXPECT_EQ(ingest(0, {7}, manager_->text_version() + 1), 0u);
  EXPECT_EQ(ingest(0, {}, manager_->text_version()), 0u);
  EXPECT_EQ(manager_->index().row_count(0), 1);
}

TEST_F(LayoutManagerTest, TypingRelaysOnlyTheEditedParagraph) {
  open(numbered_lines(12), true, 48.f);
  std::vector<const ParagraphLayout*> before;
  for (std::uint32_t p = 5; p <= 9; ++p) before.push_back(&manager_->layout_of(p));
  const std::uint64_t version = manager_->text_version();
  const std::uint64_t epoch = manager_->layout_epoch();
  const std::int64_t rows = manager_->total_rows();

  document_.insert(line_start(7) + 2, "xx", 0);  // "lixxne7": 7 glyphs, 2 rows at 48 px
  EXPECT_EQ(manager_->text_version(), version + 1);
  EXPECT_EQ(manager_->layout_epoch(), epoch);
  for (std::uint32_t p : {5u, 6u, 8u, 9u}) EXPECT_EQ(cached(p), before[p - 5]) << "paragraph " << p;
  ASSERT_NE(cached(7), nullptr) << "the edited paragraph is laid out again at once";
  EXPECT_EQ(cached(7)->rows.back().end, 7u);
  EXPECT_EQ(manager_->effective_rows(7), 2);
  EXPECT_EQ(manager_->total_rows(), rows + 1);
}

TEST_F(LayoutManagerTest, LineBreaksRenumberTheFollowingParagraphs) {
  open(numbered_lines(12), true);
  std::vector<const ParagraphLayout*> before;
  for (std::uint32_t p = 0; p < 12; ++p) before.push_back(&manager_->layout_of(p));

  document_.insert(line_start(7) + 1, "a\nb\nc", 0);
  EXPECT_EQ(manager_->total_rows(), 14);
  for (std::uint32_t p = 0; p < 7; ++p) EXPECT_EQ(cached(p), before[p]) << "paragraph " << p;
  for (std::uint32_t p = 7; p < 10; ++p) EXPECT_EQ(cached(p), nullptr) << "paragraph " << p;
  for (std::uint32_t p = 8; p < 12; ++p) EXPECT_EQ(cached(p + 2), before[p]) << "paragraph " << p << " moved to " << p + 2;

  document_.erase(line_start(1) - 1, 1, 0);  // joins paragraphs 0 and 1
  EXPECT_EQ(manager_->total_rows(), 13);
  EXPECT_EQ(cached(0), nullptr);
  EXPECT_EQ(cached(1), before[2]);
  EXPECT_EQ(cached(2), before[3]);
  EXPECT_EQ(manager_->line_text(0), "line0line1");
}

TEST_F(LayoutManagerTest, ChangesThatLeaveLayoutAlone) {
  open(numbered_lines(3), true);
  manager_->layout_of(1);
  const std::uint64_t version = manager_->text_version();
  const std::uint64_t epoch = manager_->layout_epoch();
  for (auto kind : {Document::Change::Kind::IndexProgress, Document::Change::Kind::EncodingChanged}) {
    manager_->on_text_changed(Document::Change{kind, 0, {}});
  }
  EXPECT_EQ(manager_->text_version(), version);
  EXPECT_EQ(manager_->layout_epoch(), epoch);
  EXPECT_NE(cached(1), nullptr);

  manager_->on_text_changed(Document::Change{Document::Change::Kind::EolChanged, 0, {}});
  EXPECT_EQ(manager_->text_version(), version + 1);
  EXPECT_EQ(manager_->layout_epoch(), epoch + 1);
  EXPECT_EQ(manager_->cache().size(), 0u);

  manager_->layout_of(1);
  manager_->on_line_count_changed();
  EXPECT_EQ(manager_->cache().size(), 0u);
  EXPECT_EQ(manager_->text_version(), version + 2) << "work made for the estimated line starts is refused";
}

TEST_F(LayoutManagerTest, SettingsStartANewEpochOnlyWhenTheyChange) {
  open(numbered_lines(3), true);
  struct Case {
    const char* name;
    std::function<void(LayoutManager&)> apply;
    bool new_epoch;
    bool new_indent_stamp;
  };
  const std::vector<Case> cases = {
      {"same wrap", [](LayoutManager& m) { m.set_wrap_enabled(true); }, false, false},
      {"tab width 0 is the default 4", [](LayoutManager& m) { m.set_tab_width(0); }, false, false},
      {"same width", [](LayoutManager& m) { m.on_width_changed(80.f); }, false, false},
      {"same indent mode", [](LayoutManager& m) { m.set_wrap_indent_mode(WrapIndentMode::None); }, false, false},
      {"tab width", [](LayoutManager& m) { m.set_tab_width(8); }, true, false},
      {"width", [](LayoutManager& m) { m.on_width_changed(81.f); }, true, false},
      {"indent mode", [](LayoutManager& m) { m.set_wrap_indent_mode(WrapIndentMode::Deep); }, true, true},
      {"cell grid", [](LayoutManager& m) { m.set_cell_grid(true); }, true, false},
      {"font", [](LayoutManager& m) { m.on_font_changed(); }, true, false},
      {"wrap off", [](LayoutManager& m) { m.set_wrap_enabled(false); }, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager_->layout_of(0);
    const std::uint64_t epoch = manager_->layout_epoch();
    const std::uint64_t stamp = manager_->indent_stamp();
    c.apply(*manager_);
    EXPECT_EQ(manager_->layout_epoch(), epoch + (c.new_epoch ? 1 : 0));
    EXPECT_EQ(manager_->indent_stamp(), stamp + (c.new_indent_stamp ? 1 : 0));
    EXPECT_EQ(manager_->cache().size(), c.new_epoch ? 0u : 1u);
  }
  manager_->layout_of(0);
  const std::uint64_t epoch = manager_->layout_epoch();
  manager_->on_width_changed(120.f);
  EXPECT_EQ(manager_->layout_epoch(), epoch) << "a width change while wrap is off keeps every layout";
  EXPECT_EQ(manager_->cache().size(), 1u);
  EXPECT_EQ(manager_->viewport_width(), 120.f);
  manager_->set_wrap_enabled(true);
  EXPECT_EQ(manager_->effective_wrap_width(), 120.f) << "the stored width applies once wrap is on";
}

TEST_F(LayoutManagerTest, VisualRowsAtWrapBoundaries) {
  open("ab\nabcdefghij\ncd\nef", true, 40.f);  // paragraph 1: rows [0, 5) and [5, 10)
  struct Case {
    std::uint64_t byte;
    std::int64_t row;
  };
  for (const Case& c : std::vector<Case>{{0, 1}, {4, 1}, {5, 1}, {6, 2}, {10, 2}, {99, 2}}) {
    EXPECT_EQ(manager_->visual_row_of(1, c.byte), c.row) << "byte " << c.byte;
  }
  manager_->lay_out_all();
  EXPECT_EQ(manager_->total_rows(), 5);
  EXPECT_EQ(manager_->first_visual_row_of(2), 3);
  EXPECT_EQ(manager_->row_at(2).start, 5u);
  EXPECT_FALSE(manager_->row_at(2).first_row);
  EXPECT_EQ(manager_->x_at(1, 1, 7), 16.f) << "x counts from the row's text start";
  EXPECT_EQ(manager_->x_at(1, 1, 99), 40.f);
  EXPECT_EQ(manager_->x_at(1, 2, 7), 0.f);
  EXPECT_EQ(manager_->home_end_visual(1, 1, false).byte, 5u);
  EXPECT_EQ(manager_->home_end_visual(1, 9, true).byte, 10u);

  const FoldView folds({{0, 2}}, 4);
  manager_->set_fold_view(&folds);
  EXPECT_EQ(manager_->visual_row_of(2, 1), 0) << "a hidden paragraph answers its fold header's row";
  EXPECT_EQ(manager_->visual_row_of(3, 0), 1);
}

TEST_F(LayoutManagerTest, HiddenHeaderLeadsToTheVisibleOne) {
  open(numbered_lines(10));
  const FoldView folds({{1, 5}, {4, 8}}, 10);  // hides 2..8; header 4 is itself hidden
  manager_->set_fold_view(&folds);
  EXPECT_EQ(manager_->total_rows(), 3);
  EXPECT_EQ(manager_->first_visual_row_of(7), 1);
  EXPECT_EQ(manager_->first_visual_row_of(9), 2);
}

TEST_F(LayoutManagerTest, ByteAtXPicksTheNearestBoundary) {
  open("abcd");
  struct Case {
    float x;
    std::uint64_t byte;
  };
  for (const Case& c : std::vector<Case>{{4.f, 0}, {4.1f, 1}, {12.f, 1}, {-5.f, 0}, {31.f, 4}, {500.f, 4}}) {
    EXPECT_EQ(manager_->byte_at_x(0, 0, c.x), c.byte) << "x " << c.x;
  }
  EXPECT_EQ(manager_->byte_at_x(0, 1, 10.f), 0u);
  EXPECT_EQ(manager_->byte_at_x(0, -1, 10.f), 0u);
}

TEST_F(LayoutManagerTest, ByteAtXTakesTheFirstOfBoundariesAtOneX) {
  const std::string zwsp = "\xE2\x80\x8B";  // its own cluster, advance 0
  measurer_.set_advance(zwsp, 0.f);
  open("a" + zwsp + "b" + zwsp);  // boundaries at x 0, 8, 8, 16, 16 (bytes 0, 1, 4, 5, 8)
  struct Case {
    float x;
    std::uint64_t byte;
  };
  for (const Case& c : std::vector<Case>{{8.f, 1}, {10.f, 1}, {12.f, 1}, {12.5f, 5}, {16.f, 5}, {40.f, 5}}) {
    EXPECT_EQ(manager_->byte_at_x(0, 0, c.x), c.byte) << "x " << c.x;
  }
  EXPECT_EQ(manager_->move_visual(0, 0, 0, 0, 10.f).byte, 1u);
}

TEST_F(LayoutManagerTest, MoveVisualClampsAndSkipsFolds) {
  open("abcdefghij\nxy\nq\nq\nq\nlast line", true, 40.f);
  const FoldView folds({{1, 4}}, 6);
  manager_->set_fold_view(&folds);
  manager_->lay_out_all();
  ASSERT_EQ(manager_->total_rows(), 2 + 1 + 2);
  struct Case {
    const char* name;
    std::uint32_t paragraph;
    int row;
    int delta;
    float x;
    VisualPos expected;
  };
  const std::vector<Case> cases = {
      {"up from the first row", 0, 0, -1, 16.f, {0, 0, 2}},
      {"down within a wrapped paragraph", 0, 0, 1, 16.f, {0, 1, 7}},
      {"down into a short row", 0, 1, 1, 30.f, {1, 0, 2}},
      {"down over the folded lines", 1, 0, 1, 0.f, {5, 0, 0}},
      {"down from the last row", 5, 1, 1, 8.f, {5, 1, 6}},
      {"far down", 0, 0, 50, 0.f, {5, 1, 5}},
      {"far up", 5, 1, -50, 0.f, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VisualPos pos = manager_->move_visual(c.paragraph, c.row, 0, c.delta, c.x);
    EXPECT_EQ(pos.paragraph, c.expected.paragraph);
    EXPECT_EQ(pos.row, c.expected.row);
    EXPECT_EQ(pos.byte, c.expected.byte);
  }
}

TEST_F(LayoutManagerTest, SameFoldsKeepTheIndex) {
  open(numbered_lines(10), true);
  EXPECT_TRUE(manager_->set_fold_view(nullptr)) << "the first view is always installed";
  // A worker's counts that a rebuild would replace by the one-row estimate.
  manager_->ingest_row_counts(9, {3}, manager_->text_version(), manager_->effective_wrap_width(),
                              measurer_.generation(), manager_->indent_stamp());
  const std::uint64_t generation = manager_->index_generation();
  const FoldView folds({{2, 4}, {6, 7}}, 10);
  EXPECT_TRUE(manager_->set_fold_view(&folds));
  EXPECT_EQ(manager_->total_rows(), 7) << "a rebuild counts paragraph 9 as one row again";
  EXPECT_EQ(manager_->index_generation(), generation + 1) << "the rebuild tells the counting worker";
  manager_->ingest_row_counts(9, {3}, manager_->text_version(), manager_->effective_wrap_width(),
                              measurer_.generation(), manager_->indent_stamp());
  const FoldView reordered({{6, 7}, {2, 4}}, 10);
  EXPECT_FALSE(manager_->set_fold_view(&reordered));
  EXPECT_EQ(manager_->total_rows(), 9);
  EXPECT_EQ(manager_->index_generation(), generation + 1) << "the same folds keep the counts";
  EXPECT_TRUE(manager_->set_fold_view(nullptr));
  EXPECT_EQ(manager_->total_rows(), 10);
}

TEST_F(LayoutManagerTest, ContinuationRowsCarryTheIndent) {
  open("    abcd efgh", true, 100.f);
  manager_->set_wrap_indent_mode(WrapIndentMode::Same);
  manager_->lay_out_all();
  ASSERT_EQ(manager_->total_rows(), 2);
  EXPECT_EQ(manager_->row_at(0).indent, 0.f);
  EXPECT_EQ(manager_->row_at(1).indent, 32.f);
  EXPECT_EQ(manager_->row_at(1).start, 9u);
}

}  // namespace
