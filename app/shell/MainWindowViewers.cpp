// The main window's document viewers: the table tab for CSV and TSV files
// and the picture tab, chosen when a plug-in claims the file's extension,
// and what they show in the status bar.
#include <QFileInfo>

#include "app/io/FsPath.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/viewers/CsvTableWidget.h"
#include "app/viewers/ImageViewerWidget.h"
#include "app/widgets/EditorStatusBar.h"
#include "app/widgets/EncodingDisplayName.h"
#include "editor/plugins/PluginManager.h"

namespace kiv_app {

// Returns true when a viewer tab was added, false when a table failed to load and the failure was
// reported, and nullopt when no viewer took the file, which leaves the choice to the caller. The
// extension is compared exactly, so "csv" matches and "CSV" does not. A csv or tsv file without a
// format reader still gets the image reader lookup below.
std::optional<bool> MainWindow::open_in_viewer(const QString& path, const QString& extension) {
  if ((extension == u"csv" || extension == u"tsv") &&
      plugin_manager().find_format_reader(extension.toStdString()) != nullptr) {
    auto* table = new CsvTableWidget(plugin_manager(), this);
    // Loading comes before the tab is added, so a failed table can simply be deleted with no tab
    // to take back.
    if (!table->load_file(to_fs_path(path))) {
      delete table;
      report_open_failure(tr("Open"), tr("Failed to open %1").arg(path));
      return false;
    }
    connect(table, &CsvTableWidget::openAsTextRequested, this,
            [this](const QString& text_path) { open_file_in_tab(text_path, true); });
    add_document_tab(table, QFileInfo(path).fileName(), path);
    update_status_segments();
    return true;
  }
  if (const editor::LoadedPlugin* reader = plugin_manager().find_image_reader(extension.toStdString())) {
    auto* picture = new ImageViewerWidget(this);
    // A picture the plug-in refuses goes on to the text steps.
    if (!picture->load_file(reader, to_fs_path(path))) {
      delete picture;
      return std::nullopt;
    }
    add_document_tab(picture, QFileInfo(path).fileName(), path);
    update_status_segments();
    return true;
  }
  return std::nullopt;
}

// Each path sets or clears the encoding, the position and the picture details, so none of these
// stays behind from the tab shown before. For a tab that is neither table nor picture, all three
// end up cleared. status_segments must exist by the time this is called.
void MainWindow::show_viewer_status(const DocumentTab* tab) {
  if (const auto* table = qobject_cast<const CsvTableWidget*>(tab)) {
    status_segments->setEncoding(encoding_display_name(table->current_encoding()));
    status_segments->setLineCol(table->active_cell_row_1based(), table->active_cell_col_1based());
    status_segments->clearImageInfo();
    return;
  }
  status_segments->setEncoding(QString());
  status_segments->clearLineCol();
  if (const auto* picture = qobject_cast<const ImageViewerWidget*>(tab))
    status_segments->setImageInfo(picture->picture_source_size(), picture->picture().size());
  else
    status_segments->clearImageInfo();
}

void MainWindow::connect_viewer_signals(DocumentTab* tab) {
  if (auto* table = qobject_cast<CsvTableWidget*>(tab)) {
    connect(table, &CsvTableWidget::rowColChanged, this, [this, table](int row, int col) {
      // A table in a background tab may emit as well, so only the current tab may write the
      // position.
      if (status_segments != nullptr && tabs->currentWidget() == table) status_segments->setLineCol(row, col);
    });
  }
}

}  // namespace kiv_app
