// The status-bar button that shows itself while background work on folders
// runs: the file-table service checking file lists against the disk, and
// the content-index service building an index. Its text says how far the
// work is, its tool tip what runs; a click opens the Folders popup, every
// folder checked since the window opened, with its state.
//
//   auto* segment = new ScanStatusSegment(FileTableService::instance(),
//                                         ContentIndexService::instance(), window);
//   window->statusBar()->addPermanentWidget(segment);
//   segment->show_folders(window->statusBar());   // the popup, from elsewhere
//
// It only listens: to the two services and to the theme manager. GUI thread
// only; the services' progress is read through their locked copies.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QToolButton>

#include "app/services/ContentIndexService.h"
#include "app/services/FileTableService.h"

namespace kiv_app {

class ScanStatusSegment : public QToolButton {
  Q_OBJECT

 public:
  // The button's font and icon, px.
  static constexpr int kFontPixelSize = 12;
  static constexpr int kIconSize = 13;
  // A folder path in the popup is elided to this width, px.
  static constexpr int kPathWidth = 320;
  // The running folder's bar, px.
  static constexpr int kBarWidth = 90;
  static constexpr int kBarHeight = 4;
  // The popup's mark column and its header's font, px.
  static constexpr int kMarkWidth = 15;
  static constexpr int kHeaderPixelSize = 10;
  static constexpr double kHeaderLetterSpacing = 0.8;

  ScanStatusSegment(FileTableService& tables, ContentIndexService& indexes, QWidget* parent = nullptr);

  // Both services' progress, shown.
  void refresh();
  // `root` finished a check: it is listed with the others of this busy spell.
  void note_finished(const QString& root);
  // Stores one service's progress and shows it.
  void apply(const FileTableService::Progress& progress);
  void apply_index(const ContentIndexService::Progress& progress);
  // Shown exactly while some work runs; text and tool tip from the stored
  // progress.
  void update_shown();
  // The text during file-list checks: the percentage or the count, after
  // the running folder's position while several were seen.
  QString number_text() const;
  // Icon and style sheet from the current theme.
  void apply_theme();
  // The popup's style sheet from the current theme: set once per theme, not
  // at each rebuild, which runs at every progress report while it shows.
  void apply_popup_theme();
  // Builds the popup from the listed folders.
  void rebuild_popup();
  // Puts the popup just above the anchor's top-left corner (the segment
  // once the anchor is gone).
  void place_popup();
  // Opens the popup, against the segment while it shows, else `anchor`.
  void show_folders(QWidget* anchor);

  // The last component of `path`; the whole path for a volume root.
  static QString folder_name(const QString& path);

  QFrame* folders_popup() const { return popup; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class ScanStatusSegmentTest;

  // One row of the popup.
  QWidget* make_folder_row(const QString& root);

  FileTableService& tables;
  ContentIndexService& indexes;
  FileTableService::Progress file_progress;
  ContentIndexService::Progress index_progress;
  QStringList listed;  // in the order first seen; never shortened
  QSet<QString> seen;  // since the file-table service was last idle
  QFrame* popup = nullptr;  // child
  QPointer<QWidget> anchor;
};

}  // namespace kiv_app
