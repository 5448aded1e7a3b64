// The PDF tab's search: the find bar's needle to Qt PDF's search model, the
// current result, the page marks and the find bar's status.
#include <QPdfLink>
#include <QPdfPageNavigator>
#include <QPdfSearchModel>
#include <QSet>
#include <QTimer>
#include <algorithm>

#include "app/find/FindBar.h"
#include "app/viewers/LinkedPdfView.h"
#include "app/viewers/PdfPageList.h"
#include "app/viewers/PdfToolbar.h"
#include "app/viewers/PdfViewerWidget.h"

namespace kiv_app {

void PdfViewerWidget::run_search(const QString& needle) {
  needle_ = needle;
  if (!needle_.isEmpty()) {
    searching_ = true;
    debounce_->start();
  } else {
    debounce_->stop();
    settle_->stop();
    searching_ = false;
    search_->setSearchString(QString());
    view_->set_current_result(-1);
    page_list_->set_match_pages({});
  }
  update_find_status();
}

void PdfViewerWidget::apply_search() {
  search_->setSearchString(needle_);
  view_->set_current_result(-1);
  searching_ = !needle_.isEmpty();
  if (searching_)
    settle_->start();
  else
    settle_->stop();
  update_find_status();
}

void PdfViewerWidget::on_search_results_changed() {
  if (view_->current_result() < 0 && search_->rowCount({}) > 0) jump_to_match(0);
  // Qt PDF searches page by page, and pages without hits can take longer
  // than the settling pause: results that come after it search on, so the
  // page marks are made again once they stand still.
  if (!needle_.isEmpty()) {
    searching_ = true;
    settle_->start();
  }
  update_find_status();
}

void PdfViewerWidget::on_settled() {
  searching_ = false;
  rebuild_match_pages();
  update_find_status();
}

void PdfViewerWidget::rebuild_match_pages() {
  QSet<int> pages;
  const int results = search_->rowCount({});
  for (int i = 0; i < results; ++i) {
    const int page = search_->resultAtIndex(i).page();
    if (page >= 0) pages.insert(page);
  }
  page_list_->set_match_pages(pages);
}

void PdfViewerWidget::jump_to_match(int index) {
  if (index < 0 || index >= search_->rowCount({})) return;
  const QPdfLink result = search_->resultAtIndex(index);
  if (result.page() >= 0) view_->pageNavigator()->jump(result.page(), result.location(), 0);
  view_->set_current_result(index);
}

void PdfViewerWidget::step_match(int delta) {
  const int results = search_->rowCount({});
  if (results > 0) {
    const int current = view_->current_result();
    int target = 0;
    if (current < 0)
      target = delta < 1 ? results - 1 : 0;
    else
      target = ((current + delta) % results + results) % results;
    jump_to_match(target);
  }
  update_find_status();
}

void PdfViewerWidget::update_find_status() {
  if (needle_.isEmpty()) {
    find_bar_->setStatus(QString());
    return;
  }
  const int results = search_->rowCount({});
  if (results == 0) {
    find_bar_->setStatus(searching_ ? tr("Searching…") : tr("No results"));
    return;
  }
  const int shown = std::max(0, view_->current_result());
  const int page = search_->resultAtIndex(shown).page();
  QString status = page >= 0 ? tr("%1 of %2 · page %3").arg(shown + 1).arg(results).arg(page + 1)
                             : tr("%1 of %2").arg(shown + 1).arg(results);
  if (searching_) status += QStringLiteral("…");
  find_bar_->setStatus(status);
}

void PdfViewerWidget::open_find_bar() {
  find_bar_->set_search_enabled(text_layer_);
  find_bar_->show();
  if (!text_layer_) {
    find_bar_->setStatus(tr("scanned — text layer unavailable"));
    return;
  }
  find_bar_->focusNeedle();
  // The field keeps its text while the bar is closed: searched again, what
  // it shows is what is highlighted.
  if (!find_bar_->needle().isEmpty() && needle_.isEmpty()) run_search(find_bar_->needle());
}

void PdfViewerWidget::close_find_bar() {
  find_bar_->hide();
  debounce_->stop();
  settle_->stop();
  searching_ = false;
  needle_.clear();
  search_->setSearchString(QString());
  view_->set_current_result(-1);
  page_list_->set_match_pages({});
  toolbar_->set_search_active(false);
  view_->setFocus(Qt::OtherFocusReason);
}

}  // namespace kiv_app
