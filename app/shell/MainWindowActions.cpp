// What the menus' actions do: most forward to the current tab, as a
// document tab or as a text tab, and do nothing without one of that kind;
// the enabled states that follow the current tab.
#include <QAction>

#include "app/editor/EditorWidget.h"
#include "app/fileassoc/FileAssociationsDialog.h"
#include "app/shell/AboutBox.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"
#include "app/tabs/DocumentTab.h"

namespace kiv_app {

void MainWindow::refresh_document_actions() {
  update_undo_actions();
  update_text_actions();
  update_line_separators_menu();
  update_encoding_menu();
  update_preview_action();
  update_export_pdf_action();
}

void MainWindow::update_undo_actions() {
  if (undo_action == nullptr || redo_action == nullptr) return;
  const bool allowed = undo_allowed();
  undo_action->setEnabled(allowed);
  redo_action->setEnabled(allowed);
}

void MainWindow::update_text_actions() {
  // A tab of another kind may bind the same keys itself (a PDF tab's
  // Ctrl+G): an enabled window action would make them ambiguous there.
  const bool text_tab = current_editor() != nullptr;
  for (QAction* action : text_actions) action->setEnabled(text_tab);
}

void MainWindow::on_action_new_window() {
  // It stays allocated, hidden, once closed, like every window but the first.
  auto* window = new MainWindow(nullptr, Folders::Empty);
  window->show();
}

void MainWindow::on_action_undo() {
  if (DocumentTab* tab = current_tab()) tab->undo();
}

void MainWindow::on_action_redo() {
  if (DocumentTab* tab = current_tab()) tab->redo();
}

void MainWindow::on_action_cut() {
  if (DocumentTab* tab = current_tab()) tab->cut();
}

void MainWindow::on_action_copy() {
  if (DocumentTab* tab = current_tab()) tab->copy();
}

void MainWindow::on_action_paste() {
  if (DocumentTab* tab = current_tab()) tab->paste();
}

void MainWindow::on_action_select_all() {
  if (DocumentTab* tab = current_tab()) tab->select_all();
}

void MainWindow::on_action_find() {
  if (DocumentTab* tab = current_tab()) tab->show_find();
}

void MainWindow::on_action_replace() {
  if (DocumentTab* tab = current_tab()) tab->show_replace();
}

void MainWindow::on_action_find_next() {
  if (EditorWidget* editor = current_editor()) editor->find_next();
}

void MainWindow::on_action_find_prev() {
  if (EditorWidget* editor = current_editor()) editor->find_prev();
}

void MainWindow::on_action_next_occurrence() {
  if (EditorWidget* editor = current_editor()) editor->next_word_occurrence();
}

void MainWindow::on_action_prev_occurrence() {
  if (EditorWidget* editor = current_editor()) editor->prev_word_occurrence();
}

void MainWindow::on_action_toggle_fold() {
  if (EditorWidget* editor = current_editor()) editor->toggle_fold_at_caret();
}

void MainWindow::on_action_goto_matching_bracket() {
  if (EditorWidget* editor = current_editor()) editor->goto_matching_bracket();
}

void MainWindow::on_action_expand_selection() {
  if (EditorWidget* editor = current_editor()) editor->expand_selection_semantic();
}

void MainWindow::on_action_shrink_selection() {
  if (EditorWidget* editor = current_editor()) editor->shrink_selection_semantic();
}

void MainWindow::on_action_select_line() {
  if (EditorWidget* editor = current_editor()) editor->select_line();
}

void MainWindow::on_action_goto_line() {
  if (EditorWidget* editor = current_editor()) editor->prompt_goto_line();
}

void MainWindow::on_action_about() { AboutBox::show_modal(this); }

void MainWindow::open_file_associations_dialog() {
  FileAssociationsDialog dialog(this);
  modal::exec(dialog);
}

}  // namespace kiv_app
