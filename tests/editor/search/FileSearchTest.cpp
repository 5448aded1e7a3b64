/*
 * Runs whole file searches over real temporary folders, starting from a root folder, a list of
 * paths, a file table or a table with an overlay. In these searches files are listed, filtered by
 * rules and query filter, read by several workers and then delivered in listing order, with
 * progress counted along the way. The shared run() helper collects results, progress and status
 * for comparison. Later tests compare split, streamed and whole-file searches of the same content,
 * and the last ones drive the pipeline directly to check its bounds on waiting files and held
 * results. Several tests depend on one worker being blocked while the others go on.
 */
#include "editor/search/FileSearch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "SearchTestSupport.h"
#include "editor/files/FileTable.h"
#include "editor/files/FileTableOverlay.h"
#include "editor/rules/QueryFilter.h"
#include "editor/rules/RootRules.h"
#include "editor/find/LineRegex.h"
#include "editor/find/TextQuery.h"
#include "editor/search/SearchPipeline.h"
#include "editor/search/SplitFile.h"

namespace editor {
namespace {

using search_test::make_table;
using search_test::TempDir;
namespace fs = std::filesystem;

constexpr std::uint64_t kKiB = 1024;

// What one search produced, in the order in which the callbacks saw it.
struct SearchRun {
  FileSearchStatus status = FileSearchStatus::Done;
  std::vector<FileSearchResult> results;
  std::vector<std::uint64_t> progress;

  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : results) out.push_back(r.path);
    return out;
  }
  // Paths relative to `root`, sorted, for listings whose order is the walk's.
  std::vector<std::string> names(const fs::path& root) const {
    // Forward slashes and paths without the root let the expectations be written as plain
    // literals. Sorting hides the delivery order, so tests about order use paths() instead.
    std::vector<std::string> out;
    for (const auto& r : results) out.push_back(fs::path(r.path).lexically_relative(root).generic_string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

std::string numbered(std::string name, int i) {
  name += std::to_string(i);
  name += ".txt";
  return name;
}

// Runs one overload (given as a callable taking the options and callbacks).
template <typename Search>
SearchRun run(FileSearchOptions options, Search&& search, const CancelCallback& cancelled = {}) {
  SearchRun r;
  // Replaces any progress callback set by the test. Both callbacks append to plain vectors without
  // a lock, so they rely on the search not calling them from two threads at once and not after it
  // returns.
  options.on_progress = [&](std::uint64_t n) { r.progress.push_back(n); };
  const FileResultCallback on_result = [&](FileSearchResult result) { r.results.push_back(std::move(result)); };
  r.status = search(options, on_result, cancelled);
  return r;
}

// An extractor for ".doc" files that turns the bytes into text as they are.
TextExtractor doc_extractor(std::atomic<int>* calls = nullptr,
                            std::function<void(const fs::path&)> delay = {}) {
  TextExtractor ex;
  ex.handles = [](const fs::path& p) { return p.extension() == ".doc"; };
  // The counter is atomic because several workers may extract at the same time. The pointer and
  // the delay are copied into the callable, so the counter itself must outlive the extractor.
  ex.extract = [calls, delay](const fs::path& p, std::string_view bytes, const std::function<bool()>&) {
    if (calls != nullptr) ++*calls;
    if (delay) delay(p);
    return std::optional<std::string>(std::string(bytes));
  };
  return ex;
}

TEST(FileSearch, StatusForQueriesAndRootsThatCannotBeSearched) {
  TempDir dir;
  dir.write("a.txt", "needle");
  const auto missing = dir.path() / "missing";
  const auto file_root = dir.write("plain-file", "x");
  // Builds a callable for one root and pattern. The root is copied, but the pattern is only a
  // view, which works because the callers pass string literals.
  const auto walk = [&](const fs::path& root, std::string_view pattern) {
    return [root, pattern](const FileSearchOptions& o, const FileResultCallback& r, const CancelCallback& c) {
      return file_search(root, pattern, o, r, c, nullptr);
    };
  };
  FileSearchOptions regex;
  regex.search.regex = true;
  struct Case {
    const char* name;
    SearchRun got;
    FileSearchStatus status;
  };
  const auto table_on_missing_root = make_table(missing, {{"a.txt", 6}});
  // The searches run while this table is being built; the loop below only inspects what they left.
  // A snapshot without a table counts as an empty, finished search and not as an unreadable root.
  const std::vector<Case> cases = {
      {"empty pattern", run({}, walk(dir.path(), "")), FileSearchStatus::InvalidQuery},
      {"bad regex", run(regex, walk(dir.path(), "(unclosed")), FileSearchStatus::InvalidQuery},
      {"missing root", run({}, walk(missing, "needle")), FileSearchStatus::RootUnreadable},
      {"root is a file", run({}, walk(file_root, "needle")), FileSearchStatus::RootUnreadable},
      {"table root missing",
       run({}, [&](const FileSearchOptions& o, const FileResultCallback& r, const CancelCallback& c) {
         return file_search(*table_on_missing_root, "needle", o, r, c, nullptr);
       }),
       FileSearchStatus::RootUnreadable},
      {"snapshot without table",
       run({}, [&](const FileSearchOptions& o, const FileResultCallback& r, const CancelCallback& c) {
         return file_search(FileTableSnapshot{}, "needle", o, r, c, nullptr);
       }),
       FileSearchStatus::Done},
      {"cancelled at once", run({}, walk(dir.path(), "needle"), [] { return true; }), FileSearchStatus::Stopped},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got.status, c.status) << c.name;
    EXPECT_TRUE(c.got.results.empty()) << c.name;
    EXPECT_TRUE(c.got.progress.empty()) << c.name << ": no progress call expected";
  }
}

TEST(FileSearch, RootWalkFollowsTheRules) {
  TempDir dir;
  dir.write("top.txt", "needle");
  dir.write("src/deep/x.c", "a needle\n");
  dir.write("node_modules/pkg/y.txt", "needle");  // excluded by the default rules
  dir.write("src/build/z.txt", "needle");         // "build/" at any depth
  dir.write("elsewhere/linked.txt", "needle");
  dir.write("miss.txt", "nothing");
  // The NUL byte makes the file binary, so it gives no result although it contains the search
  // word. It still counts as handled.
  std::string binary = "needle";
  binary += '\0';
  dir.write("bin.dat", binary);
  fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "src" / "link");

  const SearchRun got = run({}, [&](const FileSearchOptions& o, const FileResultCallback& r, const CancelCallback& c) {
    return file_search(dir.path(), "needle", o, r, c, nullptr);
  });
  EXPECT_EQ(got.status, FileSearchStatus::Done);
  EXPECT_EQ(got.names(dir.path()),
            (std::vector<std::string>{"elsewhere/linked.txt", "src/deep/x.c", "top.txt"}));
  ASSERT_FALSE(got.progress.empty());
  // The five are top.txt, x.c, linked.txt, miss.txt and bin.dat. Files in excluded folders are
  // never listed and so are not counted.
  EXPECT_EQ(got.progress.back(), 5u) << "final count: listed and handled files (linked.txt once, not through the link)";

  // Rules with a whitelist and a query filter.
  RulesConfig config;
  // The whitelist and the query filter must both agree: "src" covers x.c through its folder and
  // "*.c" admits its name, while top.txt fails both.
  config.whitelist_patterns = {"*.c"};
  const RootRules rules(config);
  FileSearchOptions filtered;
  filtered.filter = std::make_shared<const QueryFilter>(std::vector<std::string>{"src"}, std::vector<std::string>{}, true);
  const SearchRun only_c = run(filtered, [&](const FileSearchOptions& o, const FileResultCallback& r, const CancelCallback& c) {
    return file_search(dir.path(), rules, "needle", o, r, c, nullptr);
  });
  EXPECT_EQ(only_c.names(dir.path()), (std::vector<std::string>{"src/deep/x.c"}));
}

TEST(FileSearch, RichSizeLimitIsInclusive) {
  TempDir dir;
  dir.write("exact.doc", std::string(100, 'n') + "needle");       // 106 bytes
  dir.write("over.doc", std::string(101, 'n') + "needle");        // 107 bytes
  std::atomic<int> calls{0};
  const TextExtractor ex = doc_extractor(&calls);
  FileSearchOptions options;
  // Exactly the size of exact.doc, 100 + 6 bytes. The file one byte larger is counted in the
  // progress but never reaches the extractor, hence two handled files and one call.
  options.rich_max_bytes = 106;
  const SearchRun walked = run(options, [&](const FileSearchOptions& o, const FileResultCallback& r, const CancelCallback& c) {
    return file_search(dir.path(), "needle", o, r, c, &ex);
  });
  EXPECT_EQ(walked.names(dir.path()), (std::vector<std::string>{"exact.doc"}));
  EXPECT_EQ(walked.progress.back(), 2u);
  EXPECT_EQ(calls.load(), 1);

  // The same limit applied to a search over a table, which carries the file sizes itself.
  const auto table = make_table(dir.path(), {{"exact.doc", 106}, {"over.doc", 107}});
  const SearchRun tabled = run(options, [&](const FileSearchOptions& o, const FileResultCallback& r, const CancelCallback& c) {
    return file_search(*table, "needle", o, r, c, &ex);
  });
  EXPECT_EQ(tabled.names(dir.path()), (std::vector<std::string>{"exact.doc"}));
  EXPECT_EQ(tabled.progress.back(), 2u);
}

TEST(FileSearch, TableSkipsCandidatesVerdictsAndRemovedFolders) {
  TempDir dir;
  const std::vector<std::string> names = {"a/1.txt", "a/2.txt", "b/3.txt", "b/4.txt", "c/5.txt"};
  std::vector<std::pair<std::string, std::int64_t>> files;
  for (const auto& n : names) {
    dir.write(n, "needle " + n);
    // Seven is the length of "needle " with its space, so each listed size equals the real one:
    // "a/1.txt" gives 14.
    files.emplace_back(n, 7 + static_cast<std::int64_t>(n.size()));
  }
  // On disk but absent from the table, so only the overlay's listing can bring it into a search.
  dir.write("b/new.txt", "needle new");
  const auto table = make_table(dir.path(), files);
  // The file really holds the search word, so its absence from the results shows that the stored
  // verdict was believed.
  table->set_verdict(3, FileVerdict::Binary);  // b/4.txt: known binary, not opened

  // Bit 0 off (a/1.txt), bit 1 on; the vector ends before the other files.
  FileSearchOptions options;
  // Files past the end of the vector count as candidates, so 3.txt, 4.txt and 5.txt stay in and
  // only a/1.txt is skipped. That leaves four counted files, one of them settled by its verdict.
  options.candidates = std::make_shared<const CandidateBits>(CandidateBits{false, true});
  const SearchRun plain = run(options, [&](const FileSearchOptions& o, const FileResultCallback& r, const CancelCallback& c) {
    return file_search(*table, "needle", o, r, c, nullptr);
  });
  EXPECT_EQ(plain.paths(), (std::vector<std::string>{(dir.path() / "a/2.txt").string(), (dir.path() / "b/3.txt").string(),
                                                      (dir.path() / "c/5.txt").string()}));
  EXPECT_EQ(plain.progress.back(), 4u) << "the candidate skip is not counted, the binary one is";

  // Folder b (index 2) replaced by the overlay's listing of it.
  std::vector<OverlayDir> dirs{{"b", {{"3.txt", 14, 0}, {"new.txt", 10, 0}}}};
  const auto overlay = std::make_shared<const FileTableOverlay>(std::vector<std::uint32_t>{2}, std::move(dirs),
                                                                std::vector<std::uint8_t>{});
  FileSearchOptions with_filter;
  // Removes c/5.txt. This run has no candidate bits, so a/1.txt is back, and b/4.txt is gone
  // because the overlay's listing of its folder does not name it.
  with_filter.filter = std::make_shared<const QueryFilter>(std::vector<std::string>{}, std::vector<std::string>{"5.txt"}, true);
  const SearchRun snap = run(with_filter, [&](const FileSearchOptions& o, const FileResultCallback& r, const CancelCallback& c) {
    return file_search(FileTableSnapshot{table, overlay}, "needle", o, r, c, nullptr);
  });
  EXPECT_EQ(snap.paths(), (std::vector<std::string>{(dir.path() / "a/1.txt").string(), (dir.path() / "a/2.txt").string(),
                                                     (dir.path() / "b/3.txt").string(), (dir.path() / "b/new.txt").string()}));
  // Index 1 is new.txt, the second file in the overlay's own listing, and not an index into the
  // table.
  EXPECT_EQ(overlay->verdict(1), FileVerdict::Text) << "verdicts of overlay files are learnt into the overlay";
}

TEST(FileSearch, ProgressIsThrottledAndEndsWithTheTotal) {
  TempDir dir;
  std::vector<fs::path> paths;
  for (int i = 0; i < 400; ++i) paths.push_back(dir.write(numbered("f", i), i % 2 ? "needle" : "hay"));
  // Taken before the search starts, so the measured time is never shorter than the search itself
  // and the limit below errs on the generous side. At 250 ms it allows 250 / 100 + 1 = 3 reports.
  const auto start = std::chrono::steady_clock::now();
  const SearchRun got = run({}, [&](const FileSearchOptions& o, const FileResultCallback& r, const CancelCallback& c) {
    return file_search(paths, "needle", o, r, c, nullptr);
  });
  const auto elapsed_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(got.results.size(), 200u);
  ASSERT_FALSE(got.progress.empty());
  // At most one report per 100 ms, plus the final one.
  EXPECT_LE(got.progress.size(), static_cast<std::size_t>(elapsed_ms / 100 + 1));
  EXPECT_EQ(got.progress.back(), 400u);
  // Odd numbers contain the word, so the first result is the second path and half of the 400 files
  // match.
  EXPECT_EQ(got.paths()[0], paths[1].string());
}

TEST(FileSearch, ResultsArriveInListingOrderWhenLaterFilesFinishFirst) {
  TempDir dir;
  std::vector<fs::path> paths;
  paths.push_back(dir.write("slow.doc", "needle slow"));
  for (int i = 0; i < 30; ++i) paths.push_back(dir.write(numbered("p", i), "needle"));
  paths.push_back(dir.write("last.doc", "needle last"));
  // The first file in the list sleeps for 300 ms while the other workers finish later ones. Their
  // results have to be held back until it is delivered.
  const TextExtractor ex = doc_extractor(nullptr, [](const fs::path& p) {
    if (p.filename() == "slow.doc") std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
  FileSearchOptions options;
  // With a single worker the files would finish in list order anyway and the test would show
  // nothing.
  options.threads = 4;
  const SearchRun got = run(options, [&](const FileSearchOptions& o, const FileResultCallback& r, const CancelCallback& c) {
    return file_search(paths, "needle", o, r, c, &ex);
  });
  std::vector<std::string> expected;
  for (const auto& p : paths) expected.push_back(p.string());
  EXPECT_EQ(got.paths(), expected);
}

TEST(FileSearch, RootWalkDeliversInTheOrderOfOneSequentialWalk) {
  TempDir dir;
  // More subfolders per folder than the walk has workers, several levels
  // deep, files listed before, between and after folders, and one folder
  // whose subtree is much larger than its siblings'.
  for (int a = 0; a < 7; ++a) {
    dir.write("top" + std::to_string(a) + ".txt", "needle");
    for (int b = 0; b < 6; ++b) {
      const std::string folder = "d" + std::to_string(a) + "/e" + std::to_string(b);
      for (int c = 0; c < 3; ++c) dir.write(folder + "/f" + std::to_string(c) + ".txt", "needle");
      dir.write(folder + "/deeper/g.txt", "needle");
    }
  }
  for (int i = 0; i < 300; ++i) dir.write("d3/big/" + numbered("h", i), "needle");
  // Listed and counted but without a match, which is why the final progress is one more than the
  // number of expected results.
  dir.write("d5/e2/none.txt", "hay");

  // The order a recursive directory iterator lists the files in.
  std::vector<std::string> expected;
  // The order within a folder is up to the file system, so it is read here and not assumed. All
  // files must exist before this point, since adding one later could change the order that the
  // search sees.
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    if (entry.is_regular_file() && entry.path().filename() != "none.txt")
      expected.push_back(entry.path().generic_string());
  // One worker gives the plain sequential case; eight must give the same order although folders
  // are then finished out of turn.
  for (const std::uint32_t threads : {1u, 8u}) {
    FileSearchOptions options;
    options.threads = threads;
    const SearchRun got = run(options, [&](const FileSearchOptions& o, const FileResultCallback& r, const CancelCallback& c) {
      return file_search(dir.path(), "needle", o, r, c, nullptr);
    });
    EXPECT_EQ(got.status, FileSearchStatus::Done);
    EXPECT_EQ(got.paths(), expected) << threads << " workers";
    ASSERT_FALSE(got.progress.empty());
    EXPECT_EQ(got.progress.back(), expected.size() + 1) << "every file, the one without a match included";
  }
}

// The deepest point inside a line at which any search asked whether to stop.
std::atomic<std::size_t> g_deepest_step{0};
// Keeps the maximum of all offsets without a lock. A failed exchange reloads the current value
// into seen, so the loop ends as soon as another thread has stored something at least as large.
void note_step(std::size_t offset) {
  std::size_t seen = g_deepest_step.load();
  while (offset > seen && !g_deepest_step.compare_exchange_weak(seen, offset)) {
  }
}

TEST(FileSearch, RegexOverAHugeOneLineFileCompletesAndStops) {
  TempDir dir;
  const std::string ordinary_text = "one foo line\nand a second\n";
  std::vector<std::pair<std::string, std::int64_t>> files;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    dir.write(name, ordinary_text);
    files.emplace_back(name, static_cast<std::int64_t>(ordinary_text.size()));
  }
  // 32 MiB of one letter without a line break. The word replaces three letters in the middle, so
  // the length is unchanged and half of the line still follows the match.
  std::string line(32 * 1024 * 1024, 'a');
  const std::size_t foo_at = line.size() / 2;
  line.replace(foo_at, 3, "foo");
  dir.write("z-one-line.txt", line);
  files.emplace_back("z-one-line.txt", static_cast<std::int64_t>(line.size()));
  FileSearchOptions options;
  options.search = {.case_sensitive = true, .regex = true};

  // The line holds a long run of empty matches after its one match.
  const SearchRun done = run(options, [&](const FileSearchOptions& o, const FileResultCallback& r, const CancelCallback& c) {
    return file_search(dir.path(), "(.*foo)?", o, r, c, nullptr);
  });
  EXPECT_EQ(done.status, FileSearchStatus::Done);
  ASSERT_EQ(done.names(dir.path()), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "z-one-line.txt"}));
  for (const FileSearchResult& result : done.results) {
    // The optional group also matches emptily at many places, and those matches must not be
    // reported. The greedy part runs from the line start to the end of "foo": 7 bytes in "one
    // foo", foo_at + 3 in the huge line.
    ASSERT_EQ(result.matches.size(), 1u) << result.path;
    const bool huge = fs::path(result.path).filename() == "z-one-line.txt";
    EXPECT_EQ(result.matches[0].length, huge ? foo_at + 3 : 7) << result.path;
  }

  // A pattern that steps through the rest of the line one byte at a time,
  // each step a pass over it: stopping ends the search all the same, with
  // the results of the files before it.
  const auto table = make_table(dir.path(), files);
  // Cleared so that only steps of the next search count. The probe is global to the process and is
  // taken out again right after the search, or later tests would go on calling it.
  g_deepest_step = 0;
  detail::set_regex_step_probe(note_step);
  std::vector<std::string> delivered;
  const FileResultCallback on_result = [&](FileSearchResult r) { delivered.push_back(r.path); };
  // Cancellation waits for two things: the three small files have been delivered, and the
  // expression has moved past the match in the huge line. The stop therefore falls inside the
  // remaining half of that line and not between files.
  const auto status = file_search(*table, "(.*foo|\\B|a)", options, on_result,
                                  [&] { return delivered.size() == 3 && g_deepest_step.load() > foo_at; }, nullptr);
  detail::set_regex_step_probe(nullptr);
  EXPECT_EQ(status, FileSearchStatus::Stopped);
  EXPECT_EQ(delivered, (std::vector<std::string>{(dir.path() / "a.txt").string(), (dir.path() / "b.txt").string(),
                                                 (dir.path() / "c.txt").string()}));
}

using Shape = std::vector<std::tuple<std::uint32_t, std::uint64_t, std::uint64_t, std::uint64_t, std::string>>;
// Flattens the matches to the values that must agree between search modes. Paths and file sizes
// are left out, so a test that cares about those checks them separately.
Shape shape(const SearchRun& r) {
  Shape out;
  for (const auto& res : r.results)
    for (const auto& m : res.matches) out.emplace_back(m.line, m.column, m.length, m.preview_column, m.preview);
  return out;
}

TEST(SplitFile, SplitRule) {
  struct Case {
    std::uint64_t size, limit, part;
    std::uint32_t parts;
  };
  // A file splits only above the limit and only if at least two full parts fit: 1001 / 501 gives
  // one, 1001 / 500 gives two. The count is then rounded up, so 1001 bytes in parts of 500 make
  // three. 4 MiB in parts of 64 KiB divide evenly into 64.
  const std::vector<Case> cases = {
      {1000, 1000, 100, 1},                      // not above the limit
      {1001, 1000, 0, 1},                        // splitting off
      {1001, 1000, 501, 1},                      // fewer than two parts
      {1001, 1000, 500, 3},
      {4 * kKiB * kKiB, 100, 65536, 64},
      {std::uint64_t{1} << 40, 100, 65536, kMaxSplitParts},  // capped
  };
  for (const auto& c : cases)
    EXPECT_EQ(detail::split_count(c.size, c.limit, c.part), c.parts) << c.size << "/" << c.limit << "/" << c.part;
}

// Searches one file under chosen size limits, so that the same content can be read whole, streamed
// or in parts.
class SplitSearch : public ::testing::Test {
 protected:
  // A file larger than `whole` is no longer read in one piece; a `split` of zero then turns
  // splitting off and leaves a streamed search. Four workers let parts of one file run side by
  // side.
  SearchRun search(const fs::path& path, std::string_view pattern, std::uint64_t whole, std::uint64_t split,
             SearchOptions so = {}, FileSearchStats* stats = nullptr) {
    FileSearchOptions options;
    options.search = so;
    options.whole_file_bytes = whole;
    options.split_part_bytes = split;
    options.threads = 4;
    options.stats = stats;
    // A table lists the true size (a path list lists 0 and never splits).
    table_ = make_table(path.parent_path(), {{path.filename().string(), static_cast<std::int64_t>(fs::file_size(path))}});
    return run(options, [&](const FileSearchOptions& o, const FileResultCallback& r, const CancelCallback& c) {
      return file_search(*table_, pattern, o, r, c, nullptr);
    });
  }
  TempDir dir_;
  std::shared_ptr<const FileTable> table_;
};

TEST_F(SplitSearch, SplitMatchesEqualUnsplitOnes) {
  // Short lines, then one 400 KiB line (parts begin inside it), then CR LF
  // lines; needles sit on and around every 64 KiB boundary.
  std::string text;
  // Every fiftieth line, beginning with the first, ends in the search word.
  for (int i = 0; text.size() < 150 * kKiB; ++i) text += "short line " + std::to_string(i) + (i % 50 ? "\n" : " needle\n");
  // Repeats ten bytes with two 2-byte UTF-8 characters in them, so a part can begin in the middle
  // of a character and the reported columns must still agree.
  std::string long_line;
  while (long_line.size() < 400 * kKiB) long_line += "\xC3\xA9t\xC3\xA9-abc-";
  text += long_line + "\n";
  for (int i = 0; text.size() < 900 * kKiB; ++i) text += "crlf line " + std::to_string(i) + (i % 40 ? "\r\n" : " needle\r\n");
  // Six bytes replace six, so the text keeps its length and later boundaries do not move. With d
  // at most 2 the highest index touched is b + 8, which the loop condition keeps inside the text.
  // Places next to a line end are skipped so that no line break is overwritten.
  for (std::uint64_t b = 65536; b + 8 < text.size(); b += 65536)
    for (const std::int64_t d : {-7, -3, 0, 2})
      if (text[b + d - 1] != '\n' && text[b + d + 6] != '\n' && text[b + d + 6] != '\r')
        text.replace(static_cast<std::size_t>(static_cast<std::int64_t>(b) + d), 6, "needle");
  const auto path = dir_.write("big.txt", text);

  FileSearchStats split_stats;
  // The same file three ways: in parts of 64 KiB, streamed because splitting is off, and whole
  // because the 64 MiB limit is far above its size. The whole search serves as the reference for
  // the other two.
  const SearchRun split = search(path, "needle", 65536, 65536, {}, &split_stats);
  const SearchRun streamed = search(path, "needle", 65536, 0);
  const SearchRun whole = search(path, "needle", 64 * kKiB * kKiB, 65536);
  ASSERT_EQ(whole.results.size(), 1u);
  EXPECT_GT(whole.results[0].matches.size(), 40u);
  EXPECT_EQ(shape(split), shape(whole));
  EXPECT_EQ(shape(streamed), shape(whole));
  // A file of just over 900 KiB makes 15 parts of 64 KiB, and each part opens the file anew.
  // Without splitting the count would be 1.
  EXPECT_GT(split_stats.opened.load(), 10u) << "the file was expected to be split";
  // The result carries the size of the complete file, not that of a part.
  EXPECT_EQ(split.results[0].size, text.size());
}

TEST_F(SplitSearch, RegexAndUtf16FilesAreSearchedWhole) {
  // 200 Ki code units are at least 400 KiB on disk, well above the 64 KiB limit, so only the
  // encoding keeps this file from being split.
  std::u16string units;
  while (units.size() < 200 * kKiB) units += u"some text \u00e9 needle\r\n";
  const auto utf16_path = dir_.write("u16.txt", search_test::utf16(units, true));
  FileSearchStats stats16;
  const SearchRun split16 = search(utf16_path, "needle", 65536, 65536, {}, &stats16);
  const SearchRun whole16 = search(utf16_path, "needle", 64 * kKiB * kKiB, 0);
  EXPECT_EQ(shape(split16), shape(whole16));
  // Without this check two empty results would also compare as equal.
  EXPECT_FALSE(whole16.results.empty());
  EXPECT_LE(stats16.large_files.load(), 1u);

  std::string text;
  while (text.size() < 600 * kKiB) text += "value_SUSPEND and more text\n";
  // Large enough for several parts, so a single open shows that the regular expression alone
  // prevented the split.
  const auto path = dir_.write("r.txt", text);
  FileSearchStats stats;
  const SearchRun regex = search(path, "\\w+_SUSPEND", 65536, 65536, {.regex = true}, &stats);
  EXPECT_EQ(stats.opened.load(), 1u) << "a regular expression never splits";
  EXPECT_EQ(shape(regex), shape(search(path, "\\w+_SUSPEND", 64 * kKiB * kKiB, 0, {.regex = true})));
}

// A small file whose result is charged about 4.9 MB: three 4000-byte lines
// of 400 matches each, every match carrying its whole line as preview.
constexpr std::uint64_t kHeavyMatches = 1200;
// 400 repeats of ten bytes. It enters the memory estimate because each match stores its complete
// line.
constexpr std::uint64_t kHeavyLine = 4000;
fs::path heavy_file(const TempDir& dir) {
  std::string line;
  for (int i = 0; i < 400; ++i) line += "needle    ";
  return dir.write("heavy.txt", line + "\n" + line + "\n" + line + "\n");
}

// Blocks the first listed file's extraction (and so every delivery) until
// the search stops or `release` turns true.
TextExtractor blocking_extractor(const std::atomic<bool>& release) {
  TextExtractor ex;
  ex.handles = [](const fs::path& p) { return p.extension() == ".doc"; };
  // The flag is captured by reference and must outlive the extractor. Asking stop() in the loop
  // lets a cancelled pipeline end its worker even if the flag is never set.
  ex.extract = [&release](const fs::path&, std::string_view bytes, const std::function<bool()>& stop) {
    while (!stop() && !release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::optional<std::string>(std::string(bytes));
  };
  return ex;
}

// A pipeline over `listing` with `workers` threads that delivers into `out`.
struct PipelineRig {
  // The configuration holds pointers to members of this object, and the result callback captures
  // it. The rig must therefore stay at its address and outlive the pipeline; both tests declare it
  // first so that it is destroyed last.
  PipelineRig(const TextExtractor* extractor, std::uint32_t workers, const std::function<bool()>& cancel)
      : query("needle", {}), cancelled(cancel), progress({}) {
    on_result = [this](FileSearchResult r) { delivered.push_back(r.path); };
    config.listing = &listing;
    config.query = &query;
    config.workers = workers;
    config.scratch_cap = 8 * kKiB * kKiB;
    config.extractor = extractor;
    config.on_result = &on_result;
    config.cancelled = &cancelled;
    config.progress = &progress;
  }
  // Builds an entry by hand in place of a folder walk. Rich files go through the extractor and
  // have a size limit of their own.
  static detail::Entry entry(const fs::path& path, bool rich) {
    detail::Entry e;
    e.path = path;
    e.rich = rich;
    e.limit = rich ? kDefaultRichMaxBytes : kDefaultWholeFileBytes;
    e.measure_size = true;
    return e;
  }
  TextQuery query;
  detail::Listing listing;
  std::vector<std::string> delivered;
  std::function<void(FileSearchResult)> on_result;
  std::function<bool()> cancelled;
  detail::Progress progress;
  detail::Pipeline::Config config;
};

TEST(SearchPipeline, CancelWhileTheProducerWaitsOnAFullBuffer) {
  TempDir dir;
  // Never becomes true, so only cancellation can end the blocked extraction.
  const std::atomic<bool> never{false};
  const TextExtractor ex = blocking_extractor(never);
  std::atomic<bool> cancel{false};
  PipelineRig rig(&ex, 4, [&] { return cancel.load(); });
  const fs::path small = dir.write("s.txt", "needle");
  // Held in an optional so that the test can destroy it at a chosen point, before it looks at what
  // was delivered.
  std::optional<detail::Pipeline> pipeline(rig.config);

  // The first entry holds every delivery back, so the slot bound fills up.
  ASSERT_TRUE(pipeline->add(PipelineRig::entry(dir.write("block.doc", "needle"), true)));
  // Starts at one for the blocking entry, which occupies a slot too.
  std::atomic<std::uint64_t> added{1};
  std::chrono::steady_clock::time_point cancelled_at;
  // Waits until the slots are full, then 200 ms more so that the producer is really asleep inside
  // add(). The time is noted before the flag is set, so the measured delay covers the whole
  // reaction. The main thread reads it only after the join, which makes the plain variable
  // readable there.
  std::thread canceller([&] {
    while (added.load() < kMaxOutstandingSlots) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancelled_at = std::chrono::steady_clock::now();
    cancel = true;
  });
  while (added.load() < 2 * kMaxOutstandingSlots && pipeline->add(PipelineRig::entry(small, false))) ++added;
  // The loop above stops at twice the bound, so it would end even if add() never blocked.
  const auto stopped_at = std::chrono::steady_clock::now();
  canceller.join();
  // The add() call that waited returns false on cancellation and is not counted, so the total is
  // exactly the bound.
  EXPECT_EQ(added.load(), kMaxOutstandingSlots) << "the producer was expected to wait on the slot bound";
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(stopped_at - cancelled_at).count();
  EXPECT_LT(ms, 50) << "the blocked producer re-checks cancellation every 10 ms";
  // Destroyed without finish(), after which the rig can be read. Nothing was delivered because the
  // first entry never completed and the small files behind it had to wait for their turn.
  pipeline.reset();
  EXPECT_TRUE(rig.delivered.empty());
}

TEST(SearchPipeline, HeldResultsStayBounded) {
  TempDir dir;
  const fs::path heavy = heavy_file(dir);
  std::atomic<bool> release{false};
  const TextExtractor ex = blocking_extractor(release);
  constexpr std::uint32_t kWorkers = 3;
  // No cancel function is given, so the blocked extraction ends through the release flag alone.
  PipelineRig rig(&ex, kWorkers, {});
  detail::Pipeline pipeline(rig.config);

  // The producer itself may wait on the bound while adding, so the release
  // comes from another thread once the bound was reached.
  std::thread releaser([&] {
    while (pipeline.peak_held_bytes() < kMaxHeldBytes) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Gives the workers time to take more files if they wrongly went on after reaching the bound;
    // the recorded peak would then show it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    release = true;
  });
  const fs::path doc = dir.write("first.doc", "needle");
  bool added = pipeline.add(PipelineRig::entry(doc, true));
  for (int i = 0; i < 40 && added; ++i) added = pipeline.add(PipelineRig::entry(heavy, false));
  // finish() is called only if every add() succeeded. It can return only after the releaser has
  // freed the first file, so that thread has to be running already.
  const bool finished = added && pipeline.finish();
  // Joined before the assertion, because a failing ASSERT returns from the test and destroying a
  // thread that is still joinable ends the process.
  releaser.join();
  ASSERT_TRUE(finished);

  ASSERT_EQ(rig.delivered.size(), 41u);
  EXPECT_EQ(rig.delivered.front(), doc.string());
  // The charge for one heavy file: 1200 matches, each with a fixed cost plus its 4000-byte
  // preview, and the length of the path.
  const std::uint64_t per_file = kHeavyMatches * (kHeldBytesPerMatch + kHeavyLine) + heavy.string().size();
  // A worker checks the bound before it takes a file, not while searching it, so each of the three
  // may add one more file after the bound is nearly reached. Holding all 40 heavy results at about
  // 4.9 MB each would need some 196 MB.
  EXPECT_LE(pipeline.peak_held_bytes(), kMaxHeldBytes + kWorkers * per_file)
      << "workers stop taking new files once the held results reach the bound";
  EXPECT_EQ(rig.progress.count(), 41u);
}

}  // namespace
}  // namespace editor
