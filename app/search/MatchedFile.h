// The records a find-in-files search hands from its worker thread to the
// result list: one MatchedFile per file with matches, whose first part (a
// StoredFile) is what the result store keeps per file, and the byte spans of
// its matches.
//
//   connect(worker, &FindInFilesWorker::filesMatched, panel,
//           [](quint64 epoch, const QList<kiv_app::MatchedFile>& files) { ... });
//
// Plain values; they cross threads in queued signals, so the meta-types are
// registered (register_matched_file_types) before the first one is sent.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace kiv_app {

// One match in a line: bytes of the line's UTF-8 text, `start` counted from
// the line's first byte.
struct MatchSpan {
  int start = 0;
  int length = 0;

  friend bool operator==(const MatchSpan&, const MatchSpan&) = default;
};

// A matched file as the result list keeps it.
struct StoredFile {
  QString path;         // absolute, as the search reported it
  QString display_dir;  // the folder text shown with the file (search_display_dir)
  quint64 size = 0;     // bytes when searched; 0 when the search could not stat it
  qint64 mtime_ms = 0;  // last write when searched, ms since 1970; 0 when unknown
  // A rich document searched in its plug-in's text: its lines cannot be read
  // from the file again, so their texts travel with the result.
  bool rich = false;
};

// A matched file as the worker sends it. `lines` ascend, each once;
// `counts[i]` matches lie on `lines[i]` and their spans are the next
// `counts[i]` entries of `spans` (the counts add up to the span count).
// `texts[i]` is the text of `lines[i]` for a rich file, empty otherwise.
struct MatchedFile : StoredFile {
  QList<int> lines;
  QList<int> counts;
  QList<MatchSpan> spans;
  QList<QString> texts;
};

// Registers MatchedFile and its list for queued connections; any thread,
// any number of times.
void register_matched_file_types();

}  // namespace kiv_app

Q_DECLARE_METATYPE(kiv_app::MatchSpan)
Q_DECLARE_METATYPE(kiv_app::MatchedFile)
Q_DECLARE_METATYPE(QList<kiv_app::MatchedFile>)
