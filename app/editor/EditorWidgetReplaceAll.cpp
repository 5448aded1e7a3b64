// The editor tab's Replace All: every match of the document (or of the
// in-selection range) found a slice per turn of the event loop in the large
// modes, then replaced in one undo step.
#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "app/editor/EditController.h"
#include "app/editor/EditorWidget.h"
#include "app/find/CasePattern.h"
#include "app/find/FindBar.h"
#include "app/view/TextView.h"
#include "editor/find/SearchEngine.h"

namespace kiv_app {

namespace {

// `matches` without those that overlap an earlier kept one, so that they can
// be replaced one by one.
std::vector<editor::SearchMatch> without_overlaps(std::vector<editor::SearchMatch> matches) {
  std::uint64_t end = 0;
  std::erase_if(matches, [&end](const editor::SearchMatch& match) {
    if (match.start < end) return true;
    end = match.end;
    return false;
  });
  return matches;
}

}  // namespace

void EditorWidget::handle_replace_all(const QString& /*needle*/, const QString& replacement,
                                      bool /*case_sensitive*/, bool /*whole_word*/) {
  replace_all_search_.cancel();
  const std::string needle = find_bar_->needle().toStdString();
  if (controller_ == nullptr || needle.empty()) return;
  const editor::SearchOptions options = find_options();
  if (editor::SearchEngine::regex_error(needle, options)) return;
  // Every match, not only the listed ones: the list may be a window around
  // the view or cut at the hit limit. An in-selection range still bounds it,
  // as it bounds the search.
  struct Gather {
    MatchWalk walk;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> selection;  // the in-selection range
    bool announced = false;  // the bar reads "Replacing…"
  };
  auto gather = std::make_shared<Gather>();
  if (insel_active_ && !options.regex && insel_start_ < insel_end_) gather->selection.emplace(insel_start_, insel_end_);
  gather->walk.next = gather->selection ? insel_start_ : 0;
  gather->walk.end = gather->selection ? insel_end_ : document_->table().size();
  // A Normal document is searched whole in the call itself. An edit drops
  // the search (on_find_document_change).
  const bool whole = document_->mode() == editor::DocumentMode::Normal;
  auto slice = [this, gather, needle, options, replacement, whole] {
    walk_matches(gather->walk, needle, options, whole);
    if (gather->walk.next < gather->walk.end) return false;
    std::vector<editor::SearchMatch> targets = without_overlaps(std::move(gather->walk.found));
    if (targets.empty()) {
      if (gather->announced) update_find_status();
      return true;
    }
    replace_every_match(targets, replacement, gather->selection);
    return true;
  };
  if (!replace_all_search_.start(slice)) {
    gather->announced = true;
    find_bar_->setStatus(tr("Replacing…"));
  }
}

void EditorWidget::replace_every_match(const std::vector<editor::SearchMatch>& targets, const QString& replacement,
                                       std::optional<std::pair<std::uint64_t, std::uint64_t>> selection) {
  const editor::PieceTable& table = document_->table();
  const std::string plain = replacement.toStdString();
  // The in-selection range after the edit: each replacement lands inside
  // it; a match may reach past its end, which then moves to the match's end.
  if (selection) {
    for (auto match = targets.rbegin(); match != targets.rend(); ++match) {
      selection->second = std::max(selection->second, match->end) - (match->end - match->start) + plain.size();
    }
  }
  if (find_bar_->preserve_case()) {
    std::vector<std::string> texts;
    texts.reserve(targets.size());
    for (const editor::SearchMatch& match : targets) {
      texts.push_back(apply_case_pattern(table.substr(match.start, match.end - match.start), plain));
    }
    controller_->replace_ranges_cased(targets, texts);
  } else {
    controller_->replace_ranges(targets, replacement);
  }
  // The range keeps the replaced text, whichever way the edit was reported.
  if (selection) {
    std::tie(insel_start_, insel_end_) = *selection;
    insel_active_ = insel_start_ < insel_end_;
  }
}

}  // namespace kiv_app
