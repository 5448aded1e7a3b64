// The preview's target: loading or extracting its file, placing the hit and
// its matches, highlighting and moving between them.
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QToolButton>

#include <algorithm>
#include <string>
#include <vector>

#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/search/RichTextExtractor.h"
#include "app/search/SearchFragment.h"
#include "app/search/SearchLineLoader.h"
#include "app/theme/ThemeManager.h"
#include "editor/find/SearchOptions.h"

namespace kiv_app {

namespace {

// UTF-16 units of `bytes` decoded as UTF-8.
int utf16_length(const QByteArray& bytes) { return int(QString::fromUtf8(bytes).size()); }

}  // namespace

// Compares the file on disk with the loaded content, then takes one of three ways: the unavailable
// page, an extraction that ends this call early, or placing the hit at once. After an extraction,
// on_extracted calls this method again, and that second pass finds the content up to date and
// places the hit.
void SearchFragment::show_target(const FragmentTarget& target) {
  // Each call outdates any extraction still running, even one for the same file, so only the
  // latest request can deliver text.
  const quint64 generation = ++generation_;
  target_ = target;
  unavailable_->setText(tr("File unavailable"));
  name_->setText(QFileInfo(target.path).fileName());
  apply_theme();

  // A folder or a missing path gives no stamp and leads to the unavailable page, as does a file
  // whose stamp can't be read.
  const std::optional<EditorWidget::DiskStamp> now =
      QFileInfo(target.path).isFile() ? EditorWidget::DiskStamp::of(to_fs_path(target.path)) : std::nullopt;
  if (!now) {
    show_unavailable();
    return;
  }
  // Path, size and time must all agree. Moving between hits of one unchanged file therefore skips
  // the load and only places the new hit.
  const bool up_to_date =
      loaded_path_ == target.path && loaded_size_ == now->size && loaded_mtime_ms_ == now->mtime_ms();
  int page = kEditorPage;
  if (target.rich) {
    if (!up_to_date) {
      extract(generation, target.path, now->size, now->mtime_ms());
      return;
    }
    page = kExtractedPage;
  } else if (!up_to_date) {
    if (!editor_->load_file(to_fs_path(target.path))) {
      show_unavailable();
      return;
    }
    // A load takes the read-only state of the document it loaded.
    editor_->set_read_only(true);
    // The stamp was taken before the load. If the file is written while it loads, the recorded
    // values differ from the disk at the next call and the file is loaded again.
    loaded_path_ = target.path;
    loaded_size_ = now->size;
    loaded_mtime_ms_ = now->mtime_ms();
  }

  stack_->setCurrentIndex(page);
  // Compares the disk with what the search recorded, not with what was loaded. A stale file makes
  // place_target search the line again instead of using the recorded spans.
  stale_ = quint64(now->size) != target.size || now->mtime_ms() != target.mtime_ms;
  // While lines are still being indexed, the target line may not be known yet. The flag has
  // on_index_finalized scroll to it later, unless the user scrolls first.
  reveal_pending_ = !target.rich && editor_->document()->table().progressive();
  place_target();
  apply_current(true);
}

// Empties the text page, shows it, and leaves the reading and extracting to the pool. size and
// mtime_ms travel with the task so that on_extracted records the stamp from before the read.
void SearchFragment::extract(quint64 generation, const QString& path, qint64 size, qint64 mtime_ms) {
  // From here until the result arrives nothing counts as loaded. If the extraction is dropped, the
  // next target can't mistake the emptied page for its content.
  forget_loaded();
  extracted_->setExtraSelections({});
  extracted_->clear();
  prev_->setEnabled(false);
  next_->setEnabled(false);
  stack_->setCurrentIndex(kExtractedPage);
  pool_.start([this, generation, path, size, mtime_ms] {
    // A task that waited in the queue behind another may be outdated before it starts; leaving
    // here saves reading the whole file.
    if (generation_.load() != generation) return;
    std::optional<QString> text;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = file.readAll();
      // This runs on the pool's thread and uses manager_, so the plugin manager must outlive the
      // fragment.
      const editor::TextExtractor extractor = make_rich_text_extractor(manager_);
      const std::optional<std::string> extracted =
          extractor.extract(to_fs_path(path), std::string_view(bytes.constData(), std::size_t(bytes.size())),
                            [this, generation] { return generation_.load() != generation; });
      if (extracted) text = QString::fromStdString(*extracted);
    }
    // Widgets may be touched on the GUI thread only, so the result is posted there. A file that
    // can't be opened, or an extraction that gives nothing, arrives as an empty optional.
    QMetaObject::invokeMethod(
        this, [this, generation, path, size, mtime_ms, text] { on_extracted(generation, path, size, mtime_ms, text); },
        Qt::QueuedConnection);
  });
}

void SearchFragment::on_extracted(quint64 generation, const QString& path, qint64 size, qint64 mtime_ms,
                                  const std::optional<QString>& text) {
  // The generation may have risen while the result waited in the event queue. Past this test
  // target_ is still the target that the extraction was started for.
  if (generation != generation_.load()) return;
  if (!text) {
    show_unavailable();
    return;
  }
  extracted_->setPlainText(*text);
  loaded_path_ = path;
  loaded_size_ = size;
  loaded_mtime_ms_ = mtime_ms;
  // Up to date now, so this goes on with placing the hit.
  show_target(FragmentTarget(target_));
}

void SearchFragment::place_target() {
  spans_.clear();
  const int line = target_.line0;
  const int count = target_.rich ? extracted_->document()->blockCount() : int(editor_->line_count());
  shown_line_ = std::max(0, std::min(line, count - 1));
  beyond_end_ = line >= count;
  QString text;
  if (line >= 0 && line < count)
    text = target_.rich ? extracted_->document()->findBlockByNumber(line).text() : editor_line(line);

  if (line >= 0 && !beyond_end_) {
    if (stale_) {
      // The recorded positions may no longer fit the line's current text.
      const search_history::Entry& query = target_.query;
      spans_ = match_line(text, query.query, query.matchCase, query.wholeWord, query.regex);
    } else {
      const QByteArray bytes = text.toUtf8();
      const qsizetype size = bytes.size();
      for (const MatchSpan& span : target_.spans) {
        // Both ends are clamped to the text at hand, which editor_line may have cut. In a 12-byte
        // line, a span at 10 of length 5 keeps 2 bytes; one that starts at 12 or later becomes
        // empty and is skipped.
        const qsizetype start = std::clamp<qsizetype>(span.start, 0, size);
        const qsizetype end = std::clamp<qsizetype>(start + span.length, start, size);
        if (start == end) continue;
        // Recorded spans count UTF-8 bytes, the widgets count UTF-16 units. In "né x" the x is
        // byte 4, because é takes two bytes; the 4 bytes before it decode to 3 units, giving
        // column 3 and length 1.
        spans_.append({utf16_length(bytes.first(start)), utf16_length(bytes.sliced(start, end - start))});
      }
    }
  }
  current_ = spans_.isEmpty() ? -1 : 0;
}

void SearchFragment::apply_current(bool reveal) {
  const int column = current_ >= 0 ? spans_[current_].first : 0;
  // Lines and columns are 0-based inside and 1-based on screen.
  position_->setText(QStringLiteral("%1:%2").arg(shown_line_ + 1).arg(column + 1));
  count_->setText(current_ < 0 ? QString() : tr("%1 of %2").arg(current_ + 1).arg(spans_.size()));
  prev_->setEnabled(spans_.size() >= 2);
  next_->setEnabled(spans_.size() >= 2);
  if (target_.rich) {
    highlight_plain(shown_line_);
    return;
  }
  // A line past the end has no hit to give context to, so the last known line is revealed with no
  // rows above it.
  if (reveal) editor_->reveal_position(unsigned(shown_line_), column, beyond_end_ ? 0 : kRowsAboveHit);
  // -1 removes the mark: neither a file row nor a clamped line is the line that was found.
  editor_->set_marked_line(beyond_end_ || target_.line0 < 0 ? -1 : shown_line_);
  highlight_editor(shown_line_, editor_line(shown_line_));
}

// Draws the spans as extra selections, which leave the text and the user's own selection
// untouched. Their colours are fixed when they are set, so apply_theme calls this again.
void SearchFragment::highlight_plain(int line) {
  const QTextBlock block = extracted_->document()->findBlockByNumber(line);
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  QList<QTextEdit::ExtraSelection> selections;
  for (qsizetype index = 0; index < spans_.size(); ++index) {
    QTextEdit::ExtraSelection selection;
    selection.cursor = QTextCursor(extracted_->document());
    selection.cursor.setPosition(block.position() + spans_[index].first);
    selection.cursor.setPosition(block.position() + spans_[index].first + spans_[index].second,
                                 QTextCursor::KeepAnchor);
    selection.format.setBackground(index == current_ ? tokens.matchActive : tokens.match);
    selections.append(selection);
  }
  extracted_->setExtraSelections(selections);
  // A view without wrapping scrolls by lines.
  extracted_->verticalScrollBar()->setValue(line < kRowsAboveHit + 1 ? 0 : line - kRowsAboveHit);
}

// The editor wants byte offsets from the start of the document, so the columns are turned back
// into UTF-8 lengths. In "né x", column 3 has 4 bytes before it, so the x becomes base + 4 to base
// + 5.
void SearchFragment::highlight_editor(int line, const QString& text) {
  const std::uint64_t base = editor_->document()->table().offset_of_line(std::uint32_t(std::max(line, 0)));
  std::vector<editor::SearchMatch> matches;
  for (const auto& [column, length] : spans_) {
    const std::uint64_t start = base + std::uint64_t(text.left(column).toUtf8().size());
    const std::uint64_t end = start + std::uint64_t(text.mid(column, length).toUtf8().size());
    matches.push_back({start, end});
  }
  editor_->set_highlighted_matches(std::move(matches),
                                   current_ >= 0 ? std::optional<std::size_t>(std::size_t(current_)) : std::nullopt);
}

QString SearchFragment::editor_line(int line) const {
  if (line < 0) return {};
  const editor::PieceTable& table = editor_->document()->table();
  const std::uint64_t start = table.offset_of_line(std::uint32_t(line));
  // The offsets are unsigned; without the max, a next-line offset below start would wrap the
  // length round to a huge number.
  const std::uint64_t end = std::max(start, table.offset_of_line(std::uint32_t(line) + 1));
  QString text = QString::fromStdString(table.substr(start, std::min<std::uint64_t>(end - start, kMaxLineBytes)));
  // Drops the line break so that it can't take part in matching: "abc\r\n" keeps 3 units.
  qsizetype keep = text.size();
  while (keep > 0 && (text[keep - 1] == u'\n' || text[keep - 1] == u'\r')) --keep;
  text.truncate(keep);
  return text;
}

void SearchFragment::step(int delta) {
  const int count = int(spans_.size());
  if (count < 2) return;
  // C++ gives a negative remainder for a negative value, hence the second addition. With 3
  // matches, stepping back from 0 gives (-1 + 3) % 3 = 2; stepping on from 2 gives 0.
  current_ = ((current_ + delta) % count + count) % count;
  apply_current(true);
}

void SearchFragment::on_index_finalized() {
  // The signal matters only while the editor page shows the current target's file; otherwise the
  // editor's document is not the one target_ describes.
  if (target_.rich || stack_->currentIndex() != kEditorPage || loaded_path_ != target_.path) return;
  const int remembered = current_;
  // The line count is final now: a line that was past the end may be found.
  place_target();
  // place_target starts again at the first match, so the match the user had stepped to is restored
  // if it still exists.
  if (remembered >= 0 && remembered < spans_.size()) current_ = remembered;
  apply_current(reveal_pending_);
  reveal_pending_ = false;
}

}  // namespace kiv_app
