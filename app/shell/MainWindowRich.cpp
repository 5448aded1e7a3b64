// The main window's rich-text tabs: making them for a file a rich reader
// claims, their signals, the text tab saved under a rich format's name, and
// the text of a PDF as a new tab.
#include <QFileInfo>
#include <QStatusBar>

#include <memory>
#include <string>

#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/plugins/RichCodecCache.h"
#include "app/session/RecoveryKeeper.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/viewers/RichEditorWidget.h"
#include "app/widgets/EditorStatusBar.h"
#include "editor/plugins/PluginManager.h"

namespace kiv_app {

// Returns null when no plug-in reads the extension. The new tab has no parent, so the caller owns
// it until it joins the tab widget.
RichEditorWidget* MainWindow::new_rich_tab(const QString& extension) {
  const std::string key = extension.toStdString();
  if (plugin_manager().find_rich_reader(key) == nullptr) return nullptr;
  return new RichEditorWidget(rich_plugin_codec_for(plugin_manager(), key), plugin_manager());
}

RichEditorWidget* MainWindow::load_rich_tab(const QString& path, const QString& extension) {
  // A PDF does not load this way; on_pdf_extract builds its tab from the extracted text.
  if (extension == QLatin1String("pdf")) return nullptr;
  std::unique_ptr<RichEditorWidget> tab(new_rich_tab(extension));
  if (!tab || !tab->load_file(to_fs_path(path))) return nullptr;
  return tab.release();
}

void MainWindow::connect_rich_signals(RichEditorWidget* tab) {
  connect(tab, &RichEditorWidget::recoveryDiscarded, this, [this, tab] { recovery_keeper->discard(tab); });
  connect(tab, &RichEditorWidget::statusMessage, this, &MainWindow::show_status_message);
  connect(tab, &RichEditorWidget::wordCountChanged, this, [this, tab](int words) {
    // A count from a background tab is dropped, or it would replace that of the tab in front.
    if (status_segments != nullptr && tabs->currentWidget() == tab) status_segments->setWords(words);
  });
}

bool MainWindow::convert_to_rich_tab(DocumentTab* tab, const QString& path) {
  if (qobject_cast<EditorWidget*>(tab) == nullptr) return false;
  // Loaded before the text tab is touched, so a failure leaves that tab in place.
  RichEditorWidget* rich = load_rich_tab(path, QFileInfo(path).suffix().toLower());
  if (rich == nullptr) return false;
  // Taken before the removal, because the rich tab goes into the same position.
  const int index = tabs->indexOf(tab);
  recovery_keeper->release(tab, RecoveryKeeper::DeleteFile);
  tabs->removeTab(index);
  delete tab;
  tabs->insertTab(index, rich, QFileInfo(path).fileName());
  tabs->setTabToolTip(index, path);
  tabs->setCurrentIndex(index);
  connect_tab_signals(rich);
  return true;
}

void MainWindow::on_pdf_extract(const QString& source) {
  const QString text = extract_pdf_text(source);
  if (text.isEmpty()) return;
  auto* tab = new RichEditorWidget(rich_plugin_codec_for(plugin_manager(), "pdf"), plugin_manager());
  tab->set_extracted_text(text);
  // completeBaseName cuts only the last suffix, so scan.v2.PDF is titled scan.v2.pdf. The tool tip
  // stays empty, unlike that of a converted tab, which shows its path.
  add_document_tab(tab, QFileInfo(source).completeBaseName() + QStringLiteral(".pdf"), QString());
  update_export_pdf_action();
}

}  // namespace kiv_app
