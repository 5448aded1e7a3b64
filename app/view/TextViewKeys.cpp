// The text view's keyboard: navigation and selection keys move the carets
// here, and every key that changes text goes to the editing controller.
#include <QKeyEvent>

#include <algorithm>

#include "app/editor/EditController.h"
#include "app/view/TextView.h"

namespace kiv_app {
namespace {

using Key = QKeySequence::StandardKey;

// Steps by whole code points, so a caret does not stop inside a UTF-8 sequence. The length must be
// 0 at the document's start, or the unsigned subtraction would wrap.
std::uint64_t previous_char(const editor::Document& document, std::uint64_t position) {
  return position - EditController::prev_codepoint_byte_len(document, position);
}

std::uint64_t next_char(const editor::Document& document, std::uint64_t position) {
  return position + EditController::next_codepoint_byte_len(document, position);
}

std::uint64_t line_start(const editor::PieceTable& table, std::uint64_t position) {
  // The min keeps a move to the line's start from ever carrying the caret forwards.
  return std::min(table.offset_of_line(table.line_at(position)), position);
}

// The byte before the next line's start (its LF), or the document end on
// the last line.
std::uint64_t line_end(const editor::PieceTable& table, std::uint64_t position) {
  const std::uint32_t line = table.line_at(position);
  if (std::uint64_t{line} + 1 >= table.line_count()) return table.size();
  // If the next line starts at byte 12, this line ends at 11. The max keeps an offset of 0 from
  // wrapping when 1 is taken off.
  return std::max(table.offset_of_line(line + 1), std::uint64_t{1}) - 1;
}

}  // namespace

// Sends each caret through target on its own; without extend the anchor follows, which drops the
// selection. The preferred column and x are reset to -1 because a horizontal move makes the
// remembered ones stale. Carets can meet, as when two on one line both go to its start, so the set
// is normalized last.
void TextView::move_every_caret(bool extend, const std::function<std::uint64_t(std::uint64_t)>& target) {
  for (Caret& caret : carets_.carets) {
    caret.position = target(caret.position);
    if (!extend) caret.anchor = caret.position;
    caret.preferred_column = -1;
    caret.preferred_x = -1.f;
  }
  carets_.normalize_and_dedup();
}

// Matches against Qt's standard keys, so each platform's own bindings apply. Plain moves are tried
// before the selecting ones, and any other key gives nullopt, which lets keyPressEvent go on to
// its remaining rules.
std::optional<TextView::Navigation> TextView::navigation_for_key(const QKeyEvent* event) {
  struct Row {
    Key move;
    Key select;
    Move action;
  };
  static constexpr Row kRows[] = {
      {Key::MoveToPreviousChar, Key::SelectPreviousChar, Move::PreviousChar},
      {Key::MoveToNextChar, Key::SelectNextChar, Move::NextChar},
      {Key::MoveToPreviousLine, Key::SelectPreviousLine, Move::PreviousLine},
      {Key::MoveToNextLine, Key::SelectNextLine, Move::NextLine},
      {Key::MoveToPreviousWord, Key::SelectPreviousWord, Move::PreviousWord},
      {Key::MoveToNextWord, Key::SelectNextWord, Move::NextWord},
      {Key::MoveToStartOfLine, Key::SelectStartOfLine, Move::StartOfLine},
      {Key::MoveToEndOfLine, Key::SelectEndOfLine, Move::EndOfLine},
      {Key::MoveToStartOfDocument, Key::SelectStartOfDocument, Move::StartOfDocument},
      {Key::MoveToEndOfDocument, Key::SelectEndOfDocument, Move::EndOfDocument},
      {Key::MoveToPreviousPage, Key::SelectPreviousPage, Move::PreviousPage},
      {Key::MoveToNextPage, Key::SelectNextPage, Move::NextPage},
  };
  for (const Row& row : kRows) {
    if (event->matches(row.move)) return Navigation{row.action, false};
  }
  for (const Row& row : kRows) {
    if (event->matches(row.select)) return Navigation{row.action, true};
  }
  return std::nullopt;
}

// Needs a document; keyPressEvent checks for one before it calls this.
void TextView::navigate(Navigation navigation) {
  const editor::Document& document = *document_;
  const editor::PieceTable& table = document.table();
  const bool extend = navigation.extend;
  switch (navigation.move) {
    case Move::PreviousChar:
      move_every_caret(extend, [&document](std::uint64_t p) { return previous_char(document, p); });
      break;
    case Move::NextChar:
      move_every_caret(extend, [&document](std::uint64_t p) { return next_char(document, p); });
      break;
    case Move::PreviousLine:
    case Move::NextLine: {
      const int delta = navigation.move == Move::PreviousLine ? -1 : 1;
      // Columns of a long line come from its cells: counting them from the
      // line's start would read all of it.
      const auto long_at = [&](std::int64_t line) {
        return line >= 0 && line < std::int64_t{table.line_count()} && layout_ &&
               layout_->is_long(static_cast<editor::LineNumber>(line));
      };
      const std::int64_t caret_line = table.line_at(carets_.primary().position);
      // The target line is tested as well as the caret's own, since a column has to be found on
      // both. With several carets and no wrap, the move stays on document lines.
      const bool long_lines = carets_.carets.size() == 1 && (long_at(caret_line) || long_at(caret_line + delta));
      if (word_wrap_ || long_lines) {
        move_caret_visual(delta, extend);
      } else {
        carets_.move_vertical(extend, document, delta);
      }
      break;
    }
    case Move::PreviousWord:
      carets_.move_word_prev(extend, document);
      break;
    case Move::NextWord:
      carets_.move_word_next(extend, document);
      break;
    case Move::StartOfLine:
      // With wrap on, Home and End go to the visual variant; otherwise each caret uses the bounds
      // of its document line.
      if (word_wrap_) {
        move_caret_visual_home_end(false, extend);
      } else {
        move_every_caret(extend, [&table](std::uint64_t p) { return line_start(table, p); });
      }
      break;
    case Move::EndOfLine:
      if (word_wrap_) {
        move_caret_visual_home_end(true, extend);
      } else {
        move_every_caret(extend, [&table](std::uint64_t p) { return line_end(table, p); });
      }
      break;
    case Move::StartOfDocument:
      move_every_caret(extend, [](std::uint64_t) { return std::uint64_t{0}; });
      break;
    case Move::EndOfDocument:
      move_every_caret(extend, [end = table.size()](std::uint64_t) { return end; });
      // keyPressEvent clears the flag before it calls navigate, so arming it here lasts until the
      // next navigation key.
      arm_end_reveal();
      break;
    case Move::PreviousPage:
    case Move::NextPage: {
      // Whole lines, also with soft wrap on; one move of a page's lines
      // lands where as many single-line moves would.
      const int lines = visible_line_count();
      // With 40 visible lines Page Up moves by -40. A view too small to show a line does not move
      // the carets.
      if (lines > 0) carets_.move_vertical(extend, document, navigation.move == Move::PreviousPage ? -lines : lines);
      break;
    }
  }
}

// Plain F2 jumps to the next bookmark, Shift+F2 to the previous one, and Control toggles the
// current line whatever else is held. With only other modifiers, such as Alt, it returns false and
// leaves the key unhandled.
bool TextView::bookmark_key(Qt::KeyboardModifiers modifiers) {
  if (modifiers.testFlag(Qt::ControlModifier)) {
    toggle_bookmark_on_primary_line();
    return true;
  }
  if (!modifiers.testFlag(Qt::ShiftModifier) && modifiers != Qt::NoModifier) return false;  // the text rule's
  jump_to_bookmark(modifiers.testFlag(Qt::ShiftModifier) ? -1 : 1);
  return true;
}

// Tries navigation first, then cancel, then bookmarks, and last the keys that edit. The first
// three work without a controller; only editing needs one. Ignored events go on to the parent
// widget.
void TextView::keyPressEvent(QKeyEvent* event) {
  if (document_ == nullptr) {
    event->ignore();
    return;
  }
  if (const std::optional<Navigation> navigation = navigation_for_key(event)) {
    end_reveal_ = false;  // a move to the end arms it again
    navigate(*navigation);
    // The controller hears of the move only after the carets have their new places.
    if (controller_ != nullptr) controller_->on_caret_moved_externally();
    after_user_action(true);
    event->accept();
    return;
  }

  // Escape is tested by itself too, as a platform's Cancel sequence can be another key.
  if (event->matches(QKeySequence::Cancel) || event->key() == Qt::Key_Escape) {
    carets_.collapse_to_primary();
    after_user_action(true);
    event->accept();
    return;
  }
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  // A combination that bookmark_key turns down falls through to the switch below.
  if (event->key() == Qt::Key_F2 && bookmark_key(modifiers)) {
    event->accept();
    return;
  }
  if (controller_ == nullptr) {
    event->ignore();
    return;
  }
  const bool control = modifiers.testFlag(Qt::ControlModifier);
  switch (event->key()) {
    // Shift+Tab does not come here: Qt reports it as Key_Backtab, which ends in the default case.
    case Qt::Key_Tab:
      controller_->insert_tab();
      break;
    case Qt::Key_Backspace:
      control ? controller_->delete_word_backward() : controller_->backspace();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      controller_->insert_newline();
      break;
    case Qt::Key_Delete:
      control ? controller_->delete_word_forward() : controller_->delete_forward();
      break;
    default: {
      // Only the first character is tested, so control characters and keys without text are
      // ignored while composed text of several units is typed whole.
      const QString text = event->text();
      // Control and Meta (the Super key) chords are commands, never text.
      if (text.isEmpty() || !text.front().isPrint() || control || modifiers.testFlag(Qt::MetaModifier)) {
        event->ignore();
        return;
      }
      controller_->type_text(text);
      break;
    }
  }
  // Reached only after a call into the controller; the ignored keys have returned by now.
  after_user_action(true);
  event->accept();
}

}  // namespace kiv_app
