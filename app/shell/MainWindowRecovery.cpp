/*
 * Gives the window its recovery keeper and opens a text in a new tab by way of a recovery record,
 * as a restore does. The keeper must exist before open_beside runs.
 */
#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/session/RecoveryKeeper.h"
#include "app/shell/MainWindow.h"
#include "editor/encoding/TextEncoding.h"
#include "editor/recovery/RecoveryRecord.h"
#include "editor/recovery/TextPatch.h"

namespace kiv_app {

void MainWindow::create_recovery_keeper() {
  recovery_keeper = new RecoveryKeeper(
      [this](const DocumentTab* tab) {
        // A tab without a path gets the empty owner.
        return session_owner_of(tab->path_empty() ? QString() : to_qstring(tab->current_path()));
      },
      [this](const QString& owner) { return policy_of(owner).keep_unsaved; }, this);
}

void MainWindow::open_beside(const EditorWidget* source, const QString& text, const QString& title) {
  const QByteArray bytes = text.toUtf8();
  editor::recovery::Record record;
  record.kind = "text";
  record.encoding = std::string(editor::encoding::to_id(source->current_encoding()));
  // Diffed against nothing, the patch carries the whole text and needs no file beneath it.
  record.patch = editor::patch::encode(
      editor::patch::diff({}, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                          EditorWidget::kRecoveryContextBytes));

  EditorWidget* tab = add_titled_text_tab(title, QString());
  tab->restore_recovery(record, std::nullopt);
  // Written before the session, so recordable_strip finds the tab's recovery file.
  if (!recovery_keeper->flush(tab)) qWarning("recovery: the tab opened beside could not be written");
  persist_session_tabs();
}

}  // namespace kiv_app
