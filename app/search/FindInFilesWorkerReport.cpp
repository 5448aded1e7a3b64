// Turning the core's results into batches of matched files, and the folder
// text shown with each.
#include "app/search/FindInFilesWorker.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace kiv_app {
namespace {

// Capping comes before the cast, as a larger value would not fit an int and could turn negative.
int clamp_to_int(std::uint64_t value) { return static_cast<int>(std::min<std::uint64_t>(value, INT_MAX)); }

}  // namespace

void FindInFilesWorker::report_file(const editor::FileSearchResult& result, const QStringList& display_roots,
                                    bool rich, quint64 epoch) {
  // Fills the entry in place inside the batch. The reference holds only while nothing else is
  // added to or taken from pending_, which is why the flush comes last.
  MatchedFile& file = pending_.emplace_back();
  file.path = QString::fromStdString(result.path);
  file.display_dir = search_display_dir(file.path, display_roots);
  file.size = result.size;
  file.mtime_ms = result.mtime_ms;
  file.rich = rich;
  for (const editor::FileSearchMatch& match : result.matches) {
    const int line = clamp_to_int(match.line);
    if (file.lines.isEmpty() || file.lines.back() != line) {
      file.lines.append(line);
      file.counts.append(0);
      if (rich) file.texts.append(QString::fromStdString(match.preview));
    }
    ++file.counts.back();
    // The core cuts the preview of a very long line; a match running past
    // the cut is clipped at it.
    const std::uint64_t end = match.preview_column + match.preview.size();
    // With a preview of 100 bytes from column 0, a match at 95 of length 20 becomes start 95,
    // length 5. One at 120 becomes start 100, length 0, so the subtraction below cannot wrap.
    const std::uint64_t start = std::min(match.column, end);
    file.spans.append(MatchSpan{clamp_to_int(start), clamp_to_int(std::min(end - start, match.length))});
  }
  if (pending_.size() >= kMatchedBatchFiles) flush_files(epoch);
}

void FindInFilesWorker::flush_files(quint64 epoch) {
  if (pending_.isEmpty()) return;
  QList<MatchedFile> batch;
  // Empties pending_ before the signal goes out, so the next result starts a fresh batch.
  batch.swap(pending_);
  emit filesMatched(epoch, std::move(batch));
}

// With roots "/a" and "/a/src", the path "/a/src/ui/x.cpp" belongs to the longer one and shows as
// "src/ui"; with "/a/src" as the only root it shows as "ui".
QString search_display_dir(const QString& path, const QStringList& roots) {
  qsizetype best = -1;
  for (qsizetype i = 0; i < roots.size(); ++i) {
    const QString& root = roots[i];
    if (!path.startsWith(root)) continue;
    // Without this test "/a/src" would also claim "/a/src2/x.cpp".
    const bool boundary = root.endsWith(QLatin1Char('/')) ||
                          (path.size() > root.size() && path[root.size()] == QLatin1Char('/'));
    if (boundary && (best < 0 || root.size() > roots[best].size())) best = i;
  }
  if (best < 0) {
    const QString folder = QFileInfo(path).path();
    // QFileInfo gives "." for a bare file name, which is shown as no folder.
    return folder == QLatin1String(".") ? QString() : folder;
  }
  const QString& root = roots[best];
  const qsizetype relative_start = root.endsWith(QLatin1Char('/')) ? root.size() : root.size() + 1;
  const qsizetype last_slash = path.lastIndexOf(QLatin1Char('/'));
  const QString relative =
      last_slash > relative_start ? path.mid(relative_start, last_slash - relative_start) : QString();
  if (roots.size() == 1) return relative;
  const QString name = root.mid(root.lastIndexOf(QLatin1Char('/')) + 1);
  // A root that ends in a slash, such as "/", has no name after it.
  if (name.isEmpty()) return QLatin1Char('/') + relative;
  return relative.isEmpty() ? name : name + QLatin1Char('/') + relative;
}

}  // namespace kiv_app
