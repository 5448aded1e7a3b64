// Every modal question the application asks (message boxes, file dialogs,
// input dialogs) is run through modal::exec, the one place where a dialog
// enters its own event loop. Tests install an answerer that plays the user:
// it may set the dialog's fields or click one of its buttons and returns the
// result code exec would have returned, without any nested event loop.
//
//   QMessageBox box(QMessageBox::Question, tr("Close"), text,
//                   QMessageBox::Yes | QMessageBox::No, this);
//   if (modal::exec(box) == QMessageBox::Yes) ...
#pragma once

#include <functional>

class QAction;
class QDialog;
class QMenu;
class QPoint;

namespace kiv_app::modal {

// Answers one dialog in place of QDialog::exec and returns its result code.
using Answerer = std::function<int(QDialog& dialog)>;

// Runs `dialog` modally and returns what QDialog::exec returns (for a
// QMessageBox with standard buttons, the button pressed), or what the
// installed answerer returns. GUI thread only.
int exec(QDialog& dialog);

// Installs the answerer that replaces exec (tests); an empty one restores the
// real dialog. Returns the previous answerer.
Answerer set_answerer(Answerer answerer);

// Popup menus (context menus, pickers, "⋯" buttons) go through the same kind
// of seam: a menu answerer picks an action (or none, a dismissed menu)
// without a nested event loop. The chosen action is returned, not triggered:
// callers act on the return value, exactly as with QMenu::exec.
using MenuAnswerer = std::function<QAction*(QMenu& menu, const QPoint& global_position)>;

// Pops `menu` up at `global_position` and returns the action chosen, or
// nullptr when the menu was dismissed; with an answerer installed, returns
// what it returns instead. GUI thread only.
QAction* exec_menu(QMenu& menu, const QPoint& global_position);

// Installs the menu answerer (tests); an empty one restores the real menu.
// Returns the previous answerer.
MenuAnswerer set_menu_answerer(MenuAnswerer answerer);

}  // namespace kiv_app::modal
