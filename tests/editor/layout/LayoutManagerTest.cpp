/*
 * Checks how the layout manager turns paragraphs into visual rows, and how its row counts, cached
 * layouts and positions follow edits, folds, width and settings. Text edits reach the manager
 * through the document's listener, while folds, settings and worker results are handed to it
 * directly, the results together with the version, width, font generation and indent stamp they
 * were made for. A freshly built index gives a visible paragraph one row, so tests that need real
 * heights lay paragraphs out or ingest counts first. With 8 px glyphs, a width of 80 holds ten
 * glyphs a row.
 */
#include "editor/layout/LayoutManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LayoutFakes.h"
#include "editor/document/Document.h"
#include "editor/layout/Wrap.h"
#include "editor/text/BufferLineIndex.h"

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
  // The text is loaded before the new manager exists, so the manager starts from the finished
  // document and not from a change notice. The listener reads manager_ at each call, so it follows
  // the pointer when a test opens a second document.
  void open(const std::string& text, bool wrap = false, float width = 80.f) {
    document_.replace_all(text);
    manager_ = std::make_unique<LayoutManager>(document_, measurer_, segmenter_, 4);
    subscription_ = document_.add_listener([this](const Document::Change& change) { manager_->on_text_changed(change); });
    manager_->set_wrap_enabled(wrap);
    manager_->on_width_changed(width);
  }

  // A document indexed progressively in blocks of `block` bytes, of which
  // only the first is in, so its line count is an estimate.
  void open_progressive(const std::string& text, std::uint64_t block, bool wrap) {
    // Block 0 goes in before the manager is built, so the manager sizes its index from the
    // estimated line count. No width is set here; the tests that use this feed in row counts or
    // leave wrap off, and do not depend on where lines wrap.
    document_.replace_all(text);
    document_.mutable_table().seed_progressive(text, block);
    ingest_block(0);
    manager_ = std::make_unique<LayoutManager>(document_, measurer_, segmenter_, 4);
    subscription_ = document_.add_listener([this](const Document::Change& change) { manager_->on_text_changed(change); });
    manager_->set_wrap_enabled(wrap);
  }

  void ingest_block(std::uint64_t block) {
    const editor::PieceTable& table = document_.table();
    document_.ingest_index_block(block, editor::scan_block(table.original_block_bytes(block)), table.version());
  }

  // The counts of every paragraph as the index holds them.
  std::vector<int> index_counts() const {
    std::vector<int> counts;
    for (std::uint32_t p = 0; p < manager_->index().size(); ++p) counts.push_back(manager_->index().row_count(p));
    return counts;
  }

  // Sends the manager's own current values along with the counts, so they are not turned away as
  // stale. The tests for refusal call the manager directly with altered values.
  void ingest_counts(std::uint32_t first, const std::vector<int>& counts) {
    manager_->ingest_row_counts(first, counts, manager_->text_version(), manager_->effective_wrap_width(),
                                measurer_.generation(), manager_->indent_stamp());
  }

  // What a background worker would produce for the paragraph right now.
  ParagraphLayout worker_layout(std::uint32_t paragraph) const {
    // Wraps the text directly and not through layout_of, so neither the cache nor the row index
    // changes until the test hands the result to ingest.
    return editor::layout::wrap_paragraph(manager_->line_text(paragraph), manager_->effective_wrap_width(), measurer_,
                                          segmenter_, manager_->tab_width(), manager_->wrap_indent_mode(), false);
  }

  // Returns the stored layout itself, so tests can compare addresses: an equal pointer shows that
  // an entry was kept or renumbered, not laid out again. Null means absent or stale, since the
  // lookup uses the current epoch, width, generation and stamp.
  const ParagraphLayout* cached(std::uint32_t paragraph) const {
    return manager_->cache().peek(paragraph, manager_->layout_epoch(), manager_->effective_wrap_width(),
                                  measurer_.generation(), manager_->indent_stamp());
  }

  std::uint64_t line_start(std::uint32_t paragraph) const { return document_.table().offset_of_line(paragraph); }

  // Members are destroyed in reverse order, so the subscription goes first, then the manager, and
  // last the document, segmenter and measurer the manager was built from. Keep that order when
  // adding fields.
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
  // Row numbers outside the document clamp to the last and the first row.
  EXPECT_EQ(manager_->row_at(99).line, 2u);
  EXPECT_EQ(manager_->row_at(-4).line, 0u);
  EXPECT_EQ(manager_->line_text(1), "bb");
  EXPECT_EQ(manager_->viewport_width(), 80.f) << "the width is kept while wrap is off";
}

TEST_F(LayoutManagerTest, WrapWidthNeverBelowOneSpace) {
  // 3 px is less than the 8 px space, so the wrap width becomes 8 and each of the three glyphs
  // gets a row of its own.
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
  // Each case spoils one condition and leaves the others valid. The text has paragraphs 0 to 2, so
  // 3 is the first number past the end.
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
    // The version is unsigned: were it 0, a delta of -1 would wrap around to a huge number instead
    // of naming an older text.
    document_.insert(0, "z", 0);  // the text version moves past its first value
    ParagraphLayout layout = worker_layout(1);
    if (c.empty_rows) layout.rows.clear();
    const std::int64_t before = manager_->total_rows();
    EXPECT_FALSE(manager_->ingest(c.paragraph, std::move(layout), manager_->text_version() + c.version_delta,
                                  manager_->effective_wrap_width() + c.width_delta,
                                  measurer_.generation() + c.generation_delta,
                                  manager_->indent_stamp() + c.stamp_delta));
    EXPECT_EQ(manager_->total_rows(), before);
    // Looks with the same shifted values that were passed to ingest, so a layout for paragraph 1
    // filed under them would be found.
    EXPECT_EQ(manager_->cache().peek(1, manager_->layout_epoch(), manager_->effective_wrap_width() + c.width_delta,
                                     measurer_.generation() + c.generation_delta,
                                     manager_->indent_stamp() + c.stamp_delta),
              nullptr);
  }
}

TEST_F(LayoutManagerTest, IngestWhileWrapIsOffKeepsOneRow) {
  open("a\nb", false);
  ParagraphLayout layout = worker_layout(0);
  // Forces three rows on a one-row layout. With wrap off the result is still accepted, but the
  // index must go on counting one row for the paragraph.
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
  // Only paragraphs 8 and 9 exist from here on, so two of the five counts are taken and the rest
  // are dropped. The return value is the number taken, and the hidden paragraph in the next call
  // is included in it although its count is stored as 0.
  EXPECT_EQ(ingest(8, {4, 4, 4, 4, 4}, manager_->text_version()), 2u);
  EXPECT_EQ(manager_->index().row_count(8), 4);
  EXPECT_EQ(manager_->index().row_count(9), 4);
  EXPECT_EQ(ingest(2, {2, 6, 0}, manager_->text_version()), 3u);
  EXPECT_EQ(manager_->index().row_count(2), 2);
  EXPECT_EQ(manager_->index().row_count(3), 0) << "hidden paragraphs take no rows whatever was counted";
  EXPECT_EQ(manager_->index().row_count(4), 1) << "a visible paragraph has at least one row";
  EXPECT_EQ(manager_->total_rows(), 1 + 1 + 2 + 0 + 1 + 3 + 4 + 4);
  // A version ahead of the manager's is refused just like an older one: the match has to be exact.
  EXPECT_EQ(ingest(0, {7}, manager_->text_version() + 1), 0u);
  EXPECT_EQ(ingest(0, {}, manager_->text_version()), 0u);
  EXPECT_EQ(manager_->index().row_count(0), 1);
}

TEST_F(LayoutManagerTest, TypingRelaysOnlyTheEditedParagraph) {
  open(numbered_lines(12), true, 48.f);
  // Holds on to the addresses of five cached layouts while more are added, so this relies on a
  // stored layout staying where it is. Comparing addresses after the edit tells a kept layout from
  // an equal one made anew.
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

  // Two breaks go into paragraph 7, so 7 to 9 hold edited or new text and lose their layouts,
  // while 8 to 11 become 10 to 13. Unlike typing within a line, this does not lay the edited
  // paragraph out again at once.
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
  // Neither kind alters characters or line breaks as the manager sees them, so the version and the
  // cached layouts must survive. A changed line ending, tested below, moves both version and epoch
  // and empties the cache.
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
  // The cases run in order on one manager, and each starts from the settings the last one left.
  // The "same" cases must come first, while the values from open still hold, and "wrap off" must
  // come last, since the checks after the loop need wrap off.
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
    // Puts exactly one layout in the cache, so its size afterwards tells whether the setting
    // emptied it (0) or left it alone (1).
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
  // At 40 px a row holds five glyphs. Paragraph 0 takes visual row 0 and paragraph 1 takes rows 1
  // and 2.
  open("ab\nabcdefghij\ncd\nef", true, 40.f);  // paragraph 1: rows [0, 5) and [5, 10)
  struct Case {
    std::uint64_t byte;
    std::int64_t row;
  };
  // Byte 5 is both the end of the first row and the start of the second, and as a bare offset it
  // belongs to the upper one. Byte 99 is past the end and answers the last row. These lookups
  // already see both rows before lay_out_all has run.
  for (const Case& c : std::vector<Case>{{0, 1}, {4, 1}, {5, 1}, {6, 2}, {10, 2}, {99, 2}}) {
    EXPECT_EQ(manager_->visual_row_of(1, c.byte), c.row) << "byte " << c.byte;
  }
  manager_->lay_out_all();
  EXPECT_EQ(manager_->total_rows(), 5);
  EXPECT_EQ(manager_->first_visual_row_of(2), 3);
  EXPECT_EQ(manager_->row_at(2).start, 5u);
  EXPECT_FALSE(manager_->row_at(2).first_row);
  // Byte 7 is two glyphs past the row start at 5, hence 16 px. An offset past the row stops at its
  // end, 5 * 8 = 40, and a row the paragraph does not have gives 0. home_end_visual differs there:
  // row 9 falls back to the last row.
  EXPECT_EQ(manager_->x_at(1, 1, 7), 16.f) << "x counts from the row's text start";
  EXPECT_EQ(manager_->x_at(1, 1, 99), 40.f);
  EXPECT_EQ(manager_->x_at(1, 2, 7), 0.f);
  EXPECT_EQ(manager_->home_end_visual(1, 1, false).byte, 5u);
  EXPECT_EQ(manager_->home_end_visual(1, 9, true).byte, 10u);

  // A fold keeps its first paragraph visible and hides the rest, so paragraphs 1 and 2 vanish and
  // paragraph 3 moves up to row 1.
  const FoldView folds({{0, 2}}, 4);
  manager_->set_fold_view(&folds);
  EXPECT_EQ(manager_->visual_row_of(2, 1), 0) << "a hidden paragraph answers its fold header's row";
  EXPECT_EQ(manager_->visual_row_of(3, 0), 1);
}

TEST_F(LayoutManagerTest, HiddenHeaderLeadsToTheVisibleOne) {
  open(numbered_lines(10));
  // Visible are 0, 1 and 9. Paragraph 7 lies only in the fold headed by 4, but 4 is hidden by the
  // fold of 1, so the search must go on to 1 and answer its row.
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
  // Boundaries lie at 0, 8, 16, 24 and 32 px. An exact midpoint such as 4 or 12 goes to the left
  // one and anything beyond it to the right; x outside the text goes to the nearer end.
  for (const Case& c : std::vector<Case>{{4.f, 0}, {4.1f, 1}, {12.f, 1}, {-5.f, 0}, {31.f, 4}, {500.f, 4}}) {
    EXPECT_EQ(manager_->byte_at_x(0, 0, c.x), c.byte) << "x " << c.x;
  }
  // Paragraph 0 has only row 0; any other row number answers byte 0 whatever the x.
  EXPECT_EQ(manager_->byte_at_x(0, 1, 10.f), 0u);
  EXPECT_EQ(manager_->byte_at_x(0, -1, 10.f), 0u);
}

TEST_F(LayoutManagerTest, ByteAtXTakesTheFirstOfBoundariesAtOneX) {
  const std::string zwsp = "\xE2\x80\x8B";  // its own cluster, advance 0
  // Set before open, because changing an advance does not change the measurer's generation, and
  // layouts already cached would keep the old widths.
  measurer_.set_advance(zwsp, 0.f);
  open("a" + zwsp + "b" + zwsp);  // boundaries at x 0, 8, 8, 16, 16 (bytes 0, 1, 4, 5, 8)
  struct Case {
    float x;
    std::uint64_t byte;
  };
  // 12 is midway between 8 and 16 and goes left, to byte 1 and not to byte 4 at the same x. 12.5
  // goes right, to byte 5 and not to byte 8.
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
  // Paragraph 0 wraps into two rows, "xy" takes one, the three folded lines behind it take none,
  // and "last line" breaks after its space into [0, 5) and [5, 9).
  ASSERT_EQ(manager_->total_rows(), 2 + 1 + 2);
  struct Case {
    const char* name;
    std::uint32_t paragraph;
    int row;
    int delta;
    float x;
    VisualPos expected;
  };
  // A move past either end stays on the outermost row but still applies x: up from the first row
  // with x 16 gives byte 2. In a row too short for x the caret lands at its end, so x 30 in "xy"
  // gives byte 2.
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
  // The same folds in another order must compare equal. Three of the ten paragraphs are hidden;
  // with paragraph 9 at three rows the total is 6 + 3 = 9, and a needless rebuild would bring it
  // back to 7.
  const FoldView reordered({{6, 7}, {2, 4}}, 10);
  EXPECT_FALSE(manager_->set_fold_view(&reordered));
  EXPECT_EQ(manager_->total_rows(), 9);
  EXPECT_EQ(manager_->index_generation(), generation + 1) << "the same folds keep the counts";
  EXPECT_TRUE(manager_->set_fold_view(nullptr));
  EXPECT_EQ(manager_->total_rows(), 10);
}

TEST_F(LayoutManagerTest, ContinuationRowsCarryTheIndent) {
  open("    abcd efgh", true, 100.f);
  // The leading four spaces are 32 px wide. All 13 glyphs need 104 px, more than the 100 there
  // are, so the line breaks after the space at byte 8 and the second row starts at byte 9, shifted
  // by those 32 px.
  manager_->set_wrap_indent_mode(WrapIndentMode::Same);
  manager_->lay_out_all();
  ASSERT_EQ(manager_->total_rows(), 2);
  EXPECT_EQ(manager_->row_at(0).indent, 0.f);
  EXPECT_EQ(manager_->row_at(1).indent, 32.f);
  EXPECT_EQ(manager_->row_at(1).start, 9u);
}

// A rebuild gives each paragraph what effective_rows says: none when
// hidden, a current cached layout's rows, else one.
TEST_F(LayoutManagerTest, RebuildsFromFoldsAndCachedLayouts) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += (i ? "\n" : "") + std::string(static_cast<std::size_t>(i % 4) * 6, 'x');
  open(text, true, 40.f);  // rows 1, 2, 3, 4, 1, 2, ...
  // Lays out only some paragraphs, so the folds below meet all the mixes of hidden or visible and
  // cached or not. With the fold {1, 8}, paragraph 2 is cached but hidden and counts 0, 9 is
  // cached and counts 2, and 10 was never laid out and counts 1.
  for (std::uint32_t p : {0u, 2u, 3u, 7u, 8u, 9u, 14u, 15u, 27u, 29u}) manager_->layout_of(p);
  const std::vector<std::vector<FoldRange>> fold_sets = {
      {}, {{1, 8}}, {{0, 3}, {13, 29}}, {{6, 20}, {8, 10}}, {{2, 3}, {7, 8}, {26, 29}}};
  for (const std::vector<FoldRange>& ranges : fold_sets) {
    SCOPED_TRACE(std::to_string(ranges.size()) + " folds");
    const FoldView folds(ranges, 30);
    manager_->set_fold_view(&folds);
    manager_->rebuild_index();
    std::int64_t total = 0;
    for (std::uint32_t p = 0; p < 30; ++p) {
      EXPECT_EQ(manager_->index().row_count(p), manager_->effective_rows(p)) << "paragraph " << p;
      total += manager_->effective_rows(p);
    }
    EXPECT_EQ(manager_->total_rows(), total);
  }
}

// Lines typed and removed move the counts of the paragraphs after them with
// those paragraphs; the edited paragraph and the new ones count one row, or
// none inside a fold. With wrap off that is exactly what a rebuild gives.
TEST_F(LayoutManagerTest, LineBreaksKeepEveryOtherCount) {
  struct Edit {
    const char* name;
    bool insert;
    std::uint32_t paragraph;  // of the offset, before the edit
    std::uint64_t column;
    std::string text;         // inserted, or as many bytes as are erased
    bool moves_the_fold;
  };
  // The edits build on each other, so a paragraph number refers to the text left by the edits
  // before it. The first three take 44 lines to 45, 47 and 46. Erasing 22 bytes from column 3 of
  // paragraph 30 then removes three breaks (4 + 7 + 7 + 4 bytes), leaving 43 lines, so paragraph
  // 42 is the last and its column 6 is the end of the text.
  const std::vector<Edit> edits = {
      {"a typed line break", true, 20, 2, "\n", false},
      {"a pasted paragraph", true, 25, 1, "x\ny\nz", false},
      {"a joined line", false, 10, 6, "\n", false},
      {"three lines erased", false, 30, 3, std::string(22, '.'), false},
      {"a line break at the end", true, 42, 6, "\n", false},
      {"a line break at the start", true, 0, 0, "\n", true},
  };
  for (const bool wrap : {false, true}) {
    for (const bool folded : {false, true}) {
      SCOPED_TRACE(std::string(wrap ? "wrap on" : "wrap off") + (folded ? ", folded" : ""));
      open(numbered_lines(44), wrap);
      const FoldView folds({{3, 6}}, 44);
      const FoldView* view = folded ? &folds : nullptr;
      manager_->set_fold_view(view);
      if (wrap) {
        std::vector<int> counts;
        // Gives neighbours different counts (1, 2, 3, 1, ...), so a count that ends up one
        // paragraph off is noticed.
        for (int p = 0; p < 44; ++p) counts.push_back(1 + p % 3);
        ingest_counts(0, counts);
      }
      std::vector<int> expected = index_counts();
      std::uint64_t generation = manager_->index_generation();
      for (const Edit& edit : edits) {
        // A line added above the fold would shift it, but this view keeps its fixed paragraph
        // numbers, so the expected counts would no longer fit.
        if (folded && edit.moves_the_fold) continue;
        SCOPED_TRACE(edit.name);
        const std::uint64_t offset = line_start(edit.paragraph) + edit.column;
        // Read before the erase, while the text to be removed is still there to count its breaks.
        const std::string changed = edit.insert ? edit.text : document_.table().substr(offset, edit.text.size());
        const auto breaks = static_cast<std::uint32_t>(std::count(changed.begin(), changed.end(), '\n'));
        if (edit.insert) {
          document_.insert(offset, edit.text, 0);
        } else {
          document_.erase(offset, edit.text.size(), 0);
        }
        const auto at = edit.paragraph;
        const int rows = manager_->fold_view().is_hidden(at) ? 0 : 1;
        // Builds the expectation without the manager's index: the edited paragraph falls back to
        // one row, inserted breaks add as many paragraphs behind it, and erased breaks remove as
        // many. All later counts shift along unchanged.
        expected[at] = rows;
        if (edit.insert) {
          expected.insert(expected.begin() + at + 1, breaks, rows);
        } else {
          expected.erase(expected.begin() + at + 1, expected.begin() + at + 1 + breaks);
        }
        ASSERT_EQ(manager_->index().size(), document_.table().line_count());
        ASSERT_EQ(index_counts(), expected);
        std::int64_t before = 0;
        for (std::uint32_t p = 0; p < expected.size(); ++p) {
          // Hidden paragraphs have no row that leads back to them, so the round trip from
          // paragraph to row and back is checked only for the others.
          if (expected[p] > 0) {
            ASSERT_EQ(manager_->first_visual_row_of(p), before) << "paragraph " << p;
            ASSERT_EQ(manager_->row_at(before).line, p) << "row " << before;
          }
          before += expected[p];
        }
        ASSERT_EQ(manager_->total_rows(), before);
        EXPECT_FALSE(manager_->set_fold_view(view)) << "folds before the edits stay where they are";
        EXPECT_EQ(manager_->index_generation(), generation) << "no count was forgotten";
        // With wrap on, a rebuild would replace the ingested counts by one row each, so the
        // comparison holds only with wrap off. The rebuild moves the index generation, which is
        // therefore read again for the next edit.
        if (!wrap) {
          manager_->rebuild_index();
          EXPECT_EQ(index_counts(), expected) << "a rebuild gives the same counts";
          generation = manager_->index_generation();
        }
      }
    }
  }
}

TEST_F(LayoutManagerTest, LineBreaksInsideAFoldStayHidden) {
  open(numbered_lines(20));
  const FoldView folds({{5, 9}}, 20);  // hides 6..9
  manager_->set_fold_view(&folds);
  // Paragraph 7 is hidden, so the two lines split from it are too. There are now 22 lines, 6 of
  // them hidden, which leaves the same 16 rows, and visual row 6 is the first line after the fold,
  // 12.
  document_.insert(line_start(7) + 2, "\n\n", 0);
  EXPECT_EQ(manager_->total_rows(), 16) << "the new lines are hidden";
  for (std::uint32_t p = 6; p <= 11; ++p) EXPECT_EQ(manager_->index().row_count(p), 0) << "paragraph " << p;
  EXPECT_EQ(manager_->row_at(6).line, 12u);
  const FoldView moved({{5, 11}}, 22);  // as the view moves the fold
  EXPECT_TRUE(manager_->set_fold_view(&moved));
  EXPECT_EQ(manager_->total_rows(), 16);
  EXPECT_EQ(manager_->row_at(6).line, 12u);
}

// Without wrap or folds the rows are the lines, and the index stores
// nothing per line whatever happens to the text.
TEST_F(LayoutManagerTest, UnwrappedLinesStoreNoCounts) {
  open(numbered_lines(100'000));
  document_.insert(line_start(50'000) + 3, "\n", 0);
  document_.insert(line_start(7), "a\nb\nc\n", 0);
  document_.erase(line_start(90'000) - 1, 1, 0);
  // Each offset is looked up in the text as the earlier edits left it. The line count goes from
  // 100,000 to 100,001, 100,004 and 100,003, and this erase of 30 whole lines leaves 99,973.
  document_.erase(line_start(10), line_start(40) - line_start(10), 0);
  manager_->on_line_count_changed();
  manager_->on_font_changed();
  EXPECT_EQ(manager_->total_rows(), document_.table().line_count());
  EXPECT_EQ(manager_->index().stored_counts(), 0u);
  EXPECT_EQ(manager_->index().block_count(), 1u);
  EXPECT_EQ(manager_->row_at(77'777).line, 77'777u);
}

// When progressive indexing fixes the line count, the counts known so far
// stay; lines past them count one row unless a fold hides them, and lines
// past the new end go.
TEST_F(LayoutManagerTest, IndexCompletionKeepsTheKnownCounts) {
  struct Case {
    const char* name;
    std::string text;
  };
  // Blocks of 64 bytes: a first block of short lines makes the estimate
  // high, one of long lines makes it low.
  std::string short_first;
  // 32 short lines fill the first 64-byte block exactly, and each later line fills a block by
  // itself. With the empty line after the final break the true count is 32 + 30 + 1 = 63. The
  // other text has two lines in its first block and 303 in all.
  for (int i = 0; i < 32; ++i) short_first += "a\n";
  for (int i = 0; i < 30; ++i) short_first += std::string(63, 'b') + "\n";
  std::string long_first;
  for (int i = 0; i < 2; ++i) long_first += std::string(31, 'b') + "\n";
  for (int i = 0; i < 300; ++i) long_first += "a\n";
  for (const Case& c : std::vector<Case>{{"estimate too high", short_first}, {"estimate too low", long_first}}) {
    SCOPED_TRACE(c.name);
    open_progressive(c.text, 64, true);
    const std::uint32_t estimated = document_.table().line_count();
    ASSERT_EQ(manager_->index().size(), estimated);
    ingest_counts(0, std::vector<int>(20, 3));
    std::uint64_t block = 1;
    while (document_.table().progressive()) ingest_block(block++);
    const std::uint32_t lines = document_.table().line_count();
    ASSERT_NE(lines, estimated);
    const FoldView folds({{lines - 4, lines - 1}}, lines);  // hides the last three lines
    manager_->set_fold_view(&folds);
    // Installing the folds rebuilt the index and lost the counts taken in above, since no cached
    // layouts back them. They have to be in place again before the line count is reported.
    ingest_counts(0, std::vector<int>(20, 3));
    const std::uint64_t version = manager_->text_version();
    const std::uint64_t generation = manager_->index_generation();

    manager_->on_line_count_changed();
    EXPECT_EQ(manager_->text_version(), version + 1);
    EXPECT_EQ(manager_->index_generation(), generation + 1) << "the workers count again";
    ASSERT_EQ(manager_->index().size(), lines);
    std::vector<int> expected(lines, 1);
    std::fill(expected.begin(), expected.begin() + 20, 3);
    std::fill(expected.end() - 3, expected.end(), 0);
    EXPECT_EQ(index_counts(), expected);
    // 20 paragraphs have three rows, three are hidden and the rest have one. With 63 lines that is
    // 60 + 40 = 100.
    EXPECT_EQ(manager_->total_rows(), 20 * 3 + (lines - 23));
  }
}

// An edit completes a progressive index at once; the rows follow the
// exact line count although nobody called on_line_count_changed.
TEST_F(LayoutManagerTest, AnEditThatCompletesTheIndexFitsTheRows) {
  std::string text;
  for (int i = 0; i < 32; ++i) text += "a\n";
  for (int i = 0; i < 30; ++i) text += std::string(63, 'b') + "\n";
  // The first text adds no line and the others add one each, so the index has to be resized even
  // when the edit itself contains no break.
  for (const std::string typed : {"x", "\n", "x\ny"}) {
    SCOPED_TRACE(typed);
    open_progressive(text, 64, false);
    // Makes sure the estimate is really wrong. If it happened to equal the true 63 lines, the
    // checks below would prove nothing.
    ASSERT_NE(manager_->index().size(), 63u);
    const std::uint64_t generation = manager_->index_generation();
    document_.insert(1, typed, 0);
    ASSERT_FALSE(document_.table().progressive());
    EXPECT_EQ(manager_->index().size(), document_.table().line_count());
    EXPECT_EQ(manager_->total_rows(), document_.table().line_count());
    EXPECT_EQ(manager_->index_generation(), generation + 1);
  }
}

// A paragraph past kLongParagraphBytes of ASCII, Cyrillic and wide CJK,
// laid out in cells of the widest glyph (8 px with the fakes).
std::string long_paragraph(std::size_t bytes) {
  // One round of the four words is 5 + 11 + 7 + 2 = 25 bytes. Offsets that are multiples of 25,
  // like those used below, therefore fall between words and never inside a character. The text may
  // run past `bytes` by part of a word, and it holds no line break.
  static const char* const kWords[] = {"word ", "слово ", "中文 ", "\tx"};
  std::string text;
  for (std::size_t i = 0; text.size() < bytes; ++i) text += kWords[i % std::size(kWords)];
  return text;
}

// The original's marks, as the view's background worker hands them over.
void count_original(LayoutManager& manager, const Document& document) {
  const std::string_view original = document.table().buffer_view(editor::BufferKind::Original);
  // A failed ASSERT leaves only this helper, so the calling test would carry on with a byte still
  // counted as a cell.
  ASSERT_TRUE(manager.ingest_original_columns(manager.original_key(), editor::layout::ColumnMarks::of(original)));
}

TEST_F(LayoutManagerTest, ALongParagraphIsOneRowOfCells) {
  const std::string text = "short\n" + long_paragraph(100'000) + "\nafter";
  open(text);
  // Twelve bytes belong to the neighbours: "short" and "after" with one break each.
  const std::uint64_t length = text.size() - 12;
  ASSERT_TRUE(manager_->is_long(1));
  EXPECT_FALSE(manager_->is_long(0));
  const RowRef row = manager_->row_at(1);
  EXPECT_EQ(row.start, 0u);
  EXPECT_EQ(row.end, length);
  EXPECT_EQ(manager_->visual_row_of(1, length), 1);
  // Until the original's marks are in, a byte is a cell.
  EXPECT_TRUE(manager_->original_columns_wanted());
  EXPECT_EQ(manager_->x_at(1, 0, 5000), 5000 * 8.0);
  const std::uint64_t epoch = manager_->layout_epoch();
  count_original(*manager_, document_);
  EXPECT_GT(manager_->layout_epoch(), epoch);
  EXPECT_FALSE(manager_->original_columns_wanted());

  const std::string_view line(text.data() + 6, length);
  // The expected cells are tallied straight from the line's bytes, independently of the manager,
  // with the same tab width of 4 that open passes to it.
  const auto cells = [&](std::uint64_t byte) {
    return editor::layout::tally_bytes(line, 0, byte).cells_with_tabs(4);
  };
  for (const std::uint64_t byte : {std::uint64_t{0}, std::uint64_t{5}, std::uint64_t{40'000}, length}) {
    EXPECT_EQ(manager_->x_at(1, 0, byte), static_cast<double>(cells(byte)) * 8.0) << byte;
  }
  EXPECT_EQ(manager_->long_tally(1, length)->code_points, editor::layout::tally_bytes(line, 0, length).code_points);
  // Hit testing lands on character boundaries and gives the nearer one.
  const std::uint64_t middle = manager_->byte_at_x(1, 0, 50'000 * 8.0 + 1.0);
  EXPECT_NE(static_cast<unsigned char>(line[middle]) & 0xC0, 0x80u);
  // 8 px is half of a two-cell glyph, the farthest a point inside one can be from its nearer edge.
  // A tab is four cells wide, so a target in the middle of one could be 16 px away; keep that in
  // mind when changing the target.
  EXPECT_LE(std::abs(manager_->x_at(1, 0, middle) - (50'000 * 8.0 + 1.0)), 8.0);
  EXPECT_EQ(manager_->byte_at_x(1, 0, 1e12), length);
  EXPECT_EQ(manager_->byte_at_x(1, 0, -3), 0u);
  EXPECT_EQ(segmenter_.calls, 0u) << "nothing of it is segmented";
}

TEST_F(LayoutManagerTest, ALongParagraphWrapsIntoRowsOfWholeCells) {
  const std::string text = long_paragraph(20'000);
  open(text, true, 808.f);  // 100 cells a row, and one kept free
  count_original(*manager_, document_);
  const std::uint64_t total = editor::layout::tally_bytes(text, 0, text.size()).cells_with_tabs(4);
  const int rows = manager_->effective_rows(0);
  // Rounds up, so a partly filled last row counts: 250 cells would give (250 + 99) / 100 = 3 rows.
  EXPECT_EQ(rows, static_cast<int>((total + 99) / 100));
  ingest_counts(0, {1});  // as the row-count worker counts the empty copy a long line goes over as
  ASSERT_EQ(manager_->total_rows(), rows);
  std::uint64_t expected_start = 0;
  for (int r = 0; r < rows; ++r) {
    const RowRef row = manager_->row_at(r);
    ASSERT_EQ(row.row, r);
    ASSERT_EQ(row.start, expected_start) << "rows follow each other";
    // A tab that starts in the last cell may reach past the width; a glyph never.
    const bool ends_in_tab = row.end > row.start && text[row.end - 1] == '\t';
    // The limit is 808 and not 800 because a two-cell glyph that starts in the hundredth cell also
    // uses the spare one: 99 + 2 = 101 cells.
    ASSERT_LE(manager_->x_at(0, r, row.end), ends_in_tab ? 808.0 + 3 * 8.0 : 808.0) << r;
    if (r > 0) {
      EXPECT_EQ(manager_->visual_row_of(0, row.start), r - 1) << "a wrap point belongs to the row above";
      // The next byte may lie inside a multi-byte character, and it still has to answer the row
      // that character is in.
      EXPECT_EQ(manager_->visual_row_of(0, row.start + 1), r);
    }
    expected_start = row.end;
  }
  // Together with the start checks in the loop, this shows that the rows cover the whole text
  // without a gap or an overlap.
  EXPECT_EQ(expected_start, text.size());
  const VisualPos down = manager_->move_visual(0, 3, 0, 2, 400.0);
  EXPECT_EQ(down.row, 5);
  EXPECT_NEAR(manager_->x_at(0, 5, down.byte), 400.0, 8.0);
  EXPECT_EQ(manager_->home_end_visual(0, 5, false).byte, manager_->row_at(5).start);
  EXPECT_EQ(manager_->home_end_visual(0, 5, true).byte, manager_->row_at(5).end);
}

// Typing in a long paragraph goes to the added buffer, whose marks grow
// with it: the cells after the caret move by the typed character's.
TEST_F(LayoutManagerTest, TypingInALongParagraphShiftsOnlyWhatFollows) {
  const std::string text = long_paragraph(50'000);
  open(text);
  count_original(*manager_, document_);
  const double before = manager_->x_at(0, 0, 30'000);
  const double end_before = manager_->x_at(0, 0, text.size());
  document_.insert(20'000, "中", 0);
  // The typed character is three bytes and two cells, so old byte 30,000 is now 30,003 and lies 16
  // px further right. The shift is the same across all the tabs in between, so a tab here has a
  // fixed width and does not snap to a column.
  EXPECT_EQ(manager_->x_at(0, 0, 30'003), before + 16.0);
  EXPECT_EQ(manager_->x_at(0, 0, text.size() + 3), end_before + 16.0);
  // This byte lies before the caret, so the tally of the original text still gives its position.
  EXPECT_EQ(manager_->x_at(0, 0, 10'000), static_cast<double>(editor::layout::tally_bytes(text, 0, 10'000).cells_with_tabs(4)) * 8.0);
  document_.erase(20'000, 3, 0);
  // Erasing the same three bytes must bring back the exact old end, with no cell left over from
  // the added text.
  EXPECT_EQ(manager_->x_at(0, 0, text.size()), end_before);
  EXPECT_EQ(segmenter_.calls, 0u);
}

}  // namespace
