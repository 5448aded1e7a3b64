// Fetches the texts of the result lines the result model needs for its
// window, on a thread of its own: reads each requested file once, cuts out
// the requested lines and gives back each line's text with its matches in
// UTF-16 units. A file unchanged since the search (same size and time as the
// search recorded) keeps the search's match positions; a changed one is
// matched again with the current query, so the highlighting always fits the
// text shown.
//
//   auto* loader = new SearchLineLoader;      // no parent
//   loader->moveToThread(&loader_thread);
//   loader->set_query(epoch, query, cs, ww, re);              // GUI thread, at each search
//   loader->supersede(generation);                            // GUI thread, then:
//   QMetaObject::invokeMethod(loader, [=] { loader->load(epoch, generation, requests); });
//
// A load stops between files, silently, once a newer search (set_query) or a
// newer request (supersede) came. One file is cached: files up to 4 MiB are
// decoded once and indexed by line; larger ones are never read whole, only
// their requested lines. Failures (a missing file, a line past the end, text
// that does not decode) come back as lines without text or matches.
#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/search/LineRecords.h"
#include "editor/find/TextQuery.h"

namespace kiv_app {

// Files above this are read by parts, and only for the lines asked for.
inline constexpr qint64 kLoaderWholeFileBytes = 4 * 1024 * 1024;

class SearchLineLoader : public QObject {
  Q_OBJECT

 public:
  SearchLineLoader();
  ~SearchLineLoader() override;

  // The query of the search `epoch` (an empty one when a search is
  // cancelled); any load of another epoch stops. GUI thread.
  void set_query(quint64 epoch, const QString& query, bool case_sensitive, bool whole_word, bool regex);
  // A request of `generation` is about to be queued: older ones stop before
  // their next file. GUI thread.
  void supersede(quint64 generation);

 public slots:
  // Answers each request with one linesLoaded, in request order, holding a
  // record per requested line in request order.
  void load(quint64 epoch, quint64 generation, QList<kiv_app::LineRequest> requests);

 signals:
  void linesLoaded(quint64 epoch, QList<kiv_app::LoadedLine> lines);

 private:
  // The load may go on.
  bool current(quint64 epoch, quint64 generation) const;
  // Makes the cache describe `path` as it is on disk now.
  void read(const QString& path);
  // The query of `epoch`, compiled here once; null once another search came.
  const editor::TextQuery* query_for(quint64 epoch);

  std::atomic<quint64> query_epoch_{0};
  std::atomic<quint64> superseded_{0};
  std::mutex query_mutex_;  // guards query_epoch_ writes and the four fields below
  QString query_text_;
  bool case_sensitive_ = false;
  bool whole_word_ = false;
  bool regex_ = false;

  // Loader thread only.
  std::unique_ptr<editor::TextQuery> compiled_;
  quint64 compiled_epoch_ = 0;
  QString cached_path_;
  qint64 cached_size_ = -1;
  qint64 cached_mtime_ms_ = -1;  // ms since 1970, as the search takes it
  bool cache_valid_ = false;
  bool cache_large_ = false;  // valid, but its lines are read per request
  std::string content_;       // the whole text as UTF-8 with LF line ends
  std::vector<std::uint64_t> line_offsets_;  // where each line of `content_` starts
};

// The matches of the query in `line`, as (start, length) in UTF-16 units of
// the line. For the result preview.
QList<QPair<int, int>> match_line(const QString& line, const QString& query, bool case_sensitive, bool whole_word,
                                  bool regex);

}  // namespace kiv_app
