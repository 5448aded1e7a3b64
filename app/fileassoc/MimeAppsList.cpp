#include "app/fileassoc/MimeAppsList.h"

#include <QList>

#include <optional>

namespace kiv_app::mime_apps {
namespace {

constexpr QByteArrayView kGroup = "[Added Associations]";

// One line of the file, split so that an edit can rebuild it with its own
// line ending.
struct Line {
  QByteArray body;    // without the ending
  QByteArray ending;  // "\n", "\r\n" or "" (the last line)
};

QList<Line> split_lines(const QByteArray& bytes) {
  QList<Line> lines;
  qsizetype start = 0;
  while (start < bytes.size()) {
    const qsizetype end = bytes.indexOf('\n', start);
    if (end < 0) {
      lines.append({bytes.mid(start), {}});
      break;
    }
    qsizetype body_end = end;
    if (body_end > start && bytes.at(body_end - 1) == '\r') --body_end;
    lines.append({bytes.mid(start, body_end - start), bytes.mid(body_end, end + 1 - body_end)});
    start = end + 1;
  }
  return lines;
}

QByteArray join_lines(const QList<Line>& lines) {
  QByteArray bytes;
  for (const Line& line : lines) bytes += line.body + line.ending;
  return bytes;
}

// The half-open range of lines after the group header up to the next group.
struct Group {
  qsizetype header = -1;
  qsizetype end = -1;
};

std::optional<Group> find_group(const QList<Line>& lines) {
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (lines[i].body.trimmed() != kGroup) continue;
    qsizetype end = i + 1;
    while (end < lines.size() && !lines[end].body.trimmed().startsWith('[')) ++end;
    return Group{i, end};
  }
  return std::nullopt;
}

qsizetype find_key(const QList<Line>& lines, const Group& group, const QByteArray& key) {
  for (qsizetype i = group.header + 1; i < group.end; ++i) {
    const QByteArray& body = lines[i].body;
    const qsizetype equals = body.indexOf('=');
    if (equals > 0 && body.left(equals).trimmed() == key) return i;
  }
  return -1;
}

// Where the item `id` sits in the value part of `body` (after the '='):
// its offset in `body`, or -1.
qsizetype find_item(const QByteArray& body, const QByteArray& id) {
  qsizetype start = body.indexOf('=') + 1;
  while (start <= body.size()) {
    qsizetype end = body.indexOf(';', start);
    if (end < 0) end = body.size();
    if (body.mid(start, end - start).trimmed() == id) return start;
    start = end + 1;
  }
  return -1;
}

}  // namespace

QByteArray with_added(const QByteArray& list, const QStringList& types, const QString& desktop_id) {
  const QByteArray id = desktop_id.toUtf8();
  QList<Line> lines = split_lines(list);
  std::optional<Group> group = find_group(lines);
  if (!group) {
    if (!lines.isEmpty() && lines.last().ending.isEmpty()) lines.last().ending = "\n";
    lines.append({kGroup.toByteArray(), "\n"});
    group = Group{lines.size() - 1, lines.size()};
  }
  for (const QString& type : types) {
    const QByteArray key = type.toUtf8();
    const qsizetype at = find_key(lines, *group, key);
    if (at >= 0) {
      QByteArray& body = lines[at].body;
      if (find_item(body, id) >= 0) continue;
      // An open last item gets its separator in front of ours, so that the
      // removal can cut exactly what was added here.
      if (body.endsWith(';') || body.endsWith('=')) body += id + ';';
      else body += ';' + id;
      continue;
    }
    // After the group's last non-empty line, before the blank lines that
    // set the next group apart.
    qsizetype insert = group->end;
    while (insert > group->header + 1 && lines[insert - 1].body.trimmed().isEmpty()) --insert;
    if (lines[insert - 1].ending.isEmpty()) lines[insert - 1].ending = "\n";
    lines.insert(insert, {key + '=' + id + ';', "\n"});
    ++group->end;
  }
  return join_lines(lines);
}

QByteArray without(const QByteArray& list, const QStringList& types, const QString& desktop_id) {
  const QByteArray id = desktop_id.toUtf8();
  QList<Line> lines = split_lines(list);
  std::optional<Group> group = find_group(lines);
  if (!group) return list;
  for (const QString& type : types) {
    const qsizetype at = find_key(lines, *group, type.toUtf8());
    if (at < 0) continue;
    QByteArray& body = lines[at].body;
    const qsizetype item = find_item(body, id);
    if (item < 0) continue;
    qsizetype end = body.indexOf(';', item);
    qsizetype start = item;
    if (end < 0) {
      // The last item without a separator takes the one before it along.
      end = body.size();
      if (start > 0 && body.at(start - 1) == ';') --start;
    } else {
      ++end;
    }
    body.remove(start, end - start);
    const QByteArray rest = body.mid(body.indexOf('=') + 1);
    if (rest.trimmed().isEmpty() || rest.trimmed() == ";") {
      lines.removeAt(at);
      --group->end;
    }
  }
  return join_lines(lines);
}

bool associated(const QByteArray& list, const QString& type, const QString& desktop_id) {
  const QList<Line> lines = split_lines(list);
  const std::optional<Group> group = find_group(lines);
  if (!group) return false;
  const qsizetype at = find_key(lines, *group, type.toUtf8());
  return at >= 0 && find_item(lines[at].body, desktop_id.toUtf8()) >= 0;
}

}  // namespace kiv_app::mime_apps
