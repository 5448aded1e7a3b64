/*
 * Turns relative URL paths into zip entry names and back by string work alone, without looking
 * into an archive. Both directions work on the steps between slashes, starting from the base's
 * folder; resolve_path leaves percent-decoding to its caller, while relative_reference encodes.
 */
#include "BookPaths.h"

#include <QStringList>

namespace richtext {

// Without a slash lastIndexOf gives -1, so left(0) returns an empty folder.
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
      // Climbing above the root fails the whole path rather than stopping at the root.
      if (steps.isEmpty()) return {};
      steps.removeLast();
      continue;
    }
    steps.append(step);
  }
  return steps.join(u'/');
}

QString relative_reference(const QString& base, const QString& target) {
  const QStringList from = folder_of(base).split(u'/', Qt::SkipEmptyParts);
  const QStringList to = target.split(u'/', Qt::SkipEmptyParts);
  // The target's last step is never counted as shared, so the result keeps a name: from "a/b/c" to
  // "a/b", shared stops at 1 and gives "../b".
  qsizetype shared = 0;
  while (shared < from.size() && shared + 1 < to.size() && from[shared] == to[shared]) ++shared;
  QStringList steps;
  for (qsizetype i = shared; i < from.size(); ++i) steps.append(QStringLiteral(".."));
  // RFC 3986 path characters besides the unreserved ones, which are never
  // encoded; ':' is left out because a first step holding it reads as a scheme.
  static const QByteArray kKept = QByteArrayLiteral("!$&'()*+,;=@");
  for (qsizetype i = shared; i < to.size(); ++i)
    steps.append(QString::fromLatin1(QUrl::toPercentEncoding(to[i], kKept)));
  return steps.join(u'/');
}

}  // namespace richtext
