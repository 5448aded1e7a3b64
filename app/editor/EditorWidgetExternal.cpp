#include "app/editor/EditorWidget.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>

#include "app/help/HelpTarget.h"
#include "app/io/FsPath.h"
#include "app/settings/EditorSettings.h"
#include "app/view/TextView.h"
#include "app/widgets/BigFileBanner.h"
#include "app/widgets/ExternalChangeBanner.h"
#include "editor/util/UnixTime.h"

namespace kiv_app {

std::optional<EditorWidget::DiskStamp> EditorWidget::DiskStamp::of(const std::filesystem::path& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return DiskStamp{static_cast<std::int64_t>(st.st_size), editor::mtime_unix_ns(st),
                   static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

void EditorWidget::connect_external_banners() {
  const auto display_name = [this] {
    return document_->path().empty() ? tr("File") : to_qstring(document_->path().filename());
  };
  connect(this, &EditorWidget::externalChangeDetected, external_banner_,
          [this, display_name] { external_banner_->showChange(display_name()); });
  connect(this, &EditorWidget::externalFileDeleted, external_banner_,
          [this, display_name] { external_banner_->showDeleted(display_name()); });
  connect(external_banner_, &ExternalChangeBanner::reloadRequested, this, [this] {
    if (document_->path().empty()) return;
    const std::filesystem::path path = document_->path();
    if (load_file(path, std::nullopt) == kLoaded) emit statusMessage(tr("File reloaded"));
  });
  connect(external_banner_, &ExternalChangeBanner::learnMoreRequested, this,
          [this] { emit helpRequested(help::kExternalChangeLink); });
  connect(big_file_banner_, &BigFileBanner::learnMoreRequested, this,
          [this] { emit helpRequested(help::kBigFileLink); });
}

void EditorWidget::capture_disk_stamp() {
  // Taken after the tab's own write: these are the bytes it holds.
  disk_stamp_ = DiskStamp::of(document_->path());
  disk_stamp_fresh_ = false;
}

void EditorWidget::recheck_changes_since_read() {
  if (file_watcher_ == nullptr || file_watcher_->files().isEmpty()) return;
  if (DiskStamp::of(document_->path()) == disk_stamp_) return;
  QTimer::singleShot(0, this, [this] { on_file_changed(QString()); });
}

void EditorWidget::arm_file_watcher() {
  if (file_watcher_ == nullptr) {
    file_watcher_ = new QFileSystemWatcher(this);
    connect(file_watcher_, &QFileSystemWatcher::fileChanged, this, &EditorWidget::on_file_changed);
  }
  const QStringList watched = file_watcher_->files() + file_watcher_->directories();
  if (!watched.isEmpty()) file_watcher_->removePaths(watched);
  if (EditorSettings::instance().watchExternalChangesEnabled() && !document_->path().empty())
    file_watcher_->addPath(to_qstring(document_->path()));
}

void EditorWidget::on_file_changed(const QString&) {
  // A running save replaces the file itself; its end stamps and watches the
  // file it wrote.
  if (document_->path().empty() || save_running()) return;
  // A file replaced by a rename drops out of the watch.
  arm_file_watcher();
  const std::filesystem::path path = document_->path();
  const std::optional<DiskStamp> now = DiskStamp::of(path);
  if (!now) {
    emit externalFileDeleted();
    emit statusMessage(tr("File deleted on disk"));
    return;
  }
  const editor::PieceTable& table = document_->table();
  const bool silent = !table.has_mapping() && !is_dirty() && table.size() < kSilentReloadLimit;
  // A fresh stamp cannot tell a same-size rewrite within the file system's
  // time step apart; a clean tab then reloads rather than keep bytes the
  // file may no longer have.
  if (disk_stamp_ && *now == *disk_stamp_ && !(disk_stamp_fresh_ && silent)) return;

  if (table.has_mapping()) {
    // Reads past the new end of a file cut short see zeros (or fault and
    // are answered with zeros): the text is no longer the file's, so it
    // must neither be edited nor saved over the file.
    const auto mapped_size = table.buffer_view(editor::BufferKind::Original).size();
    if (table.mapping_damaged() || static_cast<std::uint64_t>(now->size) < mapped_size) {
      mapping_lost_ = true;
      set_read_only(true);
    }
    emit externalChangeDetected();
    return;
  }
  if (!silent) {
    emit externalChangeDetected();
    return;
  }

  const std::uint32_t caret_line = table.line_at(view_->carets().primary().position) + 1;
  if (load_file(path, std::nullopt) != kLoaded) return;
  jump_to_line(std::clamp<std::uint32_t>(caret_line, 1, std::max<std::uint32_t>(1, line_count())) - 1);
  emit statusMessage(tr("File reloaded (changed on disk)"));
}

bool EditorWidget::external_change_pending() const { return external_banner_->is_pending(); }

void EditorWidget::refresh_big_file_banner() {
  if (document_->mode() == editor::DocumentMode::Normal) {
    big_file_banner_->clear();
    help::set_context(this, help::HelpTarget{});
    return;
  }
  help::set_context(this, help::kLargeFilesLink);
  const editor::ModeLimits& limits = document_->limits();
  QStringList paused;
  if (limits.minimap == 0) paused << tr("minimap");
  if (limits.multiline_regex == 0) paused << tr("multi-line regex");
  if (limits.symbol_indexing == 0) paused << tr("symbol indexing");
  const QString name = document_->path().empty() ? tr("This file") : to_qstring(document_->path().filename());
  const QString size_text = big_file_size_text(document_->table().size());
  const QString mode =
      document_->mode() == editor::DocumentMode::HugeSlice ? QStringLiteral("HugeSlice") : QStringLiteral("LargeText");
  big_file_banner_->setInfo(name, size_text, mode, paused);
}

}  // namespace kiv_app
