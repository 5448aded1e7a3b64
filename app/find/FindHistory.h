// The needles and replacement texts searched for in this run, newest first,
// shared by the find bars of every tab. Never saved: the history lives for
// one run.
//
//   FindHistory& history = FindHistory::instance();
//   FindHistory::push(history.needles, QStringLiteral("TODO"));
#pragma once

#include <QList>
#include <QString>

namespace kiv_app {

class FindHistory {
 public:
  // The most entries each list keeps.
  static constexpr qsizetype kMaxEntries = 64;

  // The one history, created on first use; GUI thread only.
  static FindHistory& instance();

  // Puts `text` at the front of `list`, removing every equal entry (exact,
  // case-sensitive comparison) and dropping the oldest beyond kMaxEntries.
  // An empty text is ignored.
  static void push(QList<QString>& list, const QString& text);

  QList<QString> needles;       // newest first
  QList<QString> replacements;  // newest first

 private:
  FindHistory() = default;
};

}  // namespace kiv_app
