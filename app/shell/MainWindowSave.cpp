#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/projects/ProjectPaths.h"
#include "app/session/RecoveryKeeper.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"
#include "app/tabs/DocumentTab.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/vcs/DiffView.h"

namespace kiv_app {

namespace {

void warn(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
  modal::exec(box);
}

}  // namespace

void MainWindow::on_action_save() {
  DocumentTab* tab = current_tab();
  if (auto* editor = qobject_cast<EditorWidget*>(tab); editor != nullptr && !editor->path_empty()) {
    // A file that cannot be written asks for another name, as below.
    const QPointer<EditorWidget> saving(editor);
    save_in_background(editor, editor->current_path(), [this, saving](bool saved) {
      if (saved || saving == nullptr) return;
      tabs->setCurrentWidget(saving);
      on_action_save_as();
    });
    return;
  }
  if (tab == nullptr || tab->save()) return;
  // A tab without a path, or one that could not write, asks for a name; one
  // whose own question the user cancelled does nothing more.
  if (!tab->last_save_cancelled()) on_action_save_as();
}

void MainWindow::on_action_save_as() {
  if (current_tab() == nullptr) return;
  const QString path = ask_file_path(tr("Save As"), true);
  if (!path.isEmpty()) save_current_tab_as(path);
}

bool MainWindow::save_current_tab_as(const QString& path) {
  DocumentTab* tab = current_tab();
  if (tab == nullptr || refuses_save_over_another_tab(tab, path)) return false;
  const QPointer<DocumentTab> saving(tab);
  const auto done = [this, saving, path](bool saved) {
    if (!saved) {
      warn(this, tr("Save As"), tr("Could not save the document to:\n%1").arg(path));
      return;
    }
    const int index = tabs->indexOf(saving);
    if (index < 0) return;
    tabs->setTabText(index, QFileInfo(path).fileName());
    // Opening names the file in the tool tip; it follows the new name.
    tabs->setTabToolTip(index, path);
    // A rich format's name turns the tab into a rich tab in its place; the
    // text tab is still inside its own save's signal here, so that waits a
    // turn. Edits typed while it saved would go with the text tab: it stays.
    QTimer::singleShot(0, this, [this, saving, path] {
      if (saving != nullptr && !saving->is_dirty()) convert_to_rich_tab(saving, path);
    });
  };
  if (auto* editor = qobject_cast<EditorWidget*>(tab)) {
    save_in_background(editor, to_fs_path(path), done);
    return true;
  }
  const bool saved = tab->save_as(to_fs_path(path));
  if (saved || !tab->last_save_cancelled()) done(saved);
  return saved;
}

void MainWindow::save_in_background(EditorWidget* editor, const std::filesystem::path& target,
                                    std::function<void(bool saved)> done) {
  if (!editor->begin_save_as(target)) {
    if (!editor->last_save_cancelled()) done(false);
    return;
  }
  const QPointer<EditorWidget> saving(editor);
  connect(
      editor, &EditorWidget::saveFinished, this,
      [saving, done = std::move(done)](bool saved) {
        if (saving != nullptr && (saved || !saving->last_save_cancelled())) done(saved);
      },
      Qt::SingleShotConnection);
}

void MainWindow::wait_for_saves() {
  for (int index = 0; index < tabs->count(); ++index) {
    if (auto* editor = qobject_cast<EditorWidget*>(tabs->widget(index)); editor != nullptr && editor->save_running())
      editor->wait_for_save();
  }
}

bool MainWindow::refuses_save_over_another_tab(const DocumentTab* tab, const QString& path) {
  for (int index = 0; index < tabs->count(); ++index) {
    const auto* other = qobject_cast<const DocumentTab*>(tabs->widget(index));
    // A diff tab writes nothing to its file, so a save onto it loses nothing.
    if (other == nullptr || other == tab || other->path_empty() || qobject_cast<const DiffView*>(other) != nullptr)
      continue;
    if (same_file(to_qstring(other->current_path()), path)) {
      warn(this, tr("Save As"),
           tr("%1 is open in another tab. Close that tab or choose another name.").arg(QFileInfo(path).fileName()));
      return true;
    }
  }
  return false;
}

void MainWindow::on_tab_close(int index) {
  QWidget* page = tabs->widget(index);
  if (page == nullptr) return;
  auto* tab = qobject_cast<DocumentTab*>(page);
  if (tab != nullptr && tab->is_dirty()) {
    QMessageBox box(QMessageBox::Question, tr("Close"), tr("Document has unsaved changes. Close anyway?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    if (modal::exec(box) != QMessageBox::Yes) return;
  }
  recovery_keeper->release(tab, RecoveryKeeper::DeleteFile);
  tabs->removeTab(index);
  delete page;
}

QList<DocumentTab*> MainWindow::dirty_tabs() const {
  QList<DocumentTab*> dirty;
  for (int index = 0; index < tabs->count(); ++index) {
    auto* tab = qobject_cast<DocumentTab*>(tabs->widget(index));
    if (tab != nullptr && tab->is_dirty()) dirty.append(tab);
  }
  return dirty;
}

QList<DocumentTab*> MainWindow::unprotected(const QList<DocumentTab*>& list) const {
  QList<DocumentTab*> asked;
  for (DocumentTab* tab : list) {
    // Held: its current state was just written, or a restored record waits
    // untouched for the banner's answer. An older record of a tab that could
    // not be captured now holds less than the tab does.
    const bool held = recovery_keeper->flush(tab) ||
                      (tab->recovery_decision_pending() && !recovery_keeper->file_of(tab).isEmpty());
    if (!held) asked.append(tab);
  }
  recovery_keeper->wait_for_writes();
  return asked;
}

bool MainWindow::save_or_discard(const QList<DocumentTab*>& list) {
  if (list.isEmpty()) return true;
  QMessageBox box(QMessageBox::Question, tr("Unsaved changes"),
                  tr("%n documents have unsaved changes. Save before closing?", nullptr, list.size()),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  const int answer = modal::exec(box);
  if (answer == QMessageBox::Discard) {
    for (DocumentTab* tab : list) recovery_keeper->discard(tab);
    recovery_keeper->wait_for_writes();
    return true;
  }
  if (answer != QMessageBox::Save) return false;

  // Tabs saved before a failure stay saved.
  for (DocumentTab* tab : list) {
    bool saved = false;
    if (tab->path_empty()) {
      tabs->setCurrentWidget(tab);
      const QString path = ask_file_path(tr("Save As"), true);
      if (path.isEmpty() || refuses_save_over_another_tab(tab, path)) return false;
      saved = tab->save_as(to_fs_path(path));
    } else {
      saved = tab->save();
    }
    if (!saved) {
      if (!tab->last_save_cancelled()) warn(this, tr("Save failed"), tr("Could not write to disk."));
      return false;
    }
  }
  return true;
}

bool MainWindow::save_or_discard_dirty_tabs() {
  if (closing) return true;
  // A tab whose save is still writing is clean once it is written.
  wait_for_saves();
  return save_or_discard(unprotected(dirty_tabs()));
}

bool MainWindow::save_or_discard_dirty_tabs_everywhere() {
  if (!save_or_discard_dirty_tabs()) return false;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* other = qobject_cast<MainWindow*>(widget);
    if (other == nullptr || other == this || other->closing) continue;
    other->wait_for_saves();
    const QList<DocumentTab*> list = other->unprotected(other->dirty_tabs());
    if (list.isEmpty()) continue;
    other->raise();
    other->activateWindow();
    if (!other->save_or_discard(list)) return false;
  }
  return true;
}

}  // namespace kiv_app
