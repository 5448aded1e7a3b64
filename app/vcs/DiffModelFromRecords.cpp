// DiffView::from_abi: the provider's side-by-side records as a DiffModel.
#include <QFileInfo>
#include <cstring>

#include "app/vcs/DiffView.h"

namespace kiv_app {

namespace {

// The low 32 bits of a provider line number.
std::int32_t low_bits(std::int64_t line) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(line)); }

QString utf8_or_empty(const char* text) { return text != nullptr ? QString::fromUtf8(text) : QString(); }

// The row's spans in UTF-16 positions of its decoded text. A span that
// starts outside the text is dropped; one that runs past its end, or has a
// negative length, ends with it.
QList<DiffSpan> spans_of(const EditorVcsDiffRow& row) {
  // Offsets and lengths arrive in bytes of the UTF-8 text. In "é = 1" the "=" is at byte 3,
  // because é takes two bytes; the three bytes before it decode to two UTF-16 units, so offset 3,
  // length 1 becomes start 2, length 1.
  QList<DiffSpan> spans;
  if (row.text == nullptr || row.spans == nullptr || row.span_count == 0) return spans;
  const auto size = static_cast<std::int64_t>(std::strlen(row.text));
  spans.reserve(static_cast<qsizetype>(row.span_count));
  for (std::size_t i = 0; i < row.span_count; ++i) {
    const EditorVcsSpan& span = row.spans[i];
    // An offset equal to the size passes and gives an empty span at the end.
    if (span.offset < 0 || span.offset > size) continue;
    const std::int64_t rest = size - span.offset;
    // With 10 bytes of text, offset 7 and length 5 give 3, so the decoding below never reads past
    // the terminator.
    const std::int64_t length = span.length < 0 ? rest : std::min<std::int64_t>(span.length, rest);
    const char* start = row.text + span.offset;
    spans.append({static_cast<std::int32_t>(QString::fromUtf8(row.text, span.offset).size()),
                  static_cast<std::int32_t>(QString::fromUtf8(start, static_cast<qsizetype>(length)).size())});
  }
  return spans;
}

}  // namespace

// Either record may be null: without `diff` the model has just its path, names and mode, without
// `hunks` no hunks. `untracked` is not set here and stays false.
DiffModel DiffView::from_abi(const EditorSideBySideDiff* diff, const EditorVcsHunkList* hunks, const QString& path,
                             int mode) {
  DiffModel model;
  model.path = path;
  model.staged = mode == DiffModel::kHeadToIndex ? 1 : 0;
  const QFileInfo file(path);
  model.file_name = file.fileName();
  // For "/a/b/c.txt" the path is "/a/b", whose last component is "b".
  model.folder_name = QFileInfo(file.path()).fileName();
  if (diff != nullptr) {
    model.additions = diff->additions;
    model.deletions = diff->deletions;
    // The label's array may be full with no terminator, so both the search and the length are
    // bounded by its size.
    const auto* label_end = static_cast<const char*>(std::memchr(diff->head_label, '\0', sizeof diff->head_label));
    model.head_label = QString::fromLatin1(
        diff->head_label, label_end ? label_end - diff->head_label : static_cast<qsizetype>(sizeof diff->head_label));
    if (diff->rows != nullptr) {
      model.rows.reserve(static_cast<qsizetype>(diff->row_count));
      for (std::size_t i = 0; i < diff->row_count; ++i) {
        const EditorVcsDiffRow& row = diff->rows[i];
        model.rows.append(
            {row.kind, low_bits(row.old_line), low_bits(row.new_line), utf8_or_empty(row.text), spans_of(row)});
      }
    }
  }
  if (hunks != nullptr && hunks->hunks != nullptr) {
    model.hunks.reserve(static_cast<qsizetype>(hunks->count));
    for (std::size_t i = 0; i < hunks->count; ++i) {
      // No record is skipped, so a hunk keeps the position it had in the provider's list.
      const EditorVcsHunk& hunk = hunks->hunks[i];
      model.hunks.append({hunk.old_start, hunk.old_count, hunk.new_start, hunk.new_count, utf8_or_empty(hunk.header)});
    }
  }
  return model;
}

}  // namespace kiv_app
