/*
 * Lays out the PDF tab and connects its toolbar, page list, view, zoom model and find bar. Page
 * requests go through jump_to to the view's navigator, whose page change comes back through
 * on_page_changed to the toolbar, the page list and the tab's own signal. Zoom requests come from
 * the ZoomModel and are applied inside keep_position; for a fit, the percentage the view arrives
 * at is handed back to the model. A needle passes through two timers, one that waits for typing to
 * pause and one that waits for results to stop coming. Page numbers are 0-based inside and 1-based
 * in pageChanged and current_page.
 */
#include "app/viewers/PdfViewerWidget.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfSearchModel>
#include <QPdfSelection>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>

#include "app/find/FindBar.h"
#include "app/help/HelpTarget.h"
#include "app/io/FsPath.h"
#include "app/viewers/LinkedPdfView.h"
#include "app/viewers/PdfPageList.h"
#include "app/viewers/PdfProperties.h"
#include "app/viewers/PdfToolbar.h"
#include "app/viewers/ZoomShortcuts.h"

namespace kiv_app {

namespace {

// Whether one of the first `pages` pages has text.
bool probe_text_layer(QPdfDocument& document, int pages) {
  const int probed = std::min(document.pageCount(), pages);
  // Stops at the first page with text, so only a document without any in its probed pages costs
  // the whole probe. Whitespace alone does not count as text.
  for (int page = 0; page < probed; ++page)
    if (!document.getAllText(page).text().trimmed().isEmpty()) return true;
  return false;
}

}  // namespace

PdfViewerWidget::PdfViewerWidget(QWidget* parent) : DocumentTab(parent) {
  help::set_context(this, help::kPdfLink);

  toolbar_ = new PdfToolbar(this);
  auto* body = new QWidget(this);
  page_list_ = new PdfPageList(body);

  document_ = new QPdfDocument(this);
  search_ = new QPdfSearchModel(this);
  search_->setDocument(document_);
  view_ = new LinkedPdfView(body);
  // QPdfView applies its zoom factor only in the Custom mode.
  view_->setZoomMode(QPdfView::ZoomMode::Custom);
  view_->setPageMode(QPdfView::PageMode::MultiPage);
  view_->set_highlight_model(search_);
  view_->setDocument(document_);
  view_->setMouseTracking(true);
  // The viewport is a widget of its own and gets the mouse events; without tracking, it hears of
  // moves only while a button is held.
  view_->viewport()->setMouseTracking(true);
  view_->viewport()->setCursor(Qt::OpenHandCursor);
  // Resizes of the viewport reach eventFilter this way, for the fitted zoom.
  view_->viewport()->installEventFilter(this);

  find_bar_ = new FindBar(this);
  find_bar_->set_pdf_mode(true);
  find_bar_->hide();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(toolbar_);
  layout->addWidget(body, 1);
  layout->addWidget(find_bar_);
  auto* body_layout = new QHBoxLayout(body);
  body_layout->setContentsMargins(0, 0, 0, 0);
  body_layout->setSpacing(0);
  body_layout->addWidget(page_list_);
  body_layout->addWidget(view_, 1);

  zoom_ = new ZoomModel(this);
  toolbar_->bind_zoom(zoom_);
  view_->set_wheel_zoom_callback([this](int steps) { zoom_->apply_wheel(steps); });

  connect(view_->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, &PdfViewerWidget::on_page_changed);
  connect(toolbar_, &PdfToolbar::prevPage, this, [this] { jump_to(view_->pageNavigator()->currentPage() - 1); });
  connect(toolbar_, &PdfToolbar::nextPage, this, [this] { jump_to(view_->pageNavigator()->currentPage() + 1); });
  connect(toolbar_, &PdfToolbar::pageEntered, this, [this](int page1) { jump_to(page1 - 1); });
  connect(page_list_, &PdfPageList::pageActivated, this, &PdfViewerWidget::jump_to);
  connect(toolbar_, &PdfToolbar::toolChanged, this, [this](bool pan) {
    view_->set_hand_mode(pan);
    view_->viewport()->setCursor(pan ? Qt::OpenHandCursor : Qt::ArrowCursor);
  });
  connect(zoom_, &ZoomModel::changed, this, &PdfViewerWidget::on_zoom_changed);
  connect(zoom_, &ZoomModel::fitRequested, this, &PdfViewerWidget::on_fit_requested);

  debounce_ = new QTimer(this);
  // Starting a running timer begins its wait anew, so each keystroke puts the search off until
  // typing pauses for kDebounceMs.
  debounce_->setSingleShot(true);
  debounce_->setInterval(kDebounceMs);
  settle_ = new QTimer(this);
  settle_->setSingleShot(true);
  settle_->setInterval(kSettleMs);
  connect(debounce_, &QTimer::timeout, this, &PdfViewerWidget::apply_search);
  connect(settle_, &QTimer::timeout, this, &PdfViewerWidget::on_settled);
  connect(find_bar_, &FindBar::needleChanged, this, [this](const QString& needle) { run_search(needle); });
  connect(find_bar_, &FindBar::findRequested, this, &PdfViewerWidget::step_match);
  connect(find_bar_, &FindBar::closeRequested, this, &PdfViewerWidget::close_find_bar);
  connect(toolbar_, &PdfToolbar::searchToggled, this, [this](bool on) {
    if (on)
      open_find_bar();
    else
      close_find_bar();
  });
  // New results can be announced by a reset, inserted rows or a layout change; each leads to the
  // same slot, which restarts the settling pause.
  connect(search_, &QAbstractItemModel::modelReset, this, &PdfViewerWidget::on_search_results_changed);
  connect(search_, &QAbstractItemModel::rowsInserted, this, &PdfViewerWidget::on_search_results_changed);
  connect(search_, &QAbstractItemModel::layoutChanged, this, &PdfViewerWidget::on_search_results_changed);
  connect(toolbar_, &PdfToolbar::extractRequested, this, [this] { emit extractRequested(to_qstring(path_)); });
  build_shortcuts();
}

PdfViewerWidget::~PdfViewerWidget() {
  // The view paints highlights from the model; it goes first.
  view_->set_highlight_model(nullptr);
}

void PdfViewerWidget::build_shortcuts() {
  QList<QKeySequence> taken;
  // Earlier calls win a sequence wanted twice: the page field first, then zoom, Find Next and Find
  // Previous. `taken` is captured by reference and must outlive the calls to `add`, not the
  // actions.
  auto add = [this, &taken](QList<QKeySequence> keys, std::function<void()> act) {
    // The platform's sequences may repeat ours or take another action's
    // (Linux's Find Next includes Ctrl+G): each sequence serves one action.
    QList<QKeySequence> own;
    for (const QKeySequence& key : keys)
      if (!key.isEmpty() && !taken.contains(key) && !own.contains(key)) own.append(key);
    taken += own;
    auto* action = new QAction(this);
    action->setShortcuts(own);
    // The keys work only while the focus is in this tab, so other tabs can use the same ones.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, std::move(act));
    addAction(action);
  };
  const auto platform = [](QKeySequence::StandardKey key, QKeySequence extra) {
    return QKeySequence::keyBindings(key) << extra;
  };
  add({QKeySequence(Qt::CTRL | Qt::Key_G)}, [this] { toolbar_->focus_page_field(); });
  taken += add_zoom_shortcuts(this, zoom_);
  add(platform(QKeySequence::FindNext, QKeySequence(Qt::Key_F3)), [this] { step_match(1); });
  add(platform(QKeySequence::FindPrevious, QKeySequence(Qt::SHIFT | Qt::Key_F3)), [this] { step_match(-1); });
}

bool PdfViewerWidget::load_file(const std::filesystem::path& path) {
  const QString name = to_qstring(path);
  document_->load(name);
  // On failure the path and the controls are left as they were and no signal is sent, while
  // page_count gives 0 because the document is not ready.
  if (document_->status() != QPdfDocument::Status::Ready) return false;

  path_ = path;
  const int pages = document_->pageCount();
  page_list_->set_page_count(pages);
  page_list_->set_current_page(0);
  toolbar_->set_page(0, pages);
  // Must come before the next two calls, which show the flag; open_find_bar also reads it to
  // decide whether searching is possible.
  text_layer_ = probe_text_layer(*document_, kTextProbePages);
  toolbar_->set_engine_info(text_layer_);
  toolbar_->set_doc_props(pdf_doc_props(*document_, name, text_layer_));
  view_->set_document_path(name);
  if (pages > 0)
    emit pageChanged(1, pages);
  else
    emit pageChanged(0, 0);
  emit pathChanged();
  return true;
}

int PdfViewerWidget::page_count() const {
  return document_->status() == QPdfDocument::Status::Ready ? document_->pageCount() : 0;
}

int PdfViewerWidget::current_page() const {
  return page_count() > 0 ? view_->pageNavigator()->currentPage() + 1 : 0;
}

void PdfViewerWidget::jump_to(int page) {
  const int pages = page_count();
  // std::clamp needs a lower bound no greater than the upper one, which 0 and -1 would break.
  if (pages < 1) return;
  // In a ten-page document, 999 typed in the field arrives as 998 and becomes 9, the last page.
  page = std::clamp(page, 0, pages - 1);
  view_->pageNavigator()->jump(page, QPointF(0, 0), 0);
  // The navigator reports only a change of page. With 999 typed on the last page nothing changes,
  // and this call is what puts the real number back in the field.
  toolbar_->set_page(page, pages);
}

void PdfViewerWidget::show_find() { toolbar_->activate_search(); }

void PdfViewerWidget::on_page_changed(int page) {
  const int pages = page_count();
  toolbar_->set_page(page, pages);
  // Moves the selection without a signal, so the page list does not ask for a jump in return.
  page_list_->set_current_page(page);
  emit pageChanged(page + 1, pages);
}

void PdfViewerWidget::on_zoom_changed(int zoom, FitMode fit) {
  // A fit is applied by on_fit_requested; going on here would put the view back in Custom mode and
  // end the fit.
  if (fit != FitMode::None) return;
  keep_position([&] {
    view_->setZoomMode(QPdfView::ZoomMode::Custom);
    // The model counts in percent, the view in factors: 150 becomes 1.5.
    view_->setZoomFactor(zoom / 100.0);
  });
}

void PdfViewerWidget::on_fit_requested(FitMode mode) {
  keep_position([&] {
    view_->setZoomMode(mode == FitMode::Width ? QPdfView::ZoomMode::FitToWidth : QPdfView::ZoomMode::FitInView);
  });
  // The percentage is known only once the view has taken the new mode.
  measure_fit();
}

void PdfViewerWidget::keep_position(const std::function<void()>& rezoom) {
  // Qt's view keeps its scroll values in pixels while the pages grow or
  // shrink, so a zoom would land pages away; the point at the centre of the
  // viewport stays there instead.
  QScrollBar* const bars[] = {view_->horizontalScrollBar(), view_->verticalScrollBar()};
  // Each centre is kept as a share of the whole length. With maximum 3000, page step 1000 and
  // value 1000, it is 1500 / 4000 = 0.375; if the length doubles to 8000, the new value is 0.375 *
  // 8000 - 500 = 2500.
  double centres[2] = {};
  for (int i = 0; i < 2; ++i) {
    const double span = bars[i]->maximum() + bars[i]->pageStep();
    // With no length to divide by, the middle is used.
    centres[i] = span > 0 ? (bars[i]->value() + bars[i]->pageStep() / 2.0) / span : 0.5;
  }
  rezoom();
  for (int i = 0; i < 2; ++i) {
    // Read again, because the new zoom has changed the bars' ranges.
    const double span = bars[i]->maximum() + bars[i]->pageStep();
    bars[i]->setValue(static_cast<int>(std::lround(centres[i] * span - bars[i]->pageStep() / 2.0)));
  }
}

void PdfViewerWidget::measure_fit() {
  if (zoom_->fit() == FitMode::None) return;
  const int percent = view_->shown_percent();
  // A percentage of zero or less is not passed on, so the model keeps its last one.
  if (percent > 0) zoom_->set_fit_percent(percent);
}

bool PdfViewerWidget::eventFilter(QObject* watched, QEvent* event) {
  // A fitted zoom follows the window.
  if (watched == view_->viewport() && event->type() == QEvent::Resize) measure_fit();
  // Measuring does not use up the resize; the event still goes to the base class.
  return DocumentTab::eventFilter(watched, event);
}

}  // namespace kiv_app
