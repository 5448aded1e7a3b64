// The document tab that shows a comma-, tab-, semicolon- or pipe-separated
// file as a read-only table: the file loads into a document (through the
// format plug-in that claims its extension, or the core's loader), a
// CsvModel over the document's buffer feeds a CsvTableView, the big-file
// banner names a large-file mode, every change of the file on disk reloads
// it, and "Open as text" hands the file to a plain-text tab.
//
//   auto* tab = new CsvTableWidget(MainWindow::plugin_manager(), window);
//   if (!tab->load_file(path)) delete tab;
//
// A file of editor::kMapThreshold bytes or more is loaded by the core
// (mapped when it is UTF-8, as in a text tab) rather than copied through
// the plug-in, and its rows are indexed in the background: the table shows
// the rows found so far while the bar tells how far the index got. GUI
// thread only.
#pragma once

#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "app/tabs/ReadOnlyTab.h"
#include "editor/encoding/TextEncoding.h"

class QFileSystemWatcher;
class QLabel;
class QToolButton;

namespace editor {
class Document;
class PluginManager;
}  // namespace editor

namespace kiv_app {

class BigFileBanner;
class CsvModel;
class CsvRowIndexer;
class CsvTableView;

class CsvTableWidget : public ReadOnlyTab {
  Q_OBJECT

 public:
  CsvTableWidget(editor::PluginManager& plugins, QWidget* parent = nullptr);
  ~CsvTableWidget() override;

  // Loads `path` and shows it from its first data row. False when the file
  // cannot be read or decoded; the tab is then as it was.
  bool load_file(const std::filesystem::path& path);
  // Loads the shown file again, keeping the active cell (clamped to the new
  // rows); a failed reload keeps the old table. Watches the path again
  // when a rename over the file dropped the watch.
  void reload();
  void refresh_big_file_banner();

  editor::encoding::TextEncoding current_encoding() const;
  // The active cell for the status bar: row at least 1, column from 1.
  int active_cell_row_1based() const;
  int active_cell_col_1based() const;

  // The active cell's text.
  void copy() override;

  CsvTableView* view() const { return table_view; }
  BigFileBanner* big_file_banner() const { return banner; }
  const editor::Document& shown_document() const { return *document; }
  const CsvModel* model() const { return table_model.get(); }
  // Whether the background index of the shown file is still running.
  bool indexing() const;

 signals:
  // The active cell: model row (1 = first data row, 0 in a header-only
  // file) and column from 1.
  void rowColChanged(int row, int col);
  // The user asked for the file as plain text; the tab's path (empty before
  // any load).
  void openAsTextRequested(const QString& path);

 private:
  // The background index's rows and end reach the model, the view, the
  // progress text and a reload's remembered cell.
  void take_rows(const std::vector<std::uint64_t>& starts, std::uint64_t scanned);
  void finish_rows();
  void restore_pending_cell();

  editor::PluginManager& plugins;
  std::unique_ptr<editor::Document> document;
  std::unique_ptr<CsvModel> table_model;
  CsvTableView* table_view = nullptr;
  BigFileBanner* banner = nullptr;
  QFileSystemWatcher* watcher = nullptr;
  QToolButton* open_as_text = nullptr;
  QLabel* index_progress = nullptr;
  // The cell a reload restores once the background index reached it.
  std::optional<std::pair<int, int>> pending_cell;
  // Reads the document's bytes: declared last, so it stops first.
  std::unique_ptr<CsvRowIndexer> indexer;
};

}  // namespace kiv_app
