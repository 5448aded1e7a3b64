/*
 * Moves the help window between pages and keeps the history of visits. Links, tree entries and
 * search results go through navigate(), which saves the current page with its scroll position on
 * back_list and drops the forward visits; back() and forward() shift visits between the two lists.
 * These three end in render(), which replaces `current` and the scroll position, so the old page
 * must be saved before that call.
 */
#include <QDesktopServices>
#include <QLabel>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <variant>

#include "app/help/HelpArticles.h"
#include "app/help/HelpWindow.h"

namespace kiv_app::help {

namespace {

constexpr qsizetype kMaxHistory = 50;

}  // namespace

void HelpWindow::navigate(const HelpTarget& target, int scroll_to) {
  if (has_page) {
    back_list.append(Visit{current, scroll()});
    if (back_list.size() > kMaxHistory) back_list.removeFirst();
  }
  forward_list.clear();
  render(target, scroll_to);
}

void HelpWindow::back() {
  if (back_list.isEmpty()) return;
  forward_list.append(Visit{current, scroll()});
  const Visit visit = back_list.takeLast();
  render(visit.target, visit.scroll);
}

void HelpWindow::forward() {
  if (forward_list.isEmpty()) return;
  // No cap is needed here: back() and forward() move one visit from list to list, so the two
  // together keep the total navigate() left.
  back_list.append(Visit{current, scroll()});
  const Visit visit = forward_list.takeLast();
  render(visit.target, visit.scroll);
}

void HelpWindow::follow(const QUrl& url) {
  const QString link = url.toString();
  const LinkTarget target = resolve_link(current.slug, link);
  if (const auto* external = std::get_if<ExternalUrl>(&target)) {
    QDesktopServices::openUrl(external->url);
  } else if (const auto* article = std::get_if<HelpTarget>(&target)) {
    navigate(*article, 0);
  } else {
    // Rendering fails to load it, and the not-found page names the link.
    navigate(HelpTarget{link, {}}, 0);
  }
}

void HelpWindow::open_tree_item(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  const QString slug = item->data(0, Qt::UserRole).toString();
  if (slug.isEmpty()) return;
  navigate(HelpTarget{slug, {}}, 0);
}

void HelpWindow::select_in_tree(const QString& slug) {
  // Keeps the tree from signalling the selection made here as if the reader had made it.
  const QSignalBlocker blocker(tree);
  // Cleared first, so a page the tree does not list leaves nothing selected.
  tree->setCurrentItem(nullptr);
  for (int s = 0; s < tree->topLevelItemCount(); ++s) {
    QTreeWidgetItem* section = tree->topLevelItem(s);
    for (int e = 0; e < section->childCount(); ++e) {
      QTreeWidgetItem* entry = section->child(e);
      if (entry->data(0, Qt::UserRole).toString() != slug) continue;
      section->setExpanded(true);
      tree->setCurrentItem(entry);
      return;
    }
  }
}

void HelpWindow::show_not_found(const QString& label) {
  page = kMissingPage;
  missing_message->setText(tr("The link leads to %1, and this help has no such article.").arg(label));
  pages->setCurrentIndex(kMissingPage);
  back_button->setEnabled(!back_list.isEmpty());
}

}  // namespace kiv_app::help
