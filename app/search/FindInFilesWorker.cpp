/*
 * Carries out a whole find-in-files run inside one blocking call. The request is first held
 * against the last completed run; if it is merely stricter, that run's matched paths are searched
 * again, otherwise each root's index may supply a mask and the roots are searched in turn. Results
 * come back through callbacks that count them and hand them to report_file, and progress callbacks
 * flush the batch being filled. The epoch, the last run and the pending batch are shared between
 * these steps without a lock, so they belong to one thread; only the cancel flag is atomic.
 */
#include "app/search/FindInFilesWorker.h"

#include <QDir>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "app/io/FsPath.h"
#include "app/search/RichTextExtractor.h"
#include "editor/cidx/Selection.h"
#include "editor/search/FileSearch.h"

namespace kiv_app {
namespace {

using Root = FindInFilesWorker::Root;
using LastSearch = FindInFilesWorker::LastSearch;
using FilterList = std::vector<std::shared_ptr<const editor::QueryFilter>>;
using StoredTextLookup = std::function<std::optional<editor::StoredText>(std::uint64_t)>;

// The reference points into the root's shared rules or to the defaults, so it must not be kept
// longer than the root.
const editor::RootRules& rules_of(const Root& root) {
  return root.rules ? *root.rules : editor::default_root_rules();
}

// Takes the fingerprint through rules_of, so a root with null rules gets the same key as one that
// carries the default rules explicitly. Path "/src" with fingerprint 42 gives "/src", a newline,
// "42".
QString root_key(const Root& root) {
  return root.path + QLatin1Char('\n') + QString::number(rules_of(root).fingerprint);
}

// Compares by value, so two filters built separately from the same settings count as the same.
bool same_filter(const std::shared_ptr<const editor::QueryFilter>& a,
                 const std::shared_ptr<const editor::QueryFilter>& b) {
  if (!a || !b) return !a && !b;
  return *a == *b;
}

// The new search can be answered from the files the last one matched: the
// same roots, rules, filters, text and kind of query, and only stricter
// (case or whole word switched on, neither switched off). An identical
// search is run in full, so that it sees files that changed meanwhile.
bool only_stricter(const LastSearch& last, const QStringList& keys, const FilterList& filters, const QString& query,
                   bool case_sensitive, bool whole_word, bool regex) {
  // Roots are compared in order, so the same roots in another order lead to a full search. The
  // size check also keeps the indexing in the loop below in range.
  if (last.root_keys != keys || last.filters.size() != filters.size()) return false;
  for (std::size_t i = 0; i < filters.size(); ++i)
    if (!same_filter(last.filters[i], filters[i])) return false;
  if (last.query != query || last.regex != regex) return false;
  // Switching an option off can bring in files the last run did not match, and its list would lack
  // them.
  if ((last.case_sensitive && !case_sensitive) || (last.whole_word && !whole_word)) return false;
  // Past the line above, an option that differs can only have been switched on. Case off to on
  // with whole word unchanged gives true; two equal pairs give false.
  return last.case_sensitive != case_sensitive || last.whole_word != whole_word;
}

// Table entries [first, end) that the mask lets through; entries past the
// mask's end are searched, so they count.
std::uint64_t admitted(const editor::CandidateBits* mask, std::uint64_t first, std::uint64_t end) {
  // Also keeps the clamp below valid, since std::clamp needs its lower bound not to exceed the
  // upper one.
  if (end <= first) return 0;
  if (!mask) return end - first;
  // With first 10, end 20 and a mask of 15 bits, covered is 15: entries 15 to 19 count outright
  // and 10 to 14 count by their bits. With a mask of 5 bits covered is 10, the loop does not run
  // and all 10 count.
  const std::uint64_t covered = std::clamp<std::uint64_t>(mask->size(), first, end);
  std::uint64_t count = end - covered;
  for (std::uint64_t j = first; j < covered; ++j) count += (*mask)[j] ? 1 : 0;
  return count;
}

// The files a full search of these roots will examine: per root the table's
// admitted entries, less those of the folders the overlay lists again, plus
// the overlay's own files. -1 when a root has no table (it is walked).
qint64 expected_files(const QList<Root>& roots,
                      const std::vector<std::shared_ptr<const editor::CandidateBits>>& masks) {
  std::uint64_t total = 0;
  for (qsizetype i = 0; i < roots.size(); ++i) {
    const editor::FileTableSnapshot& snapshot = roots[i].snapshot;
    // One root of unknown size makes the whole total unknown, whatever the others hold.
    if (!snapshot.table) return -1;
    const editor::FileTable& table = *snapshot.table;
    const editor::CandidateBits* mask = masks[static_cast<std::size_t>(i)].get();
    total += admitted(mask, 0, table.file_count());
    if (!snapshot.overlay) continue;
    const std::vector<std::uint64_t>& ranges = table.dir_first_file();
    for (const std::uint32_t dir : snapshot.overlay->removed()) {
      // The files of folder `dir` are the entries from ranges[dir] up to ranges[dir + 1], so a
      // folder without a following offset has no range to take off.
      if (std::size_t{dir} + 1 >= ranges.size()) continue;
      // Uses the same mask as the sum above, so only entries that were counted are taken off. With
      // 100 admitted entries, 10 of them in a relisted folder, and 12 overlay files, the root adds
      // 102.
      total -= admitted(mask, ranges[dir], ranges[dir + 1]);
    }
    total += snapshot.overlay->file_count();
  }
  return static_cast<qint64>(total);
}

}  // namespace

// The worker gets no parent because Qt refuses to move an object that has one to another thread.
FindInFilesWorker::FindInFilesWorker(editor::PluginManager& plugins) : QObject(nullptr), plugins_(plugins) {
  register_matched_file_types();
  // The function-local static makes the registration run once, however many workers are created.
  // Queued calls and signals need the types known to the meta-object system.
  static const bool roots_registered = [] {
    qRegisterMetaType<Root>();
    qRegisterMetaType<QList<Root>>();
    return true;
  }();
  (void)roots_registered;
}

void FindInFilesWorker::start(QList<Root> roots, QString query, bool case_sensitive, bool whole_word, bool regex,
                              quint64 epoch) {
  cancel.store(false);
  epoch_ = epoch;
  const std::string pattern = query.toStdString();
  editor::FileSearchOptions options;
  options.search = {case_sensitive, whole_word, regex};

  QStringList keys;
  FilterList filters;
  for (const Root& root : roots) {
    keys << root_key(root);
    filters.push_back(root.filter);
  }

  std::optional<std::vector<std::filesystem::path>> narrowed;
  // Moves the path list out, which leaves last_ hollow; the reset below must follow. It also means
  // that a run stopped halfway leaves nothing for the next one to narrow from.
  if (last_ && only_stricter(*last_, keys, filters, query, case_sensitive, whole_word, regex))
    narrowed = std::move(last_->matched);
  last_.reset();
  const auto started = std::chrono::steady_clock::now();

  // The content index rules out files that cannot hold a literal; a root it
  // cannot speak for is searched whole.
  std::vector<std::shared_ptr<const editor::CandidateBits>> masks(static_cast<std::size_t>(roots.size()));
  std::vector<StoredTextLookup> stored(static_cast<std::size_t>(roots.size()));
  // A narrowed run skips the index, as its file list is already settled.
  if (!regex && !narrowed) {
    for (qsizetype i = 0; i < roots.size(); ++i) {
      const Root& root = roots[i];
      if (!root.index || !root.snapshot.table) continue;
      const std::shared_ptr<const editor::cidx::TableMatch> match = root.index->match_for(root.snapshot.table, &cancel);
      // Leaving the loop early keeps this root's mask null, which admits every entry, so a failed
      // lookup costs time but no results.
      if (!match) continue;
      std::optional<editor::cidx::Selection> selection = editor::cidx::select_files(
          root.index->index(), *match, *root.snapshot.table, pattern, root.pending_changes, &cancel);
      if (!selection) continue;
      const auto slot = static_cast<std::size_t>(i);
      masks[slot] = std::make_shared<const editor::CandidateBits>(std::move(selection->selected));
      stored[slot] = editor::cidx::stored_texts(
          root.index, match, std::make_shared<const editor::CandidateBits>(std::move(selection->from_index)));
    }
  }

  const qint64 files_total = narrowed ? static_cast<qint64>(narrowed->size()) : expected_files(roots, masks);
  QStringList display_roots;
  // search_display_dir compares against '/' and root prefixes, so separators are unified and
  // trailing slashes removed here.
  for (const Root& root : roots) display_roots << QDir::cleanPath(QDir::fromNativeSeparators(root.path));
  const editor::TextExtractor extractor = make_rich_text_extractor(plugins_);
  // Remembers the extractor's answer per extension, so it is asked once for each kind of file and
  // not for every result.
  std::unordered_map<std::string, bool> rich_by_extension;

  emit scanProgress(epoch, 0, files_total, 0);

  qint64 matched_files = 0;
  qint64 matches = 0;
  std::uint64_t done_before_root = 0;
  std::uint64_t root_progress = 0;
  std::vector<std::filesystem::path> matched_paths;

  const editor::CancelCallback cancelled = [this, epoch] { return cancel.load() || epoch_ != epoch; };
  // Flushes before reporting, so a receiver has the files in hand before it sees a match count
  // that includes them.
  options.on_progress = [&](std::uint64_t files_done) {
    root_progress = files_done;
    flush_files(epoch);
    emit scanProgress(epoch, static_cast<qint64>(done_before_root + files_done), files_total, matches);
  };
  const editor::FileResultCallback on_result = [&](editor::FileSearchResult result) {
    ++matched_files;
    matches += static_cast<qint64>(result.matches.size());
    std::filesystem::path path(result.path);
    const std::string extension = path.extension().string();
    auto known = rich_by_extension.find(extension);
    if (known == rich_by_extension.end()) known = rich_by_extension.emplace(extension, extractor.handles(path)).first;
    report_file(result, display_roots, known->second, epoch);
    matched_paths.push_back(std::move(path));
  };

  if (narrowed) {
    // No filter or mask is set here: the filters equal those the listed files already passed in
    // the last run.
    editor::file_search(*narrowed, pattern, options, on_result, cancelled, &extractor);
  } else {
    for (qsizetype i = 0; i < roots.size(); ++i) {
      if (cancelled()) break;
      // Folds the finished root into the base count. If the first root ended at 40 files, a report
      // of 5 from the second goes out as 45.
      done_before_root += root_progress;
      root_progress = 0;
      const Root& root = roots[i];
      const auto slot = static_cast<std::size_t>(i);
      // The options object is shared by all roots, so these three are assigned every time, null or
      // not; otherwise one root's mask would be applied to the next.
      options.filter = root.filter;
      options.candidates = masks[slot];
      options.stored_text = stored[slot];
      if (root.snapshot.table)
        editor::file_search(root.snapshot, pattern, options, on_result, cancelled, &extractor);
      else
        editor::file_search(to_fs_path(root.path), rules_of(root), pattern, options, on_result, cancelled,
                            &extractor);
    }
  }

  // Read once, so that the decision to keep the results and the flag in scanFinished agree even if
  // cancel is raised in between.
  const bool stopped = cancelled();
  // A stopped run has only part of its matches, and narrowing from them later would lose files.
  if (!stopped)
    last_ = LastSearch{keys, filters, query, case_sensitive, whole_word, regex, std::move(matched_paths)};
  // Sends the last, partly filled batch ahead of scanFinished, for stopped runs too.
  flush_files(epoch);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  emit scanFinished(epoch, static_cast<qint64>(elapsed.count()),
                    static_cast<int>(std::min<qint64>(matched_files, INT_MAX)), matches, stopped, QString());
}

}  // namespace kiv_app
