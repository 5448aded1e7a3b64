// The document tab of PDF files: read-only pages through Qt PDF, with the
// toolbar on top (page stepping, zoom, the hand and search tools, Extract,
// the properties popover), the page list on the left, the continuous page
// view with link following and search highlights, and the shared find bar
// in its PDF mode at the bottom.
//
//   auto* tab = new PdfViewerWidget(window);
//   if (!tab->load_file(path)) delete tab;   // the opener reports it
//   connect(tab, &PdfViewerWidget::pageChanged, ...);   // the status bar
//
// Searching goes through Qt PDF's search model: the needle reaches it 180 ms
// after the last keystroke, results stream in while "Searching…" shows, and
// the search counts as settled 300 ms after the results last changed. The
// parts of the class live in PdfViewerWidget.cpp (building, loading, zoom,
// paging, the tab's operations) and PdfViewerSearch.cpp (the search).
// GUI thread only.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>

#include "app/tabs/DocumentTab.h"
#include "app/viewers/ZoomModel.h"

class QPdfDocument;
class QPdfSearchModel;
class QTimer;

namespace kiv_app {

class FindBar;
class LinkedPdfView;
class PdfPageList;
class PdfToolbar;

class PdfViewerWidget : public DocumentTab {
  Q_OBJECT

 public:
  static constexpr int kDebounceMs = 180;
  static constexpr int kSettleMs = 300;
  // The pages probed for text: a cover or a title page may be a picture.
  static constexpr int kTextProbePages = 16;

  explicit PdfViewerWidget(QWidget* parent = nullptr);
  ~PdfViewerWidget() override;

  // True when Qt PDF reports the document ready; else nothing changes.
  bool load_file(const std::filesystem::path& path);
  // Whether any of the first pages (kTextProbePages) has text; false
  // without a document or pages.
  bool has_text_layer() const { return text_layer_; }
  // 1-based page shown; 0 without a document or pages.
  int current_page() const;
  int page_count() const;
  // Shows a 0-based page, clamped to the document; nothing without pages.
  void jump_to(int page);

  bool is_dirty() const override { return false; }
  bool path_empty() const override { return path_.empty(); }
  std::filesystem::path current_path() const override { return path_; }
  bool save() override { return false; }
  bool save_as(const std::filesystem::path&) override { return false; }
  void undo() override {}
  void redo() override {}
  void cut() override {}
  void copy() override {}
  void paste() override {}
  void select_all() override {}
  // Through the toolbar's search tool, which opens the find bar.
  void show_find() override;

  LinkedPdfView* view() const { return view_; }
  PdfToolbar* toolbar() const { return toolbar_; }
  PdfPageList* page_list() const { return page_list_; }
  FindBar* find_bar() const { return find_bar_; }
  QPdfSearchModel* search_model() const { return search_; }
  ZoomModel* zoom_model() const { return zoom_; }

  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // The toolbar's Extract, with the loaded path.
  void extractRequested(const QString& source_path);
  // 1-based current page and the page count; (0, 0) without pages.
  void pageChanged(int current, int total);

 private:
  void build_shortcuts();
  void on_page_changed(int page);
  void on_zoom_changed(int zoom, FitMode fit);
  void on_fit_requested(FitMode mode);
  // Runs `rezoom`, then scrolls so the point of the pages at the viewport's
  // centre is there again.
  void keep_position(const std::function<void()>& rezoom);
  // The percentage the view shows the pages at, for a fit mode.
  void measure_fit();

  // PdfViewerSearch.cpp
  void run_search(const QString& needle);
  void apply_search();
  void on_search_results_changed();
  void on_settled();
  void rebuild_match_pages();
  void jump_to_match(int index);
  void step_match(int delta);
  void update_find_status();
  void open_find_bar();
  void close_find_bar();

  QPdfDocument* document_;
  LinkedPdfView* view_;
  PdfToolbar* toolbar_;
  PdfPageList* page_list_;
  FindBar* find_bar_;
  QPdfSearchModel* search_;
  ZoomModel* zoom_;
  QTimer* debounce_;
  QTimer* settle_;
  QString needle_;
  bool searching_ = false;
  bool text_layer_ = false;
  std::filesystem::path path_;
};

}  // namespace kiv_app
