// Fixtures of the window's project tests: projects made in a temporary
// folder, files in them, and the answers given to the window's boxes.
//
//   const QString project = project_window_test::make_project(tree.path("game"), {tree.path("game/src")});
//   project_window_test::Boxes boxes(QMessageBox::Discard);
//   window->close_project(project);
//   QCOMPARE(boxes.titles, QStringList{"Unsaved changes"});
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

#include "app/projects/ProjectFile.h"
#include "app/shell/Modal.h"
#include "tests/app/services/FileTableTestSupport.h"

namespace project_window_test {

// Writes `bytes` as the whole file, its folder made first.
inline bool write_file(const QString& path, const QByteArray& bytes = "text\n") {
  return file_table_test::write_file(path, bytes);
}

// A project whose base folder is `base` (made), listing `folders` (the base
// itself when none is given); empty text when it could not be written.
inline QString make_project(const QString& base, const QStringList& folders = {}) {
  QDir().mkpath(base);
  const QString file = kiv_app::project::project_file_in(base);
  if (kiv_app::project::create(file, folders.value(0, base)).error != kiv_app::project::Error::None) return {};
  for (const QString& folder : folders.mid(1))
    if (kiv_app::project::add_folder(file, folder).error != kiv_app::project::Error::None) return {};
  return file;
}

// Answers every box with the next of `answers` (the last one repeated), a
// standard button of a message box or a dialog result, and records what
// each box said.
struct Boxes {
  explicit Boxes(QList<int> answers = {QDialog::Accepted})
      : previous(kiv_app::modal::set_answerer([this, answers](QDialog& dialog) {
          titles << dialog.windowTitle();
          if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            texts << box->text();
            informative << box->informativeText();
          }
          const int answer = answers.value(int(titles.size()) - 1, answers.last());
          if (answer_dialog) return answer_dialog(dialog);
          return answer;
        })) {}
  ~Boxes() { kiv_app::modal::set_answerer(previous); }
  Boxes(const Boxes&) = delete;
  Boxes& operator=(const Boxes&) = delete;

  QStringList titles;
  QStringList texts;
  QStringList informative;
  // Answers in place of the list when set (a dialog that needs filling in).
  std::function<int(QDialog&)> answer_dialog;
  kiv_app::modal::Answerer previous;
};

}  // namespace project_window_test
