// Copy, cut, paste and select-all of the editing controller.
#include <QClipboard>
#include <QGuiApplication>

#include <string_view>

#include "app/editor/EditController.h"
#include "editor/document/Document.h"
#include "editor/encoding/LineEndings.h"

namespace kiv_app {

// Checks the pointers instead of can_edit, which would also refuse a read-only view.
void EditController::copy() {
  if (document_ == nullptr || carets_ == nullptr) return;
  const editor::PieceTable& table = document_->table();
  std::string text = carets_->selected_text(*document_);
  if (text.empty()) {
    const std::uint32_t line = table.line_at(carets_->primary().position);
    const std::uint64_t start = table.offset_of_line(line);
    // The last line has no following line start, so it ends at the table size. Widening `line`
    // before adding 1 keeps the sum from wrapping in 32 bits.
    const std::uint64_t end = std::uint64_t{line} + 1 < table.line_count() ? table.offset_of_line(line + 1) : table.size();
    // Taking the smaller of the two offsets makes the length 0 rather than a wrapped huge number
    // if `end` lies before `start`.
    text = table.substr(start, end - std::min(end, start));
  }
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

// The copy has to precede the erasing, which collapses the selections it reads. With no selection
// anywhere, the primary caret's line reaches the clipboard and no text is removed.
void EditController::cut() {
  if (!can_edit(true)) return;
  copy();
  start_new_group();
  last_kind_ = EditKind::Other;
  edit_each_caret([this](Caret& caret, std::size_t) { erase_selection(caret); });
}

void EditController::paste() {
  if (!can_edit(true)) return;
  const QString clip = QGuiApplication::clipboard()->text();
  if (clip.isEmpty()) return;
  // Breaks of any kind split the lines handed out to the carets, so CRLF
  // text from another program distributes like LF text.
  std::string utf8 = clip.toStdString();
  editor::normalize_to_lf(utf8);
  // The parts are views into `utf8`, so that string must stay unchanged while they are in use. It
  // is moved from only after the per-caret branch has returned. A trailing break adds an empty
  // part: "a\nb\n" gives three, so two carets each receive the whole text.
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = utf8.find('\n', start);
    parts.emplace_back(std::string_view(utf8).substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  start_new_group();
  last_kind_ = EditKind::Other;
  const std::size_t caret_count = carets_->carets.size();
  if (caret_count >= 2 && parts.size() == caret_count) {
    edit_each_caret([&](Caret& caret, std::size_t index) {
      erase_selection(caret);
      insert_at(caret, parts[index]);
    });
    return;
  }
  const std::string whole = with_document_breaks(std::move(utf8));
  edit_each_caret([&](Caret& caret, std::size_t) {
    erase_selection(caret);
    insert_at(caret, whole);
  });
}

// Changes the carets without emitting edited, so the caller has to refresh the view. Forgetting
// the typing state makes text typed over the selection open its own undo group.
void EditController::select_all() {
  if (document_ == nullptr || carets_ == nullptr) return;
  carets_->carets.assign(1, Caret::range(0, document_->table().size()));
  last_kind_ = EditKind::None;
  last_word_ = false;
}

}  // namespace kiv_app
