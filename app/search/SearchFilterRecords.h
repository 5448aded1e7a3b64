// The values the search panel hands to its filter menu and its preview: the
// file sets offered to the user (FilterSetItem in FilterSetGroups), the
// filter built from them (SearchFilter) and the hit the preview shows
// (FragmentTarget).
//
//   filter_menu->set_groups({languages, purposes, user_sets, {}});
//   filter_menu->set_filter(filter);
//   if (filter.is_empty()) ...   // the search is not narrowed
//
// Plain copyable values for the GUI thread. Texts compare exactly.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "app/search/MatchedFile.h"
#include "app/search/SearchHistory.h"

namespace kiv_app {

// One file set as the user picks it.
struct FilterSetItem {
  QString id;           // what a filter stores: a built-in id or the user's set name
  QString title;        // shown
  QStringList patterns; // the globs it stands for

  friend bool operator==(const FilterSetItem&, const FilterSetItem&) = default;
};

// The sets offered, in the menu's group order.
struct FilterSetGroups {
  QList<FilterSetItem> languages;
  QList<FilterSetItem> purposes;
  QList<FilterSetItem> yours;    // the user's own sets
  QList<FilterSetItem> project;  // the project's sets

  friend bool operator==(const FilterSetGroups&, const FilterSetGroups&) = default;
};

// Which files a search takes: set ids and typed patterns to include and to
// exclude. Empty lists filter nothing.
struct SearchFilter {
  QStringList include_sets;
  QStringList include_patterns;
  QStringList exclude_sets;
  QStringList exclude_patterns;

  bool is_empty() const {
    return include_sets.isEmpty() && include_patterns.isEmpty() && exclude_sets.isEmpty() &&
           exclude_patterns.isEmpty();
  }

  friend bool operator==(const SearchFilter&, const SearchFilter&) = default;
};

// The hit the preview shows: the file as the search found it, the line and
// its matches, and the query that found them.
struct FragmentTarget {
  QString path;
  QString display_dir;
  quint64 size = 0;     // bytes when searched
  qint64 mtime_ms = 0;  // last write when searched, ms since 1970
  bool rich = false;
  int line0 = 0;            // 0-based; -1 for a file row
  QList<MatchSpan> spans;   // bytes of the line's UTF-8 text; empty for a file row
  search_history::Entry query;
};

}  // namespace kiv_app
