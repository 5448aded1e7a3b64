// The Edit menu's Line Separators and Encoding commands on the current text
// tab, and the enabled and checked states that follow it: a line-ending
// change only where the size mode allows one, a conversion only for text
// held decoded, a reload in another encoding only for a file.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMessageBox>

#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"
#include "app/widgets/EncodingDisplayName.h"
#include "editor/document/Document.h"

namespace kiv_app {
namespace {

void uncheck(QActionGroup* group) {
  if (QAction* checked = group->checkedAction()) checked->setChecked(false);
}

}  // namespace

void MainWindow::update_line_separators_menu() {
  if (eol_group == nullptr) return;
  EditorWidget* editor = current_editor();
  const bool allowed = editor != nullptr && editor->document()->limits().eol_conversion != 0;
  for (QAction* action : eol_group->actions()) action->setEnabled(allowed);
  if (editor == nullptr) {
    uncheck(eol_group);
    return;
  }
  switch (editor->current_eol()) {
    case editor::EolKind::Cr:
      eol_cr_action->setChecked(true);
      break;
    case editor::EolKind::Crlf:
      eol_crlf_action->setChecked(true);
      break;
    default:
      eol_lf_action->setChecked(true);
      break;
  }
}

void MainWindow::update_encoding_menu() {
  if (encoding_group == nullptr) return;
  EditorWidget* editor = current_editor();
  const bool convertible = editor != nullptr && editor->can_convert_encoding();
  for (QAction* action : encoding_actions) action->setEnabled(convertible);
  reopen_menu->menuAction()->setEnabled(editor != nullptr &&
                                        editor->document()->limits().encoding_conversion != 0 &&
                                        !editor->path_empty());
  if (editor == nullptr) {
    uncheck(encoding_group);
    return;
  }
  const auto position = static_cast<qsizetype>(editor->current_encoding());
  if (position < encoding_actions.size()) encoding_actions[position]->setChecked(true);
}

void MainWindow::refresh_document_chrome() {
  update_title();
  update_line_separators_menu();
  update_encoding_menu();
  update_status_segments();
}

// The tab's contentChanged and dirtyChanged bring the menus and the status
// bar up to date.
void MainWindow::on_action_set_eol(editor::EolKind kind) {
  if (EditorWidget* editor = current_editor()) editor->set_eol(kind);
}

void MainWindow::on_action_convert_encoding(editor::encoding::TextEncoding enc) {
  if (EditorWidget* editor = current_editor()) editor->set_encoding(enc);
}

void MainWindow::on_action_reopen_with_encoding(editor::encoding::TextEncoding enc) {
  EditorWidget* editor = current_editor();
  if (editor == nullptr) return;
  const QString title = tr("Reopen with Encoding");
  const QString name = display_name(editor);
  const QString encoding_name = encoding_display_name(enc);

  if (editor->is_dirty()) {
    QMessageBox ask(QMessageBox::Warning, title,
                    tr("Unsaved changes in %1 will be lost. Reopen it in %2?").arg(name, encoding_name),
                    QMessageBox::Open | QMessageBox::Cancel, this);
    ask.setDefaultButton(QMessageBox::Cancel);
    if (modal::exec(ask) != QMessageBox::Open) return;
  }

  // A load reports the tab clean, which refreshes the menus and the status
  // bar.
  const int result = editor->load_file(editor->current_path(), enc);
  if (result == EditorWidget::kLoaded) return;
  if (result == EditorWidget::kUndecodable) {
    QMessageBox box(QMessageBox::Warning, title, tr("%1 cannot be read as %2.").arg(name, encoding_name),
                    QMessageBox::Ok, this);
    modal::exec(box);
    return;
  }
  report_open_failure(title, tr("Failed to open %1").arg(name));
}

}  // namespace kiv_app
