// Readable failure messages for the search-rule records.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtTest>

#include "app/search/FileSets.h"
#include "app/search/RuleFiles.h"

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
