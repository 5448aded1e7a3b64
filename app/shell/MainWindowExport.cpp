/*
 * Keeps the preview and PDF export commands in step with the current tab and carries the export
 * out. Signals from each connected editor lead to the update methods, which read the current tab
 * afresh instead of keeping a copy of its state. An export takes one of two ways: a rich tab's
 * document is written at once through save_document, while a Markdown preview reports later
 * through a callback. Text extraction stands apart and turns a PDF's bytes into plain text through
 * a reader plug-in.
 */
#include <QAction>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>

#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/plugins/PluginRichCodec.h"
#include "app/plugins/SaveDocument.h"
#include "app/plugins/WebPreviewHost.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"
#include "app/shell/PdfDefaultName.h"
#include "app/viewers/RichEditorWidget.h"
#include "editor/plugins/PluginManager.h"
#include "plugins/webapi/IMarkdownPreviewProvider.h"

namespace kiv_app {
namespace {

void show_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
  QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
  modal::exec(box);
}

}  // namespace

void MainWindow::connect_preview_signals(EditorWidget* editor) {
  // The preview mode feeds the check mark, the PDF row's enabled state and undo_allowed, so one
  // change refreshes all three.
  connect(editor, &EditorWidget::previewModeChanged, this, [this] {
    update_preview_action();
    update_export_pdf_action();
    update_undo_actions();
  });
  connect(editor, &EditorWidget::pathChanged, this, &MainWindow::update_preview_action);
}

void MainWindow::update_preview_action() {
  if (preview_action == nullptr) return;
  const EditorWidget* editor = current_editor();
  if (editor == nullptr) {
    preview_action->setEnabled(false);
    preview_action->setChecked(false);
    return;
  }
  // Markdown is offered without asking for a provider; HTML needs one that is present now.
  preview_action->setEnabled(editor->is_markdown() || (editor->is_html() && web_host()->html_provider() != nullptr));
  preview_action->setChecked(editor->preview_active());
}

void MainWindow::update_export_pdf_action() {
  if (export_pdf_action == nullptr) return;
  // A rich tab exports its own document, so neither preview state nor provider matters.
  if (qobject_cast<const RichEditorWidget*>(current_tab()) != nullptr) {
    export_pdf_action->setEnabled(true);
    return;
  }
  const EditorWidget* editor = current_editor();
  const IMarkdownPreviewProvider* provider = web_host()->markdown_provider();
  // The provider is tested for null before it is asked about PDF support. A Markdown tab whose
  // preview is open but being edited still gets false.
  export_pdf_action->setEnabled(editor != nullptr && editor->is_markdown() && editor->preview_active() &&
                                !editor->preview_editing() && provider != nullptr &&
                                provider->supports_pdf_export());
}

bool MainWindow::undo_allowed() const {
  const EditorWidget* editor = current_editor();
  return editor == nullptr || !editor->preview_editing();
}

void MainWindow::on_action_toggle_preview() {
  if (EditorWidget* editor = current_editor()) editor->toggle_preview();
  // A click flips the checkable row by itself, so the mark is set back to what the editor really
  // shows, also when there was no editor to toggle.
  update_preview_action();
}

void MainWindow::on_action_export_pdf() {
  if (auto* rich = qobject_cast<RichEditorWidget*>(current_tab())) {
    const QString path =
        ask_file_path(tr("Export to PDF"), true, pdf_default_name(rich->current_path()), tr("PDF (*.pdf)"));
    if (path.isEmpty()) return;
    SaveSource source;
    source.kind = SourceKind::QDoc;
    source.document = rich->document();
    if (save_document(to_fs_path(path), source, plugin_manager()))
      statusBar()->showMessage(tr("Exported to %1").arg(path), kExportReportMs);
    else
      show_box(this, QMessageBox::Warning, tr("Export to PDF"), tr("Failed to write file: %1").arg(path));
    return;
  }
  EditorWidget* editor = current_editor();
  if (editor == nullptr || !editor->is_markdown() || !editor->preview_active()) return;
  const QString path = ask_file_path(tr("Export to PDF"), true, pdf_default_name(editor->current_path()),
                                     tr("PDF (*.pdf)"));
  if (path.isEmpty()) return;
  // The callback may run after the window is gone. The guarded pointer is null by then and the
  // report is dropped; the path is copied because this call has long returned.
  QPointer<MainWindow> window(this);
  const bool started = editor->export_preview_pdf(path, [window, path](bool ok) {
    if (!window) return;
    window->statusBar()->showMessage(ok ? tr("Exported to %1").arg(path) : tr("Failed to save the PDF"),
                                     kExportReportMs);
  });
  if (!started) show_box(this, QMessageBox::Warning, tr("Export to PDF"), tr("Markdown preview is not available."));
}

// An empty result has already been reported in a box, so a caller need not show another.
QString MainWindow::extract_pdf_text(const QString& source) {
  QFile file(source);
  if (!file.open(QIODevice::ReadOnly)) {
    show_box(this, QMessageBox::Warning, tr("PDF"), tr("Failed to read file: %1").arg(source));
    return {};
  }
  const QByteArray bytes = file.readAll();
  file.close();
  QString text;
  if (const editor::LoadedPlugin* reader = plugin_manager().find_rich_reader("pdf"))
    text = PluginRichCodec(reader, QStringLiteral("pdf")).read_text(bytes);
  if (text.isEmpty())
    show_box(this, QMessageBox::Information, tr("PDF"), tr("The PDF has no text layer (possibly a scan)."));
  return text;
}

}  // namespace kiv_app
