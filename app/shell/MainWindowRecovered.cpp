/*
 * Puts unsaved changes from recovery files back into tabs. restore_recovered_tab checks one file
 * against its queued session entry, finds or makes a tab of the right kind, applies the record and
 * hands the file to the recovery keeper. queue_orphans turns recovery files that no session record
 * names into queue entries, so they take that same path. A quarantined record is set aside in the
 * window until on_restore_skipped_recovery tries it again.
 */
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/projects/ProjectPaths.h"
#include "app/session/OpenJournal.h"
#include "app/session/RecoveryKeeper.h"
#include "app/session/RecoveryStore.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/viewers/RichEditorWidget.h"
#include "app/widgets/QuarantineBanner.h"
#include "editor/encoding/PathUtf8.h"
#include "editor/recovery/RecoveryRecord.h"

namespace kiv_app {

namespace {

QString from_utf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

EditorWidget* MainWindow::add_titled_text_tab(const QString& title, const QString& tool_tip) {
  auto* tab = new EditorWidget(plugin_manager(), web_host(), tabs);
  tab->title = title;
  add_document_tab(tab, display_name(tab), tool_tip);
  return tab;
}

// A non-null result is a tab showing the path or holding the changes; it does not prove that the
// record was applied. The early returns leave the recovery file on disk, so a later start can try
// it again.
DocumentTab* MainWindow::restore_recovered_tab(const session::QueuedTab& queued, const QString& file) {
  const QString& path = queued.tab.path;
  const QByteArray path_text = path.toUtf8();
  const QByteArray file_text = file.toUtf8();
  // A folder of another system (a drive or a network share) is never touched.
  if (!queued.owner.isEmpty() && !path.isEmpty() && reach_of(queued.owner, path) != 0) return nullptr;

  // Stays empty when the session names no encoding or from_id does not know the id.
  std::optional<editor::encoding::TextEncoding> encoding;
  if (!queued.tab.encoding.isEmpty()) encoding = editor::encoding::from_id(queued.tab.encoding.toStdString());

  DocumentTab* existing = nullptr;
  if (!path.isEmpty() && QFileInfo::exists(path)) {
    // The restore may have opened it on an earlier turn.
    existing = tab_showing(path);
    if (existing == nullptr && !open_file_in_tab(path, false, encoding)) return nullptr;
    if (existing == nullptr) existing = tab_showing(path);
    if (existing == nullptr || existing->path_empty() || !same_path(to_qstring(existing->current_path()), path))
      return nullptr;
    if (qobject_cast<EditorWidget*>(existing) == nullptr && qobject_cast<RichEditorWidget*>(existing) == nullptr) {
      qWarning("recovery: %s did not open in an editor; %s left as it is", path_text.constData(),
               file_text.constData());
      return existing;
    }
  }

  editor::recovery::ReadResult read = editor::recovery::read(to_fs_path(file));
  if (read.status != editor::recovery::ReadStatus::Ok) {
    qWarning("recovery: %s cannot be read (error %d); left as it is", file_text.constData(),
             static_cast<int>(read.status));
    return existing;
  }
  editor::recovery::Record& record = read.record;
  // Only the presence of a path is compared: an entry for a file with a record that has no path
  // stops here, while two different paths go on and the queued one wins.
  if (path.isEmpty() != record.path.empty()) {
    qWarning("recovery: %s does not belong to its session record; left as it is", file_text.constData());
    return existing;
  }
  // The record may spell the file otherwise than the session does.
  record.path = editor::path_to_utf8(to_fs_path(path));

  // Tested before a new tab is made, so a skipped record leaves no empty tab behind. There is room
  // for one skipped record: a later one replaces it.
  if (journal::is_quarantined(file)) {
    qWarning("recovery: %s not restored: quarantined after a previous abnormal termination", file_text.constData());
    skipped_recovery_tab = queued;
    skipped_recovery_path = file;
    notice_path = file;
    if (quarantine_banner != nullptr) {
      QString name = path.isEmpty() ? queued.tab.title : QFileInfo(path).fileName();
      if (name.isEmpty()) name = tr("[Untitled]");
      quarantine_banner->showSkippedRecovery(name);
    }
    return existing;
  }

  // A plug-in's record goes to a rich-text tab over that format's codec,
  // any other to a text tab.
  const bool plugin_kind = record.kind.starts_with(editor::recovery::kPluginKindPrefix);
  auto* editor = qobject_cast<EditorWidget*>(existing);
  auto* rich = qobject_cast<RichEditorWidget*>(existing);
  const bool created = existing == nullptr;
  if (!created) {
    // An existing tab is either text or rich by now, so this passes for a plug-in record on a rich
    // tab or another record on a text tab.
    if (plugin_kind != (rich != nullptr)) {
      qWarning("recovery: %s is open in another kind of tab than %s needs; left as it is", path_text.constData(),
               file_text.constData());
      return existing;
    }
    if (existing->is_dirty() || !recovery_keeper->file_of(existing).isEmpty()) {
      qWarning("recovery: %s is open with changes; %s left for the next start", path_text.constData(),
               file_text.constData());
      return existing;
    }
  } else if (plugin_kind) {
    // Without a path there is no extension to find a codec by, so such a plug-in record is refused
    // like one of an unknown format.
    rich = path.isEmpty() ? nullptr : new_rich_tab(QFileInfo(path).suffix().toLower());
    if (rich == nullptr) {
      qWarning("recovery: no plugin opens %s; %s left as it is", path_text.constData(), file_text.constData());
      return nullptr;
    }
    rich->title = queued.tab.title;
    add_document_tab(rich, display_name(rich), path);
  } else {
    editor = add_titled_text_tab(queued.tab.title, path);
  }
  DocumentTab* tab = rich != nullptr ? static_cast<DocumentTab*>(rich) : editor;

  {
    // A crash while the changes go in quarantines the record, not the file.
    journal::OpenAttempt attempt(file);
    if (rich != nullptr)
      rich->restore_recovery(record);
    else
      editor->restore_recovery(record, encoding);
    journal::hold(attempt);
  }

  if (tab->is_dirty() || tab->recovery_decision_pending()) {
    // The id must be set before the session is written, because recordable_strip copies it into
    // the tab's record. While a restore is running persist_session_tabs returns at once; after a
    // retry from the banner it can write.
    tab->recovery_id = queued.tab.recovery;
    recovery_keeper->adopt(tab, file);
    refresh_document_chrome();
    persist_session_tabs();
    return tab;
  }

  // The record left the tab clean, so its file is used up. A tab that was already open stays; one
  // made here goes too, and the keeper releases it while the pointer is still valid.
  QFile::remove(file);
  if (!created) return existing;
  recovery_keeper->release(tab, RecoveryKeeper::DeleteFile);
  tabs->removeTab(tabs->indexOf(tab));
  delete tab;
  return nullptr;
}

void MainWindow::queue_orphans() {
  // Emptied up front: restore_next_tab calls this whenever its queue is empty and scans remain,
  // and would otherwise queue the same orphans again.
  const QList<OrphanScan> scans = std::exchange(orphan_scans, {});
  QSet<QString> queued;
  for (const OrphanScan& scan : scans) {
    for (const QString& id : recovery_store::orphans(scan.folder, scan.known_ids)) {
      // An id counts as queued only once its file was read and accepted. If two folders hold the
      // same id and the first copy is unreadable, the second is still tried.
      if (queued.contains(id)) continue;
      const QString file = recovery_store::file_for(scan.folder, id);
      const editor::recovery::ReadResult read = editor::recovery::read(to_fs_path(file));
      if (read.status != editor::recovery::ReadStatus::Ok) {
        qWarning("recovery: orphan %s cannot be read (error %d); left as it is", qUtf8Printable(file),
                 static_cast<int>(read.status));
        continue;
      }
      const QString path = from_utf8(read.record.path);
      // The scan of the application's own folder has no owner and skips this test, as does a
      // record without a path.
      if (!scan.owner.isEmpty() && !path.isEmpty() &&
          (reach_of(scan.owner, path) != 0 || !same_path(session_owner_of(path), scan.owner))) {
        qWarning("recovery: orphan %s names a path outside the project; left as it is", qUtf8Printable(file));
        continue;
      }
      queued.insert(id);
      // restore_next_tab looks here first. A record without a path is queued with an empty owner
      // even if its file lies in a project's folder, so the owner alone would not tell where it
      // is.
      orphan_files[id] = file;
      session::QueuedTab tab;
      tab.tab.path = path;
      tab.tab.recovery = id;
      tab.tab.title = from_utf8(read.record.display_name);
      tab.owner = session_owner_of(path);
      restore_queue.append(tab);
    }
  }
}

void MainWindow::on_restore_skipped_recovery() {
  const QString file = std::exchange(skipped_recovery_path, {});
  if (file.isEmpty()) return;
  // Has to come first, since restore_recovered_tab turns away a file that is still quarantined.
  journal::forget(file);
  restore_recovered_tab(skipped_recovery_tab, file);
}

}  // namespace kiv_app
