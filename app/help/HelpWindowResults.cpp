/*
 * Searches for the text in search_field, fills the results page and opens a chosen hit in the
 * article view. run_search() builds one label per hit with result_row(), and fit_results() then
 * sets the row heights from the list's width. Shorter text leaves the results for the page that
 * was open before, which page_before_search remembers. open_result() goes through navigate(), so a
 * hit joins the history.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTextBrowser>

#include "app/help/HelpSearch.h"
#include "app/help/HelpWindow.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app::help {

namespace {

constexpr int kRowMargin = 6;

}  // namespace

void HelpWindow::run_search() {
  const QString text = search_field->text().trimmed();
  hint->setVisible(text.size() == 1);
  if (text.size() >= 2) {
    const QList<HelpHit> hits = search(lang, text);
    results->clear();
    int matches = 0;
    for (const HelpHit& hit : hits) {
      auto* item = new QListWidgetItem(results);
      item->setData(Qt::UserRole, hit.slug);
      auto* row = new QLabel(result_row(hit, text));
      row->setTextFormat(Qt::RichText);
      row->setWordWrap(true);
      row->setContentsMargins(kRowMargin, kRowMargin, kRowMargin, kRowMargin);
      // Clicks go to the list, which selects and opens the row.
      row->setAttribute(Qt::WA_TransparentForMouseEvents);
      results->setItemWidget(item, row);
      matches += hit.matches;
    }
    summary->setText(hits.isEmpty() ? tr("Nothing found for “%1”").arg(text)
                                    : tr("Articles: %1 · matches: %2").arg(hits.size()).arg(matches));
    // Saved only on the way in: a second search from the results page would otherwise record that
    // page as the one to return to.
    if (page != kResultsPage) page_before_search = page;
    page = kResultsPage;
    pages->setCurrentIndex(kResultsPage);
    fit_results();
    return;
  }

  // A single character leaves the article's marks alone; emptying the field removes them.
  if (text.isEmpty() && !query.isEmpty()) {
    query.clear();
    view->setExtraSelections({});
  }
  if (page == kResultsPage) {
    page = page_before_search == kMissingPage ? kMissingPage : kArticlePage;
    pages->setCurrentIndex(page);
  }
}

QString HelpWindow::result_row(const HelpHit& hit, const QString& query_text) const {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const QString mark = QStringLiteral("<span style=\"background:%1\">%2</span>");
  const QString match_colour = tokens.match.name(QColor::HexArgb);
  const QString folded = fold(hit.snippet);
  const QString needle = fold(query_text);
  QString marked;
  qsizetype from = 0;
  // An empty needle would match without moving `at` forward, and the loop would not end.
  if (!needle.isEmpty()) {
    for (qsizetype at = folded.indexOf(needle); at >= 0; at = folded.indexOf(needle, at + needle.size())) {
      // Text is cut from the original snippet at folded positions, so it appears unfolded. For
      // "save a file" and "file", `at` is 7: "save a " is copied, "file" is marked, and `from`
      // becomes 11.
      marked += hit.snippet.mid(from, at - from).toHtmlEscaped();
      marked += mark.arg(match_colour, hit.snippet.mid(at, needle.size()).toHtmlEscaped());
      from = at + needle.size();
    }
  }
  marked += hit.snippet.mid(from).toHtmlEscaped();
  return QStringLiteral("<b>%1</b><br><span style=\"color:%2\">%3 · %4</span><br>%5")
      .arg(hit.title.toHtmlEscaped(), tokens.textFaint.name(QColor::HexRgb), hit.section.toHtmlEscaped(),
           QString::number(hit.matches), marked);
}

void HelpWindow::fit_results() {
  const int width = results->viewport()->width();
  for (int i = 0; i < results->count(); ++i) {
    QListWidgetItem* item = results->item(i);
    QWidget* row = results->itemWidget(item);
    if (row == nullptr) continue;
    const int height = row->heightForWidth(width);
    // A negative height means the row has no height for a given width, so the stored hint is
    // removed.
    if (height < 0)
      item->setData(Qt::SizeHintRole, QVariant());
    else
      item->setSizeHint(QSize(0, height));
  }
}

void HelpWindow::open_result(QListWidgetItem* item) {
  if (item == nullptr) return;
  const QString text = search_field->text().trimmed();
  navigate(HelpTarget{item->data(Qt::UserRole).toString(), {}}, 0);
  // Set after navigate(), because render() clears `query`.
  query = text;
  highlight_query(true);
}

}  // namespace kiv_app::help
