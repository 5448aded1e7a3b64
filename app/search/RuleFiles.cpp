#include "app/search/RuleFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

#include <algorithm>
#include <vector>

namespace kiv_app::rule_files {

namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

RuleFileError error_of(const QString& label, int line, const QString& message) { return {label, line, message}; }

// A JSON string token (its quotes included) as JSON decodes it; empty when
// it does not parse, as an unterminated one does not.
QString decoded_string(const QByteArray& token) {
  const QJsonDocument document = QJsonDocument::fromJson('[' + token + ']');
  return document.array().at(0).toString();
}

// The index of the quotation mark that ends the string opened at `open`, or
// the size of `bytes` when none does. A backslash hides the byte after it.
qsizetype string_end(const QByteArray& bytes, qsizetype open) {
  qsizetype at = open + 1;
  while (at < bytes.size() && bytes[at] != '"') at += bytes[at] == '\\' ? 2 : 1;
  return std::min(at, bytes.size());
}

// The member names of the target object in written order, by one pass over
// the text: the target is the top-level object for an empty key, else the
// object held under the top-level member `key`. Strings are names only where
// a member name may stand (after an opening brace or a comma inside braces).
QStringList member_names(const QByteArray& bytes, const QString& key) {
  const bool keyed = !key.isEmpty();
  const std::size_t target_depth = keyed ? 2 : 1;
  std::vector<char> open;  // the brackets enclosing the current byte
  bool name_may_follow = false;
  bool in_target = !keyed;
  QString top_name;  // the last member name of the top-level object
  QStringList names;
  for (qsizetype at = 0; at < bytes.size(); ++at) {
    const char byte = bytes[at];
    switch (byte) {
      case '"': {
        const qsizetype end = string_end(bytes, at);
        const std::size_t depth = open.size();
        const bool named_in_target = in_target && depth == target_depth;
        if (name_may_follow && (depth == 1 || named_in_target)) {
          const QString name = decoded_string(bytes.mid(at, end + 1 - at));
          if (depth == 1) top_name = name;
          if (named_in_target) names.append(name);
        }
        name_may_follow = false;
        at = end;
        break;
      }
      case '{':
      case '[':
        open.push_back(byte);
        name_may_follow = byte == '{';
        // A later member of the same key starts the list afresh.
        if (keyed && byte == '{' && open.size() == 2 && top_name == key) {
          names.clear();
          in_target = true;
        }
        break;
      case '}':
      case ']':
        if (keyed && open.size() == 2) in_target = false;
        if (!open.empty()) open.pop_back();
        name_may_follow = false;
        break;
      case ',':
        name_may_follow = !open.empty() && open.back() == '{';
        break;
      default:
        break;
    }
  }
  names.removeDuplicates();
  return names;
}

}  // namespace

Read read_file(const QString& path, const QString& label) {
  Read read;
  QFile file(path);
  if (!file.exists()) return read;
  read.exists = true;
  if (!file.open(QIODevice::ReadOnly)) {
    read.error = error_of(label, 0, file.errorString());
    return read;
  }
  QByteArray bytes = file.read(kMaxBytes + 1);
  if (file.error() != QFileDevice::NoError) {
    read.error = error_of(label, 0, file.errorString());
    return read;
  }
  if (bytes.size() > kMaxBytes) {
    read.error =
        error_of(label, 0, QCoreApplication::translate("kiv_app::SearchRuleFiles", "The file is larger than 1 MB"));
    return read;
  }
  if (bytes.startsWith(kUtf8Bom)) bytes.remove(0, qsizetype(sizeof kUtf8Bom) - 1);
  read.bytes = std::move(bytes);
  return read;
}

JsonRead read_json_object(const QString& path, const QString& label) {
  Read raw = read_file(path, label);
  JsonRead read;
  read.exists = raw.exists;
  if (!raw.exists || raw.error) {
    read.error = std::move(raw.error);
    return read;
  }
  if (raw.bytes.trimmed().isEmpty()) {
    read.bytes = std::move(raw.bytes);
    return read;
  }
  QJsonParseError parse_error;
  const QJsonDocument document = QJsonDocument::fromJson(raw.bytes, &parse_error);
  if (parse_error.error != QJsonParseError::NoError) {
    const qsizetype before = std::clamp<qsizetype>(parse_error.offset, 0, raw.bytes.size());
    const int line = int(raw.bytes.first(before).count('\n')) + 1;
    read.error = error_of(label, line, parse_error.errorString());
    return read;
  }
  if (!document.isObject()) {
    read.error = error_of(
        label, 1, QCoreApplication::translate("kiv_app::SearchRuleFiles", "The file does not hold a JSON object"));
    return read;
  }
  read.bytes = std::move(raw.bytes);
  read.object = document.object();
  return read;
}

QStringList patterns_of(const QJsonValue& value) {
  QStringList patterns;
  for (const QJsonValue& element : value.toArray()) {
    const QString pattern = element.toString().trimmed();
    if (!pattern.isEmpty()) patterns.append(pattern);
  }
  return patterns;
}

QList<file_sets::UserSet> sets_of(const QByteArray& bytes, const QJsonObject& object, const QString& key) {
  QList<file_sets::UserSet> sets;
  for (const QString& written : member_names(bytes, key)) {
    const QString name = written.trimmed();
    if (name.isEmpty()) continue;
    sets.append({name, patterns_of(object.value(written))});
  }
  return sets;
}

bool save(const QString& path, const QByteArray& bytes, QString* error) {
  QSaveFile file(path);
  // The save file buffers what it is given, and its commit renames even when
  // writing that buffer out failed: the flush is what tells.
  const bool saved = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
                     file.commit();
  if (!saved && error) *error = file.errorString();
  return saved;
}

}  // namespace kiv_app::rule_files
