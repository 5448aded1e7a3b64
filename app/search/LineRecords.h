// What the result model asks the line loader for, one file at a time, and
// what comes back, one line at a time. Both cross the loader's thread in
// queued calls, so their meta-types are registered
// (register_line_record_types) before the first one is sent.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include "app/search/MatchedFile.h"

namespace kiv_app {

// The texts wanted of one file's matched lines.
struct LineRequest {
  int file = 0;         // the file's index in the result store
  QString path;         // as in the file's StoredFile
  quint64 size = 0;     // as the search saw it
  qint64 mtime_ms = 0;  // as the search saw it
  QList<int> lines;     // 0-based line numbers, in row order
  QList<QList<MatchSpan>> spans;  // per entry of `lines`: its stored byte spans
};

// One line's text with its matches in UTF-16 units of `text`.
struct LoadedLine {
  int file = 0;    // the request's file index
  int line = 0;    // 0-based line number
  QString text;    // without its line end; empty when the line could not be read
  QList<int> starts;
  QList<int> lengths;
};

// Registers both records and their lists; any thread, any number of times.
void register_line_record_types();

}  // namespace kiv_app

Q_DECLARE_METATYPE(kiv_app::LineRequest)
Q_DECLARE_METATYPE(QList<kiv_app::LineRequest>)
Q_DECLARE_METATYPE(kiv_app::LoadedLine)
Q_DECLARE_METATYPE(QList<kiv_app::LoadedLine>)
