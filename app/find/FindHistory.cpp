/*
 * Holds the shared search lists; pushing a text already listed moves it: a, b, c becomes c, a, b.
 */
#include "app/find/FindHistory.h"

namespace kiv_app {

FindHistory& FindHistory::instance() {
  static FindHistory history;
  return history;
}

void FindHistory::push(QList<QString>& list, const QString& text) {
  if (text.isEmpty()) return;
  list.removeAll(text);
  list.prepend(text);
  while (list.size() > kMaxEntries) list.removeLast();
}

}  // namespace kiv_app
