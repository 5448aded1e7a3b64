// What the editor tab's tests share: files in a temporary folder (whole,
// sparse or of numbered lines, and read back), a tab's text, a plug-in
// manager with nothing loaded, and a
// hold on a scheduler's threads so that a tab's background work stays queued
// until the test lets it go.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QString>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>

#include "Gate.h"
#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/layout/BackgroundScheduler.h"
#include "editor/plugins/PluginManager.h"

namespace editor_tab_test {

inline editor::PluginManager& no_plugins() {
  static editor::PluginManager manager;
  return manager;
}

inline std::filesystem::path fs(const QString& path) { return kiv_app::to_fs_path(path); }

// Writes `bytes` to `dir`/`name` (replacing the file in place) and returns its path.
inline QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) return {};
  return path;
}

// The whole file; empty when it cannot be read.
inline QByteArray read_file(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The tab's document text.
inline std::string text_of(const kiv_app::EditorWidget& tab) {
  const editor::PieceTable& table = tab.document()->table();
  return table.substr(0, table.size());
}

// A text tab with the file at `path` (`encoding` first; an untitled tab for
// an empty path) added to `tabs` as its current page; null, and nothing
// added, when the file does not load.
inline kiv_app::EditorWidget* add_text_tab(QTabWidget& tabs, editor::PluginManager& plugins, const QString& path,
                                           std::optional<editor::encoding::TextEncoding> encoding = std::nullopt) {
  auto* tab = new kiv_app::EditorWidget(plugins, nullptr);
  if (!path.isEmpty() && tab->load_file(fs(path), encoding) != kiv_app::EditorWidget::kLoaded) {
    delete tab;
    return nullptr;
  }
  tabs.addTab(tab, path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(path).fileName());
  tabs.setCurrentWidget(tab);
  return tab;
}

// Puts `bytes` in place of `dir`/`name` at once (written beside it, then
// renamed over it), so a watcher never sees it half written.
inline bool replace_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString next = write_file(dir, name + QStringLiteral(".next"), bytes);
  return !next.isEmpty() &&
         ::rename(QFile::encodeName(next).constData(), QFile::encodeName(dir.filePath(name)).constData()) == 0;
}

// `head`, then zeros up to `size` bytes, as a hole where the file system allows.
inline QString sparse_file(const QTemporaryDir& dir, const QString& name, std::uint64_t size,
                           const QByteArray& head = {}) {
  const QString path = dir.filePath(name);
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return {};
  const bool ok = ::write(fd, head.constData(), static_cast<std::size_t>(head.size())) == head.size() &&
                  ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  ::close(fd);
  return ok ? path : QString();
}

// "line 1\n" ... until at least `bytes` bytes, ending with a break.
inline QByteArray numbered_lines(std::uint64_t bytes) {
  QByteArray text;
  text.reserve(static_cast<qsizetype>(bytes + 32));
  for (int line = 1; static_cast<std::uint64_t>(text.size()) < bytes; ++line)
    text += "line " + QByteArray::number(line) + '\n';
  return text;
}

// Blocks every thread of `scheduler` with a task of the spare class until
// release() (or destruction), so what is submitted meanwhile stays queued.
// Declare it after the tab that owns the scheduler: it must open before the
// scheduler drains.
class SchedulerHold {
 public:
  explicit SchedulerHold(kiv_app::BackgroundScheduler& scheduler) {
    QSemaphore started;
    for (int i = 0; i < scheduler.max_threads(); ++i) {
      scheduler.submit({kiv_app::TaskClass::Spare,
                        kiv_app::PriorityKey{std::numeric_limits<std::int32_t>::min(), 0, 0}, 0, false, 0,
                        [this, &started](const kiv_app::BackgroundScheduler::CancelToken&) {
                          started.release();
                          gate_.wait();
                        }});
    }
    started.acquire(scheduler.max_threads());
  }
  ~SchedulerHold() { release(); }
  SchedulerHold(const SchedulerHold&) = delete;
  SchedulerHold& operator=(const SchedulerHold&) = delete;

  void release() { gate_.open(); }

 private:
  kiv_app_test::Gate gate_;
};

}  // namespace editor_tab_test
