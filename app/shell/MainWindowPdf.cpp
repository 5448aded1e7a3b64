#include <QFileInfo>
#include <memory>

#include "app/io/FsPath.h"
#include "app/shell/MainWindow.h"
#include "app/viewers/PdfViewerWidget.h"

namespace kiv_app {

bool MainWindow::open_pdf_tab(const QString& path) {
  auto tab = std::make_unique<PdfViewerWidget>(this);
  if (!tab->load_file(to_fs_path(path))) {
    report_open_failure(tr("Open"), tr("Failed to open PDF: %1").arg(path));
    return false;
  }
  connect(tab.get(), &PdfViewerWidget::extractRequested, this, &MainWindow::on_pdf_extract);
  add_document_tab(tab.release(), QFileInfo(path).fileName(), path);
  update_export_pdf_action();
  update_status_segments();
  return true;
}

}  // namespace kiv_app
