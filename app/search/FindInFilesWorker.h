// Runs one find-in-files search at a time on the search panel's worker
// thread: picks the core search that fits each root (its file table, or a
// walk of the folder), narrows a literal query to the candidates of the
// root's content index, reads rich documents through their plug-ins, and
// streams the matched files back in batches.
//
//   auto* worker = new FindInFilesWorker(plugins);       // no parent
//   worker->moveToThread(&search_thread);
//   worker->cancel = true;                               // stop the running one
//   QMetaObject::invokeMethod(worker, [=] { worker->start(roots, query, cs, ww, re, epoch); });
//
// Every signal carries the epoch of the search that sent it, and each epoch
// ends with exactly one scanFinished after at least one scanProgress. The
// worker touches no widget and reads no file itself. A search that only got
// stricter than the last completed one (case or whole word switched on, all
// else equal) searches only the files that one matched.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/search/MatchedFile.h"
#include "editor/cidx/SearchIndex.h"
#include "editor/files/FileTableOverlay.h"
#include "editor/rules/QueryFilter.h"
#include "editor/rules/RootRules.h"
#include "editor/search/FileSearchResult.h"

namespace editor {
class PluginManager;
}

namespace kiv_app {

// Files in one filesMatched batch at most.
inline constexpr int kMatchedBatchFiles = 256;

class FindInFilesWorker : public QObject {
  Q_OBJECT

 public:
  // One root of a search, copied into the queued call.
  struct Root {
    QString path;
    editor::FileTableSnapshot snapshot;  // both parts null while the root has no table
    std::shared_ptr<const editor::RootRules> rules;   // null: the default rules
    std::shared_ptr<const editor::QueryFilter> filter;  // null: no filter
    std::shared_ptr<const editor::cidx::SearchIndex> index;  // null: none usable now
    // Changed paths the table does not reflect yet: searched whatever the index says.
    std::vector<std::string> pending_changes;
  };

  // The last search that ran to its end without being stopped.
  struct LastSearch {
    QStringList root_keys;  // per root: its path, "\n", its rules' fingerprint in decimal
    std::vector<std::shared_ptr<const editor::QueryFilter>> filters;  // per root, null kept
    QString query;
    bool case_sensitive = false;
    bool whole_word = false;
    bool regex = false;
    std::vector<std::filesystem::path> matched;  // every reported file, in report order
  };

  // `plugins` outlives the worker.
  explicit FindInFilesWorker(editor::PluginManager& plugins);

  // Raised by the GUI thread to stop the running search; start clears it.
  std::atomic<bool> cancel{false};

 public slots:
  // Runs one whole search and returns when it is over (done or stopped).
  void start(QList<kiv_app::FindInFilesWorker::Root> roots, QString query, bool case_sensitive, bool whole_word,
             bool regex, quint64 epoch);

 signals:
  // 1 to kMatchedBatchFiles files, in report order.
  void filesMatched(quint64 epoch, QList<kiv_app::MatchedFile> files);
  // Files examined so far, the files expected (-1: unknown), matches so far.
  void scanProgress(quint64 epoch, qint64 files_done, qint64 files_total, qint64 matches);
  // The search is over; `index_note` is always empty here.
  void scanFinished(quint64 epoch, qint64 elapsed_ms, int files, qint64 matches, bool stopped, QString index_note);

 public:
  // The batching steps of start, on the worker's thread. report_file adds
  // the core's result to the batch, one `lines` entry per matched line, each
  // span clipped at the end of its match's preview (the core cuts previews
  // of very long lines), and sends the batch once it is full; flush_files
  // sends a batch that is not empty.
  void report_file(const editor::FileSearchResult& result, const QStringList& display_roots, bool rich,
                   quint64 epoch);
  void flush_files(quint64 epoch);

 private:
  editor::PluginManager& plugins_;
  quint64 epoch_ = 0;  // of the search being run or last run
  std::optional<LastSearch> last_;
  QList<MatchedFile> pending_;  // the batch being filled
};

// The folder text shown with a result: its folder relative to the longest
// root holding it (a root holds a path when the path goes on with '/' after
// it, or the root ends with '/'), prefixed with the root's own name when
// there are several roots; the file's own folder when no root holds it.
QString search_display_dir(const QString& path, const QStringList& roots);

}  // namespace kiv_app

Q_DECLARE_METATYPE(kiv_app::FindInFilesWorker::Root)
