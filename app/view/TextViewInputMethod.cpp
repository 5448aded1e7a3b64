// The text view's input method: compositions kept for painting, commits and
// replacements through the editing controller, and the answers the input
// method asks for around the primary caret.
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTextCharFormat>

#include <algorithm>

#include "app/editor/EditController.h"
#include "app/view/TextView.h"

namespace kiv_app {
namespace {

// Answers the input method from a small window of text around the primary caret and applies the
// events it sends. surrounding_text cuts the window out of the caret's line; the text, cursor and
// anchor queries answer in UTF-16 units within it, and a replacement is mapped back through the
// same window to byte offsets in the document. An event is worked off in a fixed order:
// replacement, commit, then the new preedit, which goes to set_preedit and not through the
// controller.
bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// UTF-16 units of the first `bytes` bytes of `utf8`.
int utf16_length(const std::string& utf8, std::uint64_t bytes) {
  // Qt counts in UTF-16 units and the document in bytes: a two-byte "é" is one unit, a four-byte
  // emoji two.
  return static_cast<int>(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(std::min<std::uint64_t>(bytes, utf8.size()))).size());
}

}  // namespace

// Takes at most kSurroundingBytes on each side of the caret and stays within its line. base is the
// byte offset where the window starts; cursor and anchor count UTF-16 units from there.
TextView::SurroundingText TextView::surrounding_text() const {
  if (document_ == nullptr) return {};
  const editor::PieceTable& table = document_->table();
  const Caret& caret = carets_.primary();
  const std::uint64_t p = std::min(caret.position, table.size());
  const editor::LineNumber line = table.line_at(p);
  const std::uint64_t window_start = p > kSurroundingBytes ? p - kSurroundingBytes : 0;
  const std::uint64_t next_line = std::uint64_t{line} + 1 < table.line_count() ? table.offset_of_line(line + 1) : table.size();
  // An end of the window can fall inside a character. The loops below move it towards the caret,
  // so that character is dropped whole and not decoded as garbage.
  std::uint64_t start = std::min(std::max(window_start, table.offset_of_line(line)), p);
  std::uint64_t end = std::max(std::min(p + kSurroundingBytes, next_line), p);
  while (start < p && is_continuation(table.at(start))) ++start;
  while (end > p && end < table.size() && is_continuation(table.at(end))) --end;
  std::string bytes = table.substr(start, end - start);
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();

  SurroundingText result;
  result.text = QString::fromStdString(bytes);
  result.base = start;
  const int length = static_cast<int>(result.text.size());
  result.cursor = std::min(utf16_length(bytes, p - start), length);
  // An anchor outside the window is reported at the nearer edge: 0 before it, the text's length
  // after it.
  result.anchor = caret.anchor < start ? 0 : std::min(utf16_length(bytes, caret.anchor - start), length);
  return result;
}

void TextView::inputMethodEvent(QInputMethodEvent* event) {
  if (document_ == nullptr || controller_ == nullptr || controller_->read_only()) {
    event->ignore();
    return;
  }
  const bool replaces = event->replacementLength() > 0;
  if (replaces) {
    const SurroundingText around = surrounding_text();
    const std::string utf8 = around.text.toStdString();
    const int length = static_cast<int>(around.text.size());
    // The start is relative to the cursor: cursor 5, start -3 and length 3 replace units 2 to 5.
    // Clamping keeps the range inside the window, and so inside the line.
    const int from = std::clamp(around.cursor + event->replacementStart(), 0, length);
    const int to = std::min(from + event->replacementLength(), length);
    // Encodes the text before the index again to count its bytes: index 2 in "aéb" lies 3 bytes
    // after base.
    const auto byte_of = [&around](int index) {
      return around.base + static_cast<std::uint64_t>(around.text.left(index).toUtf8().size());
    };
    // Leaves a single caret, so the replacement does not also happen at the others.
    carets_.carets.resize(1);
    carets_.set_primary_range(byte_of(from), byte_of(to));
    controller_->on_caret_moved_externally();
    // The range is now selected. Commit text is typed over it below; without any, the selection
    // has to be deleted here.
    if (event->commitString().isEmpty()) controller_->backspace();
  }
  if (!event->commitString().isEmpty()) controller_->type_text(event->commitString());

  QString preedit = event->preeditString();
  // The cursor sits at the preedit's end unless an attribute places it; a cursor attribute of
  // length 0 hides it, kept as -1.
  int cursor = static_cast<int>(preedit.size());
  std::vector<PreeditRun> runs;
  for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
    if (attribute.type == QInputMethodEvent::TextFormat && attribute.length > 0) {
      const QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
      const bool underlined = format.fontUnderline() || format.underlineStyle() != QTextCharFormat::NoUnderline;
      const bool background = format.hasProperty(QTextFormat::BackgroundBrush);
      if (underlined || background) runs.push_back({attribute.start, attribute.length, background});
    } else if (attribute.type == QInputMethodEvent::Cursor) {
      cursor = attribute.length < 1 ? -1 : attribute.start;
    }
  }
  set_preedit(std::move(preedit), cursor, std::move(runs));  // repaints
  // An event that only changes the preedit leaves document and carets alone, so it does not count
  // as a user action.
  if (replaces || !event->commitString().isEmpty()) after_user_action(true);
  event->accept();
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return document_ != nullptr && controller_ != nullptr && !controller_->read_only();
    case Qt::ImCursorRectangle: {
      if (document_ == nullptr || !layout_) return QRect();
      // The rows the layout manager hides are the rows the spot counts in.
      const CaretSpot spot = caret_spot(carets_.primary(), layout_->fold_view());
      if (!spot.valid) return QRect();
      // A hidden preedit cursor (-1) counts as column 0, which puts the rectangle at the start of
      // the composition.
      const int x = spot.x + preedit_width(std::max(preedit_cursor_, 0));
      const auto y = static_cast<int>((spot.row - verticalScrollBar()->value()) * line_height_);
      // Spot and row are in viewport coordinates, while the query is answered in those of the
      // whole widget.
      return QRect(viewport()->mapTo(this, QPoint(x, y)), QSize(1, line_height_));
    }
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      return surrounding_text().cursor;
    case Qt::ImSurroundingText:
      return surrounding_text().text;
    case Qt::ImAnchorPosition:
      return surrounding_text().anchor;
    case Qt::ImAbsolutePosition: {
      const SurroundingText around = surrounding_text();
      const std::uint64_t base = around.base >= kAbsolutePositionLimit ? 0 : around.base;
      return static_cast<qlonglong>(base + static_cast<std::uint64_t>(around.cursor));
    }
    case Qt::ImTextBeforeCursor: {
      const SurroundingText around = surrounding_text();
      return around.text.left(around.cursor);
    }
    case Qt::ImTextAfterCursor: {
      const SurroundingText around = surrounding_text();
      return around.text.mid(around.cursor);
    }
    default:
      return QWidget::inputMethodQuery(query);
  }
}

}  // namespace kiv_app
