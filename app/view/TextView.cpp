// Construction, document binding, settings and font handling, the change
// listener and focus of the text view.
#include "app/view/TextView.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "app/layout/BackgroundScheduler.h"
#include "app/settings/EditorSettings.h"
#include "app/settings/FontManager.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app {

// The settings are read before the font is applied, since apply_editor_font measures the gutter.
// The signals are connected last, so the setup itself does not run their handlers.
TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent) {
  paint_layouts_.max_load_factor(1.0f);
  const EditorSettings& settings = EditorSettings::instance();
  ligatures_ = settings.ligatures();
  cell_grid_ = settings.cellGrid();
  read_display_settings();
  apply_editor_font();

  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setMouseTracking(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);

  // The flash time covers one full on and off cycle, so the timer toggles at half of it: 1000 ms
  // gives 500. Zero or less means no blinking; no timer is created then, which is why its users
  // test for null.
  const int flash = QApplication::cursorFlashTime();
  if (flash > 0) {
    blink_timer_ = new QTimer(this);
    blink_timer_->setInterval(flash / 2);
    connect(blink_timer_, &QTimer::timeout, this, &TextView::on_blink_tick);
  }

  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, [this] {
    paint_layouts_.clear();
    repaint_viewport();
  });
  connect(&FontManager::instance(), &FontManager::fontsChanged, this, &TextView::apply_editor_font);
  connect(&EditorSettings::instance(), &EditorSettings::changed, this, &TextView::on_editor_settings_changed);
  connect(&layout_worker_, &LayoutWorker::ready, this, &TextView::on_layout_ready);
  connect(&column_worker_, &ColumnWorker::counted, this, &TextView::on_columns_counted);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { request_tick(); });
  // Dragging the scroll bar or paging with it means the user took over:
  // a pending reveal no longer pulls the view.
  const auto user_scrolled = [this] {
    reveal_pending_ = false;
    end_reveal_ = false;
    follow_caret_while_indexing_ = false;
  };
  // setValue emits neither of these signals, only valueChanged, so scrolling done by the program
  // does not cancel a reveal.
  connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, user_scrolled);
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, user_scrolled);
}

TextView::~TextView() = default;

void TextView::setDocument(editor::Document* doc) {
  // The job reads the old document's mapping.
  line_index_worker_.cancel_and_drain();
  column_worker_.cancel();
  document_ = doc;
  // Dropping the subscription keeps later changes of the old document out of on_document_changed,
  // which would apply them to the new one.
  subscription_.reset();
  preedit_.clear();
  preedit_segments_.clear();
  widest_row_ = 0;

  carets_.reset_to(0);
  carets_.chains.clear();
  pending_steps_ = 0;
  // With the applied serial equal to the last requested one, no chain request made for the old
  // document still counts as open.
  chain_applied_serial_ = chain_request_serial_;
  carets_changed_during_request_ = false;

  bookmarks_.clear();
  collapsed_folds_.clear();
  fold_view_dirty_ = true;
  fold_source_ = editor::FoldSource();

  caret_visible_ = true;
  layout_.reset();
  paint_layouts_.clear();

  if (document_ != nullptr) {
    // The measurer outlives a change of document, but the font may have changed since, so it is
    // set again. It must exist before the layout, which is built on a reference to it.
    if (measurer_) {
      measurer_->set_font(font());
    } else {
      measurer_ = std::make_unique<QtWidthMeasurer>(font());
    }
    // The gutter comes before the layout because the wrap width passed below depends on it.
    recompute_gutter_metrics();
    layout_ = std::make_unique<editor::layout::LayoutManager>(*document_, *measurer_, segmenter_, tab_width_);
    // A new layout knows nothing of the view's settings, so wrap, indent, cell grid and folds are
    // each handed over before the width is set.
    layout_->set_wrap_enabled(word_wrap_);
    layout_->set_wrap_indent_mode(wrap_indent_mode_);
    layout_->set_cell_grid(cell_grid_);
    push_fold_view_to_layout();
    layout_->on_width_changed(static_cast<float>(wrap_layout_width()));
    subscription_ = document_->add_listener([this](const editor::Document::Change& change) { on_document_changed(change); });
  } else {
    recompute_gutter_metrics();
  }

  recompute_scrollbars();
  if (blink_timer_ != nullptr && hasFocus()) blink_timer_->start();
  repaint_viewport();
  request_tick();

  if (document_ != nullptr && document_->table().progressive()) {
    // setDocument runs for each document while the worker stays the same. A second connect would
    // deliver every block twice.
    if (!index_connected_) {
      connect(&line_index_worker_, &LineIndexWorker::block_ready, this, &TextView::on_index_block,
              Qt::QueuedConnection);
      index_connected_ = true;
    }
    start_line_index_job(0);
  }

  reveal_pending_ = false;
  end_reveal_ = false;
  follow_caret_while_indexing_ = false;
  last_snapshot_ = ViewportSnapshot{};
  kick_rowcount_sweep(true);
}

void TextView::apply_editor_font() {
  const QFont chosen = font_override_ ? *font_override_ : FontManager::instance().editorFont();
  // The metrics below are taken from font(), the font the widget resolved, not from the one that
  // was asked for.
  setFont(chosen);
  paint_layouts_.clear();
  const QFontMetrics metrics(font());
  // Rounded to whole pixels and never below 1: a spacing of 17 at a multiplier of 1.2 is 20.4 and
  // gives 20.
  line_height_ = std::max(
      1, static_cast<int>(std::lround(metrics.lineSpacing() * FontManager::instance().editorLineHeightMult())));
  char_width_ = metrics.horizontalAdvance(QLatin1Char(' '));
  ascent_ = metrics.ascent();
  recompute_gutter_metrics();
  // The measurer takes the font before the layout is told, because the layout measures through it
  // and would otherwise work with the old widths.
  if (measurer_) measurer_->set_font(font());
  if (layout_) {
    layout_->set_cell_grid(cell_grid_);
    layout_->on_font_changed();
    layout_->on_width_changed(static_cast<float>(wrap_layout_width()));
  }
  recompute_scrollbars();
  repaint_viewport();
  relayout_on_tick_ = true;
  request_tick();
}

void TextView::on_editor_settings_changed() {
  const EditorSettings& settings = EditorSettings::instance();
  read_display_settings();
  // Without markers nothing shows that a fold is collapsed, so every fold
  // opens (the keyboard toggle can still collapse one).
  if (!fold_markers_visible_ && !collapsed_folds_.empty()) {
    collapsed_folds_.clear();
    fold_view_dirty_ = true;
    push_fold_view_to_layout();
  }
  recompute_gutter_metrics();
  if (layout_) layout_->on_width_changed(static_cast<float>(wrap_layout_width()));
  recompute_scrollbars();
  repaint_viewport();
  // A new gutter width re-wraps: the tick then counts the rows again.
  request_tick();
  // Compared with the stored values so that an unrelated setting does not pay for a full font
  // change. Both members are updated first, as apply_editor_font passes cell_grid_ on to the
  // layout.
  const bool ligatures = settings.ligatures();
  const bool cell_grid = settings.cellGrid();
  if (ligatures != ligatures_ || cell_grid != cell_grid_) {
    ligatures_ = ligatures;
    cell_grid_ = cell_grid;
    apply_editor_font();
  }
}

void TextView::read_display_settings() {
  const EditorSettings& settings = EditorSettings::instance();
  line_numbers_visible_ = settings.lineNumbersVisible();
  fold_markers_visible_ = settings.foldMarkersVisible();
  current_line_visible_ = settings.currentLineVisible();
  eol_markers_visible_ = settings.eolMarkersVisible();
  whitespace_mode_ = settings.whitespaceMode();
  caret_width_ = settings.caretWidth();
}

void TextView::set_font_override(const QFont& font) {
  if (font_override_ && *font_override_ == font) return;
  font_override_ = font;
  apply_editor_font();
}

void TextView::set_tab_width(int tab_width) {
  const int value = tab_width < 1 ? editor::layout::kDefaultTabWidth : tab_width;
  if (value == tab_width_) return;
  tab_width_ = value;
  // The caret set has its own copy for the columns of vertical moves; it must equal the layout's,
  // or carets would land beside the tab stops on screen.
  carets_.tab_width = value;
  if (layout_) layout_->set_tab_width(value);
  paint_layouts_.clear();
  // The widest row was measured with the old tab stops, so its width has to be found again.
  widest_row_ = 0;
  recompute_scrollbars();
  kick_rowcount_sweep(true);
  request_tick();
  repaint_viewport();
}

void TextView::set_word_wrap(bool on) {
  if (on == word_wrap_) return;
  word_wrap_ = on;
  set_h_scroll(0);
  if (layout_) {
    layout_->set_wrap_enabled(on);
    // The wrap width is measured differently with wrap on (see wrap_layout_width).
    layout_->on_width_changed(static_cast<float>(wrap_layout_width()));
  }
  recompute_scrollbars();
  kick_rowcount_sweep(true);
  request_tick();
  repaint_viewport();
}

void TextView::set_wrap_indent_mode(editor::layout::WrapIndentMode mode) {
  // Every display setting's change re-applies the mode; the same one must
  // not restart the row-count sweep.
  if (mode == wrap_indent_mode_) return;
  wrap_indent_mode_ = mode;
  if (layout_) layout_->set_wrap_indent_mode(mode);
  recompute_scrollbars();
  kick_rowcount_sweep(true);
  request_tick();
  repaint_viewport();
}

void TextView::on_document_changed(const editor::Document::Change& change) {
  using Kind = editor::Document::Change::Kind;
  if (change.kind == Kind::EncodingChanged) return;
  // Indexing changes what is known about line starts, not the text, so chains, folds and cached
  // layouts stay valid and only what depends on line numbers is refreshed.
  if (change.kind == Kind::IndexProgress) {
    recompute_gutter_metrics();
    recompute_scrollbars();
    // Line starts beyond the indexed blocks are estimates, so the caret's
    // row moves as blocks arrive: a view that was following it stays on it.
    if (follow_caret_while_indexing_) ensure_visible(carets_.primary());
    repaint_viewport();
    return;
  }
  discard_selection_chains();
  // The folds are moved to their new lines before push_fold_view_to_layout runs below, and that
  // call waits until the layout has taken in the change itself.
  remap_collapsed_for_change(change);
  fold_view_dirty_ = true;
  structural_stale_ = true;
  ++text_generation_;
  recompute_gutter_metrics();
  if (layout_) {
    layout_->on_text_changed(change);
    layout_->on_width_changed(static_cast<float>(wrap_layout_width()));
    push_fold_view_to_layout();
  }
  recompute_scrollbars();
  repaint_viewport();
  request_tick();
  // The cached layouts are keyed by line number. Typing "x" leaves the other lines' numbers alone,
  // so one entry goes; inserting "a\nb" shifts every later line, so the whole cache does. Other
  // kinds of change are treated like the second case.
  const bool within_line = (change.kind == Kind::Inserted || change.kind == Kind::Erased) &&
                           change.text.find('\n') == std::string::npos;
  if (within_line) {
    paint_layouts_.erase(document_->table().line_at(change.offset));
    kick_rowcount_sweep(false);
  } else {
    paint_layouts_.clear();
    reveal_pending_ = false;
    end_reveal_ = false;
    kick_rowcount_sweep(true);
  }
}

void TextView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Shown at once, so a view that gains focus does not wait up to half a cycle for its caret.
  // Without a blink timer the caret then stays on until focus leaves.
  caret_visible_ = true;
  if (blink_timer_ != nullptr) blink_timer_->start();
  repaint_viewport();
}

void TextView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  if (blink_timer_ != nullptr) blink_timer_->stop();
  caret_visible_ = false;
  repaint_viewport();
}

// Refusing the focus move lets Tab and Shift+Tab reach the view as ordinary key presses.
bool TextView::focusNextPrevChild(bool) { return false; }

void TextView::on_blink_tick() {
  caret_visible_ = !caret_visible_;
  repaint_viewport();
}

void TextView::request_tick() {
  if (scheduler_ != nullptr) scheduler_->request_tick();
}

// update() only schedules a paint, so the several calls made during one change end in a single
// repaint.
void TextView::repaint_viewport() { viewport()->update(); }

}  // namespace kiv_app
