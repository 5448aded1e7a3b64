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

class QDialog;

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

}  // namespace kiv_app::modal
