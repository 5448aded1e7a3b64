/*
 * Combines local, global and shipped sets into answers for lookup and for listing. Lookups go
 * through Sources, which searches the three in order of precedence, while the listing functions
 * work from one merged copy of the global sets. The two views differ on purpose: built_ins lists a
 * language set as shipped even when resolve would return the user's override. The functions keep
 * no state between calls.
 */
#include "app/search/FileSets.h"

#include "app/search/SearchRuleFiles.h"

#include <algorithm>

namespace kiv_app::file_sets {

namespace {

bool same_name(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

// The last set of `sets` called `name`; null when none is.
const UserSet* last_named(const QList<UserSet>& sets, const QString& name) {
  // Walks backwards so that the first hit is the last set so named. The pointer refers into the
  // list and holds only while that list lives unchanged.
  for (auto set = sets.crbegin(); set != sets.crend(); ++set)
    if (same_name(set->name, name)) return &*set;
  return nullptr;
}

// The global sets with one entry per name: a later set takes over the name
// and patterns of the first one so named, in that one's place.
QList<UserSet> merged_global_sets() {
  QList<UserSet> merged;
  for (const UserSet& set : SearchRuleFiles::instance()->stored_sets()) {
    const auto earlier = std::find_if(merged.begin(), merged.end(),
                                      [&set](const UserSet& entry) { return same_name(entry.name, set.name); });
    // Stored sets A, b, a become a, b: the later spelling and patterns, in the earlier position.
    if (earlier != merged.end())
      *earlier = set;
    else
      merged.append(set);
  }
  return merged;
}

// What one resolution looks at, taken once for a whole list of names.
struct Sources {
  // A reference, so the caller's list must outlive this object; the functions below use it within
  // a single call.
  const QList<UserSet>& local;
  QList<UserSet> global = SearchRuleFiles::instance()->stored_sets();  // as stored, not merged
  QList<BuiltIn> shipped = built_ins();

  std::optional<QStringList> resolve(const QString& name) const {
    // A set with no patterns still ends the search, so an empty local set hides a global or
    // shipped one of the same name.
    if (const UserSet* set = last_named(local, name)) return set->patterns;
    if (const UserSet* set = last_named(global, name)) return set->patterns;
    for (const BuiltIn& set : shipped)
      if (same_name(set.id, name)) return set.patterns;
    return std::nullopt;
  }
};

}  // namespace

QList<BuiltIn> built_ins() {
  QList<BuiltIn> sets = shipped();
  const QList<UserSet> edited = overrides();
  QStringList source;
  for (BuiltIn& set : sets) {
    if (set.id == kDocumentsId) set.patterns = document_patterns();
    if (set.group != Group::Language) continue;
    // The override feeds only the union; the row keeps its own patterns.
    const UserSet* edit = last_named(edited, set.id);
    source += edit ? edit->patterns : set.patterns;
  }
  source.removeDuplicates();
  // Needs a second pass, because the union is complete only after every language row has been
  // seen.
  for (BuiltIn& set : sets)
    if (set.id == kSourceId) set.patterns = source;
  return sets;
}

QList<UserSet> overrides() {
  const QList<UserSet> merged = merged_global_sets();
  QList<UserSet> edited;
  // Starts from shipped() and not built_ins(), which calls this function and would recurse without
  // end.
  for (const BuiltIn& set : shipped())
    if (const UserSet* edit = last_named(merged, set.id)) edited.append({set.id, edit->patterns});
  return edited;
}

QList<UserSet> user_sets() {
  QList<UserSet> sets = merged_global_sets();
  sets.removeIf([](const UserSet& set) { return is_builtin_id(set.name); });
  return sets;
}

std::optional<QStringList> resolve(const QString& name, const QList<UserSet>& local) {
  return Sources{local}.resolve(name);
}

QStringList expand(const QStringList& names, const QStringList& patterns, const QList<UserSet>& local) {
  const Sources sources{local};
  QStringList expanded;
  for (const QString& name : names)
    if (const std::optional<QStringList> found = sources.resolve(name)) expanded += *found;
  expanded += patterns;
  expanded.removeDuplicates();
  return expanded;
}

QStringList unknown(const QStringList& names, const QList<UserSet>& local) {
  const Sources sources{local};
  QStringList missing;
  // Tests whether there is a value, not whether the list has content, so a known but empty set is
  // not reported.
  for (const QString& name : names)
    if (!sources.resolve(name)) missing.append(name);
  return missing;
}

}  // namespace kiv_app::file_sets
