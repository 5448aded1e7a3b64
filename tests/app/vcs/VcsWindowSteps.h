// Steps the tests of a main window's source control share: files written,
// a text tab's text, the questions a window asks recorded and
// answered.
//
//   const QString path = vcs_test::write(dir.filePath("a.txt"), "a\n");
//   vcs_test::Questions questions(QMessageBox::No);
//   window.discard_file(path);
//   QCOMPARE(questions.asked.first().title, "Discard changes");
#pragma once

#include <QAbstractButton>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QObject>
#include <QSignalSpy>
#include <QtTest>

#include "app/editor/EditorWidget.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"
#include "app/vcs/SourceControlWorker.h"
#include "tests/app/editor/EditorTabTestSupport.h"
#include "tests/app/services/FileTableTestSupport.h"

namespace vcs_test {

// Writes `bytes` to `path`, making its folder; the path, empty on failure.
inline QString write(const QString& path, const QByteArray& bytes) {
  return file_table_test::write_file(path, bytes) ? path : QString();
}

// The text of a text tab's buffer.
inline QString text_of(const kiv_app::EditorWidget* editor) {
  return QString::fromStdString(editor_tab_test::text_of(*editor));
}

// Each message box asked while it lives, answered with `answer`; the box
// before it comes back when it goes.
struct Questions {
  struct Asked {
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
  };

  explicit Questions(int answer) {
    previous = kiv_app::modal::set_answerer([this, answer](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      if (box == nullptr) return int(QDialog::Rejected);
      asked.append({box->windowTitle(), box->text(), box->standardButtons(),
                    box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton,
                    box->icon()});
      return answer;
    });
  }
  ~Questions() { kiv_app::modal::set_answerer(previous); }

  QList<Asked> asked;
  kiv_app::modal::Answerer previous;
};

}  // namespace vcs_test
