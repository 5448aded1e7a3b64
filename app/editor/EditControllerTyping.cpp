// Typing with bracket pairing, deletion by character and by word, line
// breaks and tabs.
#include <QString>

#include <algorithm>

#include "app/editor/Brackets.h"
#include "app/editor/EditController.h"
#include "app/view/TextHitTest.h"
#include "editor/document/Document.h"

namespace kiv_app {
namespace {

// Bytes read at a time while scanning backwards.
constexpr std::uint64_t kScanBlock = 4096;

bool is_blank(char byte) { return byte == ' ' || byte == '\t'; }
// Adds the line feed to the blanks, so a scan over word bytes stops at a line end as well as at a
// space or tab.
bool is_separator(char byte) { return is_blank(byte) || byte == '\n'; }

// The unsigned result keeps bytes from 0x80 up positive, as the bracket tables and the word test
// expect.
unsigned char byte_at(const editor::PieceTable& table, std::uint64_t offset) {
  return static_cast<unsigned char>(table.at(offset));
}

// The lowest q <= from with every byte of [q, from) matching `keep`.
template <typename Keep>
std::uint64_t scan_back(const editor::PieceTable& table, std::uint64_t from, Keep keep) {
  std::uint64_t q = from;
  while (q > 0) {
    const std::uint64_t length = std::min(q, kScanBlock);
    const std::string block = table.substr(q - length, length);
    for (std::uint64_t i = length; i-- > 0;) {
      // Bytes of this block after index i have all matched, and their count is taken off q. For
      // "ab  " scanned from 4 over blanks, i stops at 1 and the result is 4 - 2 = 2, just behind
      // the 'b'.
      if (!keep(block[i])) return q - (length - 1 - i);
    }
    q -= length;
  }
  return 0;
}

// The highest q in [from, limit] with every byte of [from, q) matching `keep`.
template <typename Keep>
std::uint64_t scan_forward(const editor::PieceTable& table, std::uint64_t from, std::uint64_t limit, Keep keep) {
  std::uint64_t q = from;
  // A `from` beyond `limit` gives a length of 0 instead of wrapping. Returning false ends the
  // walk, leaving q on the first byte that failed.
  table.for_each_chunk(from, limit - std::min(limit, from), [&q, &keep](std::string_view run) {
    for (const char byte : run) {
      if (!keep(byte)) return false;
      ++q;
    }
    return true;
  });
  return q;
}

// Start of the line holding `offset`. While the line index is still being
// built its line starts are estimates, so the line feed is searched for.
std::uint64_t line_start_of(const editor::PieceTable& table, std::uint64_t offset) {
  if (table.progressive()) return scan_back(table, offset, [](char byte) { return byte != '\n'; });
  // Capping at `offset` keeps the result from lying behind the caret, so the length visual_column
  // computes from it cannot wrap.
  return std::min(table.offset_of_line(table.line_at(offset)), offset);
}

// The visual column of `offset` in its line, as TextHitTest counts it,
// without copying the line.
int visual_column(const editor::PieceTable& table, std::uint64_t line_start, std::uint64_t offset, int tab_width) {
  const int tab = std::max(tab_width, 1);
  int column = 0;
  std::uint64_t at = line_start;
  table.for_each_chunk(line_start, offset - line_start, [&](std::string_view run) {
    for (const char byte : run) {
      const auto lead = static_cast<unsigned char>(byte);
      if (lead == '\t') {
        // A tab moves to the next multiple of the tab width. With width 4, "ab" reaches column 2,
        // a tab after it goes to 4, and a following letter to 5. A tab already at column 4 goes to
        // 8.
        column = (column / tab + 1) * tab;
      } else if ((lead & 0xC0) != 0x80 &&
                 at + static_cast<std::uint64_t>(TextHitTest::utf8_length_of_lead(lead)) <= offset) {
        // Only lead bytes count, and only when their whole sequence ends by `offset`, so a
        // multi-byte character is one column and one cut by `offset` is none.
        ++column;
      }
      ++at;
    }
    return true;
  });
  return column;
}

}  // namespace

void EditController::type_text(const QString& text) {
  if (!can_edit(true) || text.isEmpty()) return;
  const bool word_only = std::all_of(text.begin(), text.end(), &EditController::is_word_char_qchar);
  // The group continues only while both the previous and the present text are word characters.
  // Typing "ab c" gives three groups: "ab", the space, and "c".
  if (!(last_kind_ == EditKind::Typing && last_word_ && word_only)) start_new_group();
  last_kind_ = EditKind::Typing;
  last_word_ = word_only;
  const std::string bytes = with_document_breaks(text.toStdString());
  // True for any single ASCII character. The Brackets tables then sort out the ones that matter,
  // and the rest fall through to the plain insertion below.
  const bool bracket = text.size() == 1 && text.front().unicode() < 0x80;
  const char typed = bracket ? static_cast<char>(text.front().unicode()) : 0;
  const editor::PieceTable& table = document_->table();

  edit_each_caret([&](Caret& caret, std::size_t) {
    if (bracket) {
      // Tested before pairing because a quote is also an opener: typing '"' in front of '"' must
      // step over it, not add another pair. No text changes here, only the caret moves.
      if (!caret.has_selection() && Brackets::should_skip_over(typed, byte_at(table, caret.position))) {
        caret.anchor = caret.position = caret.position + 1;
        return;
      }
      // The byte in front of where the opener would go decides, so a
      // selection pairs the same way whichever end the caret is at.
      const std::uint64_t start = caret.selection_start();
      const Brackets::PairAction action = Brackets::opener_action(typed, start == 0 ? 0 : byte_at(table, start - 1));
      if (action.pair) {
        if (caret.has_selection()) {
          const std::uint64_t end = caret.selection_end();
          // The closer goes in first, so that `start` still holds for the opener. With [3,5)
          // selected, they go in at 5 and 3, and the enclosed text becomes [4,6). The selection
          // now runs forward, whichever end the caret was at.
          document_->insert(end, std::string_view(&action.closer, 1), current_group_);
          document_->insert(start, std::string_view(&action.opener, 1), current_group_);
          caret.anchor = start + 1;
          caret.position = end + 1;
        } else {
          const char pair[2] = {action.opener, action.closer};
          document_->insert(caret.position, std::string_view(pair, 2), current_group_);
          caret.anchor = caret.position = caret.position + 1;
        }
        return;
      }
    }
    erase_selection(caret);
    // Inserts `bytes` rather than `typed`, because a line feed may have become a longer break.
    insert_at(caret, bytes);
  });
}

void EditController::backspace() {
  if (!can_edit(true)) return;
  if (last_kind_ != EditKind::DeleteBackward) start_new_group();
  last_kind_ = EditKind::DeleteBackward;
  const editor::PieceTable& table = document_->table();
  edit_each_caret([&](Caret& caret, std::size_t) {
    if (erase_selection(caret)) return;
    const std::uint64_t p = caret.position;
    if (p == 0) return;
    // The size test guards the read at p, as a caret at the end of the text has no byte after it.
    if (p < table.size() && Brackets::is_empty_pair(byte_at(table, p - 1), byte_at(table, p))) {
      document_->erase(p - 1, 2, current_group_);
      caret.anchor = caret.position = p - 1;
      return;
    }
    // The length is never more than p, so the subtraction below cannot wrap.
    const std::uint64_t length = prev_codepoint_byte_len(*document_, p);
    document_->erase(p - length, length, current_group_);
    caret.anchor = caret.position = p - length;
  });
}

void EditController::delete_forward() {
  if (!can_edit(true)) return;
  if (last_kind_ != EditKind::DeleteForward) start_new_group();
  last_kind_ = EditKind::DeleteForward;
  edit_each_caret([&](Caret& caret, std::size_t) {
    if (erase_selection(caret)) return;
    // The bytes vanish after the caret, so it needs no move. At the end of the document the length
    // is 0.
    document_->erase(caret.position, next_codepoint_byte_len(*document_, caret.position), current_group_);
  });
}

void EditController::delete_word_backward() {
  if (!can_edit(true)) return;
  start_new_group();
  // Plain backspaces that follow at once join this group, since backspace compares only the kind.
  last_kind_ = EditKind::DeleteBackward;
  const editor::PieceTable& table = document_->table();
  edit_each_caret([&](Caret& caret, std::size_t) {
    if (erase_selection(caret)) return;
    const std::uint64_t p = caret.position;
    const std::uint64_t after_word = scan_back(table, p, is_blank);
    // For "foo bar  " with the caret at 9, the blank scan stops at 7 and the word scan at 4, so
    // "foo " remains. Right after a line feed both scans stop at once and the range is empty.
    const std::uint64_t start = scan_back(table, after_word, [](char byte) { return !is_separator(byte); });
    document_->erase(start, p - start, current_group_);
    caret.anchor = caret.position = start;
  });
}

void EditController::delete_word_forward() {
  if (!can_edit(true)) return;
  start_new_group();
  last_kind_ = EditKind::DeleteForward;
  const editor::PieceTable& table = document_->table();
  edit_each_caret([&](Caret& caret, std::size_t) {
    if (erase_selection(caret)) return;
    const std::uint64_t p = caret.position;
    const std::uint64_t word = scan_forward(table, p, table.size(), is_blank);
    // For "  bar baz" from 0, the blanks end at 2 and the word at 5, leaving " baz". The caret
    // stays at p, where the remaining text closes up.
    const std::uint64_t end = scan_forward(table, word, table.size(), [](char byte) { return !is_separator(byte); });
    document_->erase(p, end - p, current_group_);
  });
}

void EditController::insert_newline() {
  if (!can_edit(true)) return;
  start_new_group();
  last_kind_ = EditKind::Other;
  const editor::PieceTable& table = document_->table();
  const std::string_view line_break = document_line_break();
  edit_each_caret([&](Caret& caret, std::size_t) {
    // The selection must go first: it may begin on an earlier line, and the indentation to copy is
    // that of the line where the caret ends up.
    erase_selection(caret);
    const std::uint64_t start = line_start_of(table, caret.position);
    // Stopping at the caret means that a break inside the indentation copies only the part before
    // it: at offset 2 of a line indented by four spaces, two are copied.
    const std::uint64_t indent_end = scan_forward(table, start, caret.position, is_blank);
    insert_at(caret, std::string(line_break) + table.substr(start, indent_end - start));
  });
}

void EditController::insert_tab() {
  if (!can_edit(true)) return;
  start_new_group();
  last_kind_ = EditKind::Other;
  const editor::PieceTable& table = document_->table();
  // The width is a divisor below, so it is held at 1 or more.
  const int width = std::max(indent_.width, 1);
  edit_each_caret([&](Caret& caret, std::size_t) {
    erase_selection(caret);
    if (indent_.behavior == IndentStyle::TabBehavior::Tabs) {
      insert_at(caret, "\t");
      return;
    }
    const int column = visual_column(table, line_start_of(table, caret.position), caret.position, width);
    // Between 1 and `width` spaces go in. With width 4, column 5 gets 3 to reach 8, while column
    // 4, already on a stop, gets a full 4.
    insert_at(caret, std::string(static_cast<std::size_t>(width - column % width), ' '));
  });
}

}  // namespace kiv_app
