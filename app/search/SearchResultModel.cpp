// The rows of the result list: what each role answers, and how arriving
// files become rows.
#include "app/search/SearchResultModel.h"

#include <algorithm>

namespace kiv_app {

SearchResultModel::SearchResultModel(QObject* parent) : QAbstractListModel(parent) {
  register_line_record_types();
  // Single shot, and append_file starts it only when idle: the first file of a batch sets the
  // deadline and later ones join it without pushing it back.
  flush_timer_.setSingleShot(true);
  connect(&flush_timer_, &QTimer::timeout, this, &SearchResultModel::flush);
}

int SearchResultModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : store_.row_count();
}

QVariant SearchResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.parent().isValid() || index.column() != 0 || index.row() < 0 ||
      index.row() >= store_.row_count())
    return {};
  const SearchResultStore::RowRef ref = store_.row(index.row());
  if (role == KindRole) return ref.is_line ? 1 : 0;
  if (role == PathRole) return store_.file(ref.file).path;
  return ref.is_line ? line_data(ref, role) : header_data(ref, role);
}

QVariant SearchResultModel::header_data(const SearchResultStore::RowRef& ref, int role) const {
  const StoredFile& file = store_.file(ref.file);
  switch (role) {
    case Qt::DisplayRole:
    case FileNameRole:
      return file.path.mid(file.path.lastIndexOf(QLatin1Char('/')) + 1);
    case DirRole:
      return file.display_dir;
    case SuffixRole: {
      const QString name = file.path.mid(file.path.lastIndexOf(QLatin1Char('/')) + 1);
      const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
      return dot < 0 ? QString() : name.mid(dot + 1);
    }
    case LineCountRole:
      return store_.line_count(ref.file);
    case CollapsedRole:
      return store_.collapsed(ref.file);
    default:
      return {};
  }
}

QVariant SearchResultModel::line_data(const SearchResultStore::RowRef& ref, int role) const {
  // Roles that need no text leave here, before line_of: for a rich line that call converts the
  // text and its spans afresh each time.
  switch (role) {
    case LineNumberRole:
      return store_.line0(ref.file, ref.line);
    case Qt::DisplayRole:
    case LineTextRole:
    case MatchStartsRole:
    case MatchLengthsRole:
    case LoadedRole:
    case FirstMatchColumnRole:
      break;
    default:
      return {};
  }
  const std::optional<Line> line = line_of(ref.file, ref.line);
  switch (role) {
    case Qt::DisplayRole:
      return QString::number(store_.line0(ref.file, ref.line) + 1) + QStringLiteral(": ") +
             (line ? line->text : QString());
    case LineTextRole:
      return line ? line->text : QString();
    case MatchStartsRole:
      return QVariant::fromValue(line ? line->starts : QList<int>());
    case MatchLengthsRole:
      return QVariant::fromValue(line ? line->lengths : QList<int>());
    case LoadedRole:
      return line.has_value();
    default:  // FirstMatchColumnRole
      return line && !line->starts.isEmpty() ? line->first_column : 0;
  }
}

// request_generation_ is not reset, so request numbers keep rising across searches; the changed
// epoch is what makes late files and answers of the previous search fall through.
void SearchResultModel::reset(quint64 epoch) {
  beginResetModel();
  store_.clear();
  collapse_new_ = false;
  epoch_ = epoch;
  window_start_ = 0;
  loaded_.clear();
  requested_.clear();
  centre_ = 0;
  pending_.clear();
  pending_matches_ = 0;
  flush_timer_.stop();
  endResetModel();
}

// Up to 37,749 rows the 150 ms minimum holds, as 37,749 / 250 is 150; 100,000 rows wait 400 ms.
int SearchResultModel::flush_interval_ms(int rows) { return std::max(kMinFlushIntervalMs, rows / kRowsPerFlushMs); }

void SearchResultModel::append_file(quint64 epoch, const StoredFile& file, const QList<int>& lines,
                                    const QList<int>& counts, const QList<MatchSpan>& spans,
                                    const QList<QString>& texts) {
  if (epoch != epoch_ || lines.isEmpty()) return;
  Pending& pending = pending_.emplace_back();
  static_cast<StoredFile&>(pending) = file;
  pending.lines = lines;
  pending.counts = counts;
  pending.spans = spans;
  pending.texts = texts;
  pending_matches_ += spans.size();
  // A long list is laid out again less often.
  if (!flush_timer_.isActive()) flush_timer_.start(flush_interval_ms(store_.row_count()));
}

void SearchResultModel::flush() {
  flush_timer_.stop();
  if (pending_.isEmpty()) return;
  const int first_new = store_.row_count();
  int rows = 0;
  // The announced count has to equal what the store adds: 4 rows for a file with 3 lines, 1 when
  // new files come in collapsed. The store decides by its own flag, so collapse_new_ here and
  // there must change together, as in reset and set_all_collapsed.
  for (const Pending& file : pending_) rows += collapse_new_ ? 1 : 1 + static_cast<int>(file.lines.size());
  beginInsertRows(QModelIndex(), first_new, first_new + rows - 1);
  for (const Pending& pending : pending_) {
    const int file = store_.add_file(pending);
    qsizetype next_span = 0;
    for (qsizetype i = 0; i < pending.lines.size(); ++i) {
      const qsizetype left = pending.spans.size() - next_span;
      // counts says how many of the flat spans belong to each line. A missing count is 0, and the
      // clamp keeps the slice inside spans: counts 2 and 5 over 4 spans give 2 and 2.
      const qsizetype count = i < pending.counts.size() ? std::clamp<qsizetype>(pending.counts[i], 0, left) : 0;
      const QString text = pending.rich && i < pending.texts.size() ? pending.texts[i] : QString();
      store_.add_line(file, pending.lines[i],
                      std::span<const MatchSpan>(pending.spans.constData() + next_span, static_cast<std::size_t>(count)),
                      text);
      next_span += count;
    }
  }
  // Emptied before endInsertRows, whose signal lets slots run: one adding pending_matches() to the
  // store's count would otherwise count these matches twice.
  pending_.clear();
  pending_matches_ = 0;
  endInsertRows();
  // New rows go to the end, so they need texts only if the first falls before the window's end:
  // row 4,990 with the window at 0 does, row 6,000 does not.
  if (first_new < window_end()) request_missing();
}

void SearchResultModel::toggle_collapsed(int row) {
  flush();
  if (row < 0 || row >= store_.row_count()) return;
  const SearchResultStore::RowRef ref = store_.row(row);
  if (ref.is_line) return;
  const int lines = store_.line_count(ref.file);
  const bool expand = store_.collapsed(ref.file);
  // An empty row range cannot be announced to a view, as its last row would lie before its first.
  if (lines == 0) {
    store_.set_collapsed(ref.file, !expand);
  } else if (expand) {
    beginInsertRows(QModelIndex(), row + 1, row + lines);
    store_.set_collapsed(ref.file, false);
    endInsertRows();
  } else {
    // Announced while the lines still count as rows, because set_collapsed renumbers at once. A
    // header at row 10 with 3 lines removes 11 to 13.
    beginRemoveRows(QModelIndex(), row + 1, row + lines);
    store_.set_collapsed(ref.file, true);
    endRemoveRows();
  }
  const QModelIndex header = index(row);
  emit dataChanged(header, header, {CollapsedRole});
  // Rows below have shifted: texts pushed out of the window go, and lines that moved into it are
  // requested.
  keep_window();
  request_missing();
}

void SearchResultModel::set_all_collapsed(bool collapsed) {
  flush();
  beginResetModel();
  store_.set_all_collapsed(collapsed);
  store_.set_collapse_new(collapsed);
  collapse_new_ = collapsed;
  // Collapsing may leave the old start past the end: 8,000 with 200 rows left becomes 199, and an
  // empty list gives 0.
  window_start_ = std::clamp(window_start_, 0, std::max(0, store_.row_count() - 1));
  endResetModel();
  keep_window();
  request_missing();
}

int SearchResultModel::file_of_row(int row) const {
  return row < 0 || row >= store_.row_count() ? -1 : store_.row(row).file;
}

int SearchResultModel::row_of_file(int file) const {
  return file < 0 || file >= store_.file_count() ? -1 : store_.header_row(file);
}

qint64 SearchResultModel::matches_before_row(int row) const {
  return row < 0 || row >= store_.row_count() ? store_.match_count() : store_.matches_before_row(row);
}

int SearchResultModel::window_end() const { return std::min(window_start_ + kResultWindowRows, store_.row_count()); }

}  // namespace kiv_app
