// The readers and the writer every search-rule file goes through: the global
// exclude and file-set files (SearchRuleFiles) and each project's
// search.json. They give all of them one size limit, one byte-order-mark
// rule, one error record and the same error texts, and read named pattern
// sets out of a JSON object in the order the user wrote them (a parsed
// QJsonObject sorts its members).
//
//   const rule_files::JsonRead read = rule_files::read_json_object(path, "file-sets.json");
//   if (read.error) report(*read.error);
//   else sets = rule_files::sets_of(read.bytes, read.object, {});
//
// A missing file is never an error; a value of an unexpected JSON type reads
// as empty. Nothing is kept, thrown or logged. Any thread.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "app/search/FileSets.h"

namespace kiv_app {

// Why a rule file cannot be used.
struct RuleFileError {
  QString file;     // the label the reader was given: the bare file name
  int line = 0;     // 1-based line of the fault; 0 when it concerns the whole file
  QString message;  // translated

  friend bool operator==(const RuleFileError&, const RuleFileError&) = default;
};

namespace rule_files {

// The most a rule file may hold; one byte more is read to tell a longer one.
inline constexpr qint64 kMaxBytes = 1048576;

struct Read {
  bool exists = false;  // also when it exists but could not be read
  QByteArray bytes;     // without a leading UTF-8 byte-order mark; empty on error
  std::optional<RuleFileError> error;
};

struct JsonRead {
  bool exists = false;
  QByteArray bytes;    // as in Read, when it parsed or was blank; empty on error
  QJsonObject object;  // empty when missing, blank or faulty
  std::optional<RuleFileError> error;
};

// The bytes of `path`. An existing file that cannot be opened or read gives
// line 0 and the file's error string; one over kMaxBytes gives line 0 and
// "The file is larger than 1 MB". `label` only names the file in the error.
Read read_file(const QString& path, const QString& label);

// read_file, then the top-level JSON object. A blank file is an empty object
// without error; a syntax error gives the parser's text and the line of its
// offset; any other top-level value gives line 1 and "The file does not hold
// a JSON object".
JsonRead read_json_object(const QString& path, const QString& label);

// The strings of an array, trimmed, blank ones and non-strings dropped,
// duplicates kept; empty for any other value.
QStringList patterns_of(const QJsonValue& value);

// The sets of `object` in the order `bytes` (the text it was parsed from)
// names them: with an empty `key`, the members of the top-level object;
// otherwise the members of the object under the top-level member `key` (its
// last occurrence when it is written twice). Names are trimmed, blank ones
// skipped; each set's patterns are patterns_of its value.
QList<file_sets::UserSet> sets_of(const QByteArray& bytes, const QJsonObject& object, const QString& key);

// Replaces `path` (its folder must exist) with `bytes` through a save file:
// a temporary file beside it, renamed over it once every byte is written.
// False, with the file as it was and the save file's error text in `error`
// (when not null), when anything fails.
bool save(const QString& path, const QByteArray& bytes, QString* error);

}  // namespace rule_files

}  // namespace kiv_app
