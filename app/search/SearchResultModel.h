// The list model behind the find-in-files results: a header row per file,
// then a row per matched line unless the file is collapsed. It owns the
// result store, takes the worker's files and inserts them on a timer (at
// most one insertion per max(150 ms, rows / 250 ms)), holds line texts only
// for a window of 5000 rows around the row in view, asks the line loader
// for the missing ones and answers the roles the result delegate paints.
//
//   model.reset(epoch);                                   // a search starts
//   for (const MatchedFile& f : batch)
//     model.append_file(epoch, f, f.lines, f.counts, f.spans, f.texts);
//   model.ensure_window_around(view->indexAt(top).row());
//   connect(&model, &SearchResultModel::windowRequested, ...);   // to the loader
//   connect(loader, &SearchLineLoader::linesLoaded, &model, &SearchResultModel::apply_lines);
//
// GUI thread only. Everything it is handed carries an epoch; calls for
// another epoch than the one of the last reset change nothing. Line texts
// are addressed by key(file, index of the line within its file). Rich files'
// lines come from the store at once and are never requested.
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimer>

#include <optional>

#include "app/search/LineRecords.h"
#include "app/search/MatchedFile.h"
#include "app/search/SearchResultStore.h"

namespace kiv_app {

// Rows whose texts the model keeps.
inline constexpr int kResultWindowRows = 5000;
// The window moves only when the row in view leaves [start + 1250, start + 3750).
inline constexpr int kResultWindowMargin = 1250;
// Shortest wait before arriving files are inserted.
inline constexpr int kMinFlushIntervalMs = 150;
// Rows per millisecond of wait on long lists.
inline constexpr int kRowsPerFlushMs = 250;

// Removes the leading spaces and tabs of `text`, never past `column`
// (clamped to the text); returns how many it removed.
int trim_search_preview(QString& text, int column);

class SearchResultModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // Qt's user role is 256.
  enum Role {
    KindRole = 257,              // int: 0 file header, 1 line
    FileNameRole = 258,          // header: the name after the last '/'
    DirRole = 259,               // header: display_dir
    SuffixRole = 260,            // header: the name after its last '.', empty without one
    PathRole = 261,              // both: the file's path
    LineCountRole = 262,         // header: matched lines
    CollapsedRole = 263,         // header: bool
    LineNumberRole = 264,        // line: 0-based
    LineTextRole = 265,          // line: the trimmed text, empty while not loaded
    MatchStartsRole = 266,       // line: QList<int>, UTF-16 units of the trimmed text
    MatchLengthsRole = 267,      // line: QList<int>
    LoadedRole = 268,            // line: the text is there
    FirstMatchColumnRole = 269,  // line: first match's column in the untrimmed line, 0 without
  };

  // A line text ready for painting.
  struct Line {
    QString text;  // leading blanks removed, never past the first match
    QList<int> starts;
    QList<int> lengths;
    int first_column = 0;  // smallest start before trimming; the text length without matches
  };

  // A received file waiting for the next insertion.
  using Pending = MatchedFile;

  explicit SearchResultModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Starts an empty list for the epoch.
  void reset(quint64 epoch);
  // One matched file of the epoch; one without lines is ignored.
  void append_file(quint64 epoch, const StoredFile& file, const QList<int>& lines, const QList<int>& counts,
                   const QList<MatchSpan>& spans, const QList<QString>& texts);
  // Inserts every pending file now, in one insertion.
  void flush();
  // The loader's answer; lines no longer asked for are dropped.
  void apply_lines(quint64 epoch, const QList<kiv_app::LoadedLine>& lines);
  // The view shows `row`: the window follows once the row leaves its middle.
  void ensure_window_around(int row);
  // On a header row: shows or hides the file's lines.
  void toggle_collapsed(int row);
  // Every file, and the files still to come.
  void set_all_collapsed(bool collapsed);

  int file_of_row(int row) const;   // -1 out of range
  int row_of_file(int file) const;  // -1 out of range
  // The store's total for a row out of range.
  qint64 matches_before_row(int row) const;
  int window_start() const { return window_start_; }
  int window_end() const;
  qint64 pending_matches() const { return pending_matches_; }
  bool collapse_new() const { return collapse_new_; }
  const SearchResultStore& store() const { return store_; }

  // The wait before inserting arriving files into a list of `rows` rows.
  static int flush_interval_ms(int rows);

  static quint64 key(int file, int line_index) {
    return static_cast<quint64>(static_cast<quint32>(file)) << 32 | static_cast<quint32>(line_index);
  }

 signals:
  // The missing texts of the window, nearest to the row in view first, one
  // request per file run; `generation` counts the requests.
  void windowRequested(quint64 epoch, quint64 generation, QList<kiv_app::LineRequest> requests);

 private:
  void request_missing();
  // Drops texts and requests of rows outside the window.
  void keep_window();
  // The index of line number `line` within the file; -1 when not matched.
  int line_index(int file, int line) const;
  std::optional<Line> line_of(int file, int line_index) const;
  static Line make_line(QString text, QList<int> starts, QList<int> lengths);
  QVariant header_data(const SearchResultStore::RowRef& ref, int role) const;
  QVariant line_data(const SearchResultStore::RowRef& ref, int role) const;

  SearchResultStore store_;
  quint64 epoch_ = 0;
  int window_start_ = 0;
  QHash<quint64, Line> loaded_;
  QSet<quint64> requested_;  // asked for and not answered yet
  quint64 request_generation_ = 0;
  int centre_ = 0;  // the row last given to ensure_window_around
  bool collapse_new_ = false;
  QList<Pending> pending_;
  qint64 pending_matches_ = 0;
  QTimer flush_timer_;
};

}  // namespace kiv_app
