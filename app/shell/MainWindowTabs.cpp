#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QVariant>
#include <utility>

#include "app/editor/EditorWidget.h"
#include "app/help/HelpWindow.h"
#include "app/session/RecoveryKeeper.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/EditorTabBar.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/viewers/PdfViewerWidget.h"
#include "app/viewers/RichEditorWidget.h"
#include "app/widgets/EditorStatusBar.h"

namespace kiv_app {

void MainWindow::connect_document_signals() {
  connect(tabs, &QTabWidget::tabCloseRequested, this, &MainWindow::on_tab_close);
  if (auto* bar = qobject_cast<EditorTabBar*>(tabs->tabBar()))
    connect(bar, &EditorTabBar::newTabRequested, this, &MainWindow::on_action_new);
  connect(tabs, &EditorTabWidget::tabsChanged, this, &MainWindow::retract_stale_notice);
}

void MainWindow::connect_tab_signals(DocumentTab* tab) {
  if (tab == nullptr) return;
  recovery_keeper->watch(tab);
  connect(tab, &DocumentTab::dirtyChanged, this, [this, tab](bool dirty) {
    refresh_tab_title(tab);
    update_diff_tabs_blocked();
    // A save may change what the repository holds.
    if (!dirty) refresh_source_control_if_active();
    persist_session_tabs();
  });
  connect(tab, &DocumentTab::pathChanged, this, [this, tab] {
    refresh_tab_title(tab);
    refresh_source_control_if_active();
    persist_session_tabs();
  });

  connect(tab, &DocumentTab::helpRequested, this, &help::open_help);
  connect_viewer_signals(tab);
  if (auto* rich = qobject_cast<RichEditorWidget*>(tab)) connect_rich_signals(rich);

  if (auto* pdf = qobject_cast<PdfViewerWidget*>(tab))
    connect(pdf, &PdfViewerWidget::pageChanged, this, [this, pdf](int current, int total) {
      if (status_segments != nullptr && tabs->currentWidget() == pdf) status_segments->setPageInfo(current, total);
    });

  auto* editor = qobject_cast<EditorWidget*>(tab);
  if (editor == nullptr) return;
  // An edit that leaves the dirty flag alone can still change the line
  // ending or the encoding (an undo, a menu command).
  connect(editor, &DocumentTab::contentChanged, this, [this, editor] {
    if (editor == tabs->currentWidget()) refresh_document_chrome();
  });
  // Files dropped together arrive one signal each: they open as one batch
  // on the next turn of the event loop.
  connect(editor, &EditorWidget::fileDropped, this, [this](const QString& path) {
    const bool first = pending_drops.isEmpty();
    pending_drops.append(path);
    if (first) QTimer::singleShot(0, this, [this] { open_paths(std::exchange(pending_drops, {})); });
  });
  connect(editor, &EditorWidget::cursorPositionChanged, this, [this, editor](int line, int col) {
    if (status_segments != nullptr && tabs->currentWidget() == editor) status_segments->setLineCol(line, col);
  });
  connect(editor, &EditorWidget::branchChanged, this, [this, editor](const QString& branch) {
    if (status_segments == nullptr || tabs->currentWidget() != editor) return;
    if (branch.isEmpty())
      status_segments->clearBranch();
    else
      status_segments->setBranch(branch);
  });
  connect(editor, &EditorWidget::sourceControlChanged, this, [this](const QString& absPath) {
    refresh_source_control();
    rebuild_diff_tabs_for_path(absPath);
  });
  connect(editor, &EditorWidget::statusMessage, this, &MainWindow::show_status_message);
  connect_editor_lsp(editor);
  connect(editor, &EditorWidget::recoveryDiscarded, this, [this, editor] { recovery_keeper->discard(editor); });
  connect(editor, &EditorWidget::openBesideRequested, this,
          [this, editor](const QString& text, const QString& title) { open_beside(editor, text, title); });
  connect_preview_signals(editor);
  update_preview_action();
}

void MainWindow::connect_editor_signals(EditorWidget* editor) { connect_tab_signals(editor); }

void MainWindow::refresh_tab_title(DocumentTab* tab) {
  const int index = tabs->indexOf(tab);
  if (index >= 0) {
    const bool dirty = tab->is_dirty();
    tabs->setTabText(index, display_name(tab) + (dirty ? QStringLiteral("*") : QString()));
    // The tab bar paints the dirty mark from it.
    tabs->tabBar()->setTabData(index, QVariant(dirty));
  }
  // A save can change the encoding (to UTF-8) and give an untitled tab the
  // path that reopening needs.
  if (tab == tabs->currentWidget()) refresh_document_chrome();
}

void MainWindow::show_status_message(const QString& text) {
  statusBar()->showMessage(text, kStatusMessageMs);
  // Shown before a long load blocks the event loop.
  statusBar()->repaint();
}

}  // namespace kiv_app
