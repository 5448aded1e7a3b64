// What the search-rule tests share: readable failure messages for the
// records, the set list as a test-data column, and the JSON parser's text.
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtTest>

#include "app/search/FileSets.h"
#include "app/search/RuleFiles.h"

Q_DECLARE_METATYPE(QList<kiv_app::file_sets::UserSet>)

namespace kiv_app::file_sets {

inline char* toString(const QList<UserSet>& sets) {
  QStringList parts;
  for (const UserSet& set : sets) parts << set.name + ": [" + set.patterns.join(", ") + "]";
  return QTest::toString("{" + parts.join("; ") + "}");
}

}  // namespace kiv_app::file_sets

namespace kiv_app {

inline char* toString(const RuleFileError& error) {
  return QTest::toString(QStringLiteral("{%1, %2, %3}").arg(error.file).arg(error.line).arg(error.message));
}

}  // namespace kiv_app

namespace search_rules_test {

// The parser's own text for the fault of `bytes`, which rule-file errors carry.
inline QString parser_text(const QByteArray& bytes) {
  QJsonParseError error;
  QJsonDocument::fromJson(bytes, &error);
  return error.errorString();
}

}  // namespace search_rules_test
