// The preview's construction, its look, its keys and the pages that show
// nothing of a file.
#include "app/search/SearchFragment.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/editor/EditorWidget.h"
#include "app/find/FindIcon.h"
#include "app/search/SearchResultDelegate.h"
#include "app/tabs/FileTypeMarks.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app {

namespace {

// Logical pixels for the icons of the three header buttons. icon_button and apply_theme both read
// it, so a theme change redraws the icons at the size they were created with.
constexpr int kButtonIconSize = 14;

// Builds one flat header button. NoFocus keeps a click from taking the keyboard focus, so Copy and
// Select All still reach the preview after stepping. The icon has its colour baked in, which is
// why apply_theme has to set a new one.
QToolButton* icon_button(const QString& name, const QString& tip, FindGlyph glyph, const QColor& color,
                         QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setToolTip(tip);
  button->setIcon(find_icon(glyph, color, kButtonIconSize));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// The keys a read-only preview must keep from the window's own actions.
bool is_edit_key(QKeyEvent* event) {
  // QKeyEvent::matches tests the platform's own bindings, so every shortcut the platform assigns
  // to one of these actions counts, not just one fixed combination.
  for (const QKeySequence::StandardKey key : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
                                              QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll,
                                              QKeySequence::Delete}) {
    if (event->matches(key)) return true;
  }
  return false;
}

// The object name gives style sheets and findChild a handle on the label; the text stays empty
// until a target fills it.
QLabel* named_label(const QString& name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

// Builds the header and the three pages first, then connects, then calls apply_theme and clear.
// That order matters: both calls use nearly every widget, and clear leaves the blank page a new
// preview starts with.
SearchFragment::SearchFragment(editor::PluginManager& manager, QWidget* parent)
    : QWidget(parent), manager_(manager) {
  // One thread makes extractions run one after another. Choosing several rich documents quickly
  // queues them, and each outdated one returns at its first generation test without reading its
  // file.
  pool_.setMaxThreadCount(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  header_ = new QWidget(this);
  // The "#header" selector in apply_theme matches this name; renaming it here alone would lose the
  // header's background and its bottom border.
  header_->setObjectName(QStringLiteral("header"));
  header_->setFixedHeight(30);
  header_->setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(10, 0, 6, 0);
  row->setSpacing(6);
  dot_ = new QLabel(header_);
  dot_->setFixedSize(8, 8);
  name_ = named_label(QStringLiteral("name"), header_);
  QFont bold = name_->font();
  bold.setWeight(QFont::Bold);
  name_->setFont(bold);
  position_ = named_label(QStringLiteral("position"), header_);
  count_ = named_label(QStringLiteral("count"), header_);
  const QColor dim = ThemeManager::instance().tokens().textDim;
  prev_ = icon_button(QStringLiteral("prev"), tr("Previous match"), FindGlyph::Up, dim, header_);
  next_ = icon_button(QStringLiteral("next"), tr("Next match"), FindGlyph::Down, dim, header_);
  open_ = icon_button(QStringLiteral("open"), tr("Open"), FindGlyph::Folder, dim, header_);
  row->addWidget(dot_);
  row->addWidget(name_);
  row->addWidget(position_);
  row->addStretch(1);
  row->addWidget(count_);
  row->addWidget(prev_);
  row->addWidget(next_);
  row->addWidget(open_);
  layout->addWidget(header_);

  stack_ = new QStackedWidget(this);
  editor_ = new EditorWidget(manager_, nullptr, stack_);
  // Covers the document the editor starts with. show_target has to repeat this after each load.
  editor_->set_read_only(true);
  extracted_ = new QPlainTextEdit(stack_);
  extracted_->setObjectName(QStringLiteral("extracted"));
  extracted_->setReadOnly(true);
  extracted_->setLineWrapMode(QPlainTextEdit::NoWrap);
  unavailable_ = new QLabel(tr("File unavailable"), stack_);
  unavailable_->setObjectName(QStringLiteral("unavailable"));
  unavailable_->setAlignment(Qt::AlignCenter);
  // The order of these three calls gives the pages their indexes and must agree with kEditorPage
  // 0, kExtractedPage 1 and kUnavailablePage 2, since copy, select_all, has_selection and
  // on_index_finalized decide by index.
  stack_->addWidget(editor_);
  stack_->addWidget(extracted_);
  stack_->addWidget(unavailable_);
  layout->addWidget(stack_, 1);

  connect(prev_, &QToolButton::clicked, this, [this] { step(-1); });
  connect(next_, &QToolButton::clicked, this, [this] { step(1); });
  connect(open_, &QToolButton::clicked, this, &SearchFragment::open_current);
  connect(editor_, &EditorWidget::indexFinalized, this, &SearchFragment::on_index_finalized);
  // Once the user scrolls, the end of indexing must not pull the view back to the hit.
  // on_index_finalized then still updates the labels and highlights but leaves the scroll position
  // alone.
  connect(editor_, &EditorWidget::scrolledByUser, this, [this] { reveal_pending_ = false; });
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &SearchFragment::apply_theme);

  apply_theme();
  clear();
}

// The pool's task uses this object's generation and plugin manager, so it has to end before the
// members go. Raising the generation first keeps the wait short; the other way round, the wait
// would last for the whole extraction.
SearchFragment::~SearchFragment() {
  // A running extraction sees the new generation in its stop test.
  ++generation_;
  // -1 waits without a time limit. A result already queued for this object is discarded by Qt when
  // the object is destroyed.
  pool_.waitForDone(-1);
}

// Runs at construction, on each theme change and at the start of each show_target, because the
// dot's colour depends on the target's file suffix as well as on the theme.
void SearchFragment::apply_theme() {
  const ThemeManager& theme = ThemeManager::instance();
  const ThemeTokens& tokens = theme.tokens();
  header_->setStyleSheet(QStringLiteral("#header { background: %1; border-bottom: 1px solid %2; }")
                             .arg(tokens.panel.name(), tokens.border.name()));
  const QString color = QStringLiteral("color: %1;");
  position_->setStyleSheet(color.arg(tokens.textFaint.name()));
  count_->setStyleSheet(color.arg(tokens.textDim.name()));
  unavailable_->setStyleSheet(color.arg(tokens.textFaint.name()));
  prev_->setIcon(find_icon(FindGlyph::Up, tokens.textDim, kButtonIconSize));
  next_->setIcon(find_icon(FindGlyph::Down, tokens.textDim, kButtonIconSize));
  open_->setIcon(find_icon(FindGlyph::Folder, tokens.textDim, kButtonIconSize));
  editor_->set_fragment_look(SearchResultDelegate::line_font());
  // Without a target there is no suffix to take a colour from, and clear has removed the dot's
  // style, so the dot stays invisible.
  if (target_.path.isEmpty()) return;
  // The radius of 4 is half of the 8-pixel side fixed in the constructor, which turns the square
  // label into a circle.
  dot_->setStyleSheet(
      QStringLiteral("background: %1; border-radius: %2px;")
          .arg(file_dot_color(QFileInfo(target_.path).suffix(), theme.mode(), tokens).name())
          .arg(4));
  // The match colours of the new theme.
  if (target_.rich) highlight_plain(shown_line_);
}

// Raising the generation makes a running extraction stop and its queued result be dropped;
// otherwise a late result could fill the page again after the clear.
void SearchFragment::clear() {
  ++generation_;
  reveal_pending_ = false;
  target_ = FragmentTarget();
  name_->clear();
  dot_->setStyleSheet(QString());
  // This shows the page and the next line empties its label, so the user sees a blank area instead
  // of an error. show_target puts the text back before it can be needed.
  show_unavailable();
  unavailable_->clear();
}

// An empty loaded_path_ matches no real target, so the next show_target loads or extracts again
// even for the same file. Spans and current_ are reset together, because current_ must be -1 or a
// valid index into spans_.
void SearchFragment::forget_loaded() {
  loaded_path_.clear();
  spans_.clear();
  current_ = -1;
  position_->clear();
  count_->clear();
}

void SearchFragment::show_unavailable() {
  forget_loaded();
  stack_->setCurrentIndex(kUnavailablePage);
}

// Acts on the visible page only. A hidden page may still hold a selection from an earlier target,
// which must not reach the clipboard.
void SearchFragment::copy() {
  switch (stack_->currentIndex()) {
    case kEditorPage:
      editor_->copy();
      break;
    case kExtractedPage:
      extracted_->copy();
      break;
    default:
      break;
  }
}

void SearchFragment::select_all() {
  switch (stack_->currentIndex()) {
    case kEditorPage:
      editor_->select_all();
      break;
    case kExtractedPage:
      extracted_->selectAll();
      break;
    default:
      break;
  }
}

bool SearchFragment::has_selection() const {
  switch (stack_->currentIndex()) {
    case kEditorPage:
      return editor_->has_selection();
    case kExtractedPage:
      return extracted_->textCursor().hasSelection();
    default:
      return false;
  }
}

void SearchFragment::open_current() {
  if (target_.path.isEmpty()) return;
  // Positions in extracted text mean nothing in the document itself, so a rich target is opened
  // with line -1 and column 0.
  if (target_.rich) {
    emit openRequested(target_.path, -1, 0);
    return;
  }
  // The column is that of the match the user has stepped to, in UTF-16 units, or 0 when the line
  // has no match.
  emit openRequested(target_.path, shown_line_, current_ >= 0 ? spans_[current_].first : 0);
}

bool SearchFragment::event(QEvent* event) {
  // Accepted overrides come back as key presses here, before any window
  // shortcut could take them.
  if (event->type() == QEvent::ShortcutOverride && is_edit_key(static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

// Copy and Select All act; the other edit keys (Cut, Paste, Undo, Redo, Delete) are accepted
// without any effect, so they can't climb to a parent and change another document. Keys outside
// that set go to QWidget, which lets the parent have them.
void SearchFragment::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    copy();
  } else if (event->matches(QKeySequence::SelectAll)) {
    select_all();
  } else if (!is_edit_key(event)) {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}

}  // namespace kiv_app
