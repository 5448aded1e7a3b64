// The 42-pixel bar on top of the PDF tab: page stepping and a page-number
// field, the zoom control, the hand and search tools (exactly one checked),
// "Extract" for the document's text in an editable tab, and the engine
// label, which shows whether the document has a text layer and opens the
// document-properties popover on a click.
//
//   toolbar->bind_zoom(&zoom);
//   toolbar->set_page(0, document.pageCount());
//   toolbar->set_engine_info(has_text_layer);
//   toolbar->set_doc_props(props);
//   connect(toolbar, &PdfToolbar::pageEntered, tab, [](int page1) { ... });
//
// The bar only shows and reports: the tab moves the pages and opens the find
// bar. Colours follow the theme. GUI thread only.
#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include "app/viewers/PdfDocProps.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace kiv_app {

class PdfPropsPopover;
class ZoomControl;
class ZoomModel;

class PdfToolbar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 42;
  static constexpr int kToolHeight = 26;
  static constexpr int kToolIcon = 16;
  static constexpr int kPageFieldWidth = 48;
  static constexpr int kRepeatDelayMs = 300;
  static constexpr int kRepeatIntervalMs = 80;
  static constexpr int kPopoverGap = 6;
  static constexpr int kReopenBlockMs = 200;

  explicit PdfToolbar(QWidget* parent = nullptr);

  // `current` 0-based: the field shows current + 1 (empty without pages),
  // the steps are enabled where there is a page to step to.
  void set_page(int current, int total);
  void bind_zoom(ZoomModel* model);
  void focus_page_field();
  // Kept for the popover, and shown at once when it is open.
  void set_doc_props(const PdfDocProps& props);
  void set_engine_info(bool has_text_layer);
  // Closes an open popover; else opens it, unless it closed less than
  // 200 ms ago (the press that closed it).
  void toggle_props_popover();
  void open_props_popover();
  // Checks the search tool (true) or the hand tool, then emits toolChanged
  // and searchToggled, also when that tool was checked already.
  void set_tool(bool search);
  void activate_search() { set_tool(true); }
  // Checks the tools as set_tool does, emitting only toolChanged.
  void set_search_active(bool active);
  void apply_theme();
  void retint_tools();

  ZoomControl* zoom_control() const { return zoom_; }
  // Null until the popover is first opened.
  PdfPropsPopover* popover() const { return popover_; }

  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  void prevPage();
  void nextPage();
  // The 1-based number typed, not limited to the page count.
  void pageEntered(int page1);
  void searchToggled(bool on);
  void extractRequested();
  void toolChanged(bool pan);

 private:
  void check_tool(bool search);
  void restore_page_field();

  QToolButton* prev_;
  QLineEdit* page_field_;
  QLabel* total_;
  QToolButton* next_;
  ZoomControl* zoom_;
  QToolButton* hand_;
  QToolButton* search_;
  QToolButton* extract_;
  QLabel* engine_;
  PdfDocProps props_;
  PdfPropsPopover* popover_ = nullptr;
  QElapsedTimer since_dismissed_;
  int current_ = 0;
  int total_pages_ = 0;
  bool has_text_layer_ = false;
};

}  // namespace kiv_app
