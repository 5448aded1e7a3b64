#include "BookPaths.h"

#include <QStringList>

namespace richtext {

QString folder_of(const QString& entry) { return entry.left(entry.lastIndexOf(u'/') + 1); }

bool has_url_scheme(const QString& reference) {
  // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
  if (reference.isEmpty() || !reference.front().isLetter() || reference.front().unicode() > 0x7f) return false;
  for (const QChar c : reference) {
    if (c == u':') return true;
    const bool allowed = (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == u'+' || c == u'-' || c == u'.';
    if (!allowed) return false;
  }
  return false;
}

QString resolve_path(const QString& base, const QString& path) {
  QStringList steps;
  if (!path.startsWith(u'/')) steps = folder_of(base).split(u'/', Qt::SkipEmptyParts);
  for (const QString& step : path.split(u'/', Qt::SkipEmptyParts)) {
    if (step == u".") continue;
    if (step == u"..") {
      if (steps.isEmpty()) return {};
      steps.removeLast();
      continue;
    }
    steps.append(step);
  }
  return steps.join(u'/');
}

}  // namespace richtext
