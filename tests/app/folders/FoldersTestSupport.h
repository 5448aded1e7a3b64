// Small folder trees for the folders tests, made in a temporary folder.
//
//   FolderTree tree;
//   tree.make({"src/", "src/main.cpp", "notes.md"});
//   model.add_root(tree.path("src"));
#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include "app/projects/ProjectPaths.h"

namespace kiv_app_test {

struct FolderTree {
  QTemporaryDir dir;

  // The canonical spelling of the temporary folder, as the tree shows it.
  QString base() const { return kiv_app::canonical_path(dir.path()); }
  QString path(const QString& relative) const { return base() + QLatin1Char('/') + relative; }

  // Entries ending in '/' are folders, the others empty files; parents first.
  void make(const QStringList& entries) const {
    for (const QString& entry : entries) {
      if (entry.endsWith(QLatin1Char('/'))) {
        QVERIFY2(QDir().mkpath(path(entry)), qPrintable(entry));
      } else {
        QFile file(path(entry));
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(entry));
      }
    }
  }
};

}  // namespace kiv_app_test
