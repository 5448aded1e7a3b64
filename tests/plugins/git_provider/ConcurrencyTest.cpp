// Reads from many threads while the main thread writes the index: each call
// opens its own repository, so every answer is whole.
#include <atomic>
#include <thread>

#include "GitProviderTest.h"

namespace git_provider_test {
namespace {

using namespace git_provider;

// Reader t works on file f<t>.txt, so this must not exceed kFiles.
constexpr int kReaderThreads = 8;
constexpr int kCallsPerThread = 100;
constexpr int kFiles = 20;

class GitProviderThreads : public GitRepoTest {};

// Every file differs from HEAD throughout, whether its change is staged or not, so each listing
// must hold exactly kFiles entries however the calls interleave.
TEST_F(GitProviderThreads, ReadsWhileTheIndexIsStaged) {
  for (int i = 0; i < kFiles; ++i) write("f" + std::to_string(i) + ".txt", "one\ntwo\nthree\n");
  commit_all("first");
  for (int i = 0; i < kFiles; ++i) write("f" + std::to_string(i) + ".txt", "one\nTWO\nthree\n");
  const std::string buffer = "one\ntwo\nTHREE\nfour\n";
  const std::vector<Block> expected_blocks = {{kBlockModified, 2, 2}};

  // Readers only count bad answers; the main thread checks the total after joining them.
  std::atomic<int> malformed{0};
  std::atomic<int> running{kReaderThreads};
  std::vector<std::thread> readers;
  for (int t = 0; t < kReaderThreads; ++t) {
    readers.emplace_back([&, t] {
      const std::string file = abs("f" + std::to_string(t) + ".txt");
      for (int call = 0; call < kCallsPerThread; ++call) {
        EditorVcsChangeList* list = nullptr;
        if (vcs().vcs_list_changes(repo().c_str(), &list) != EDITOR_OK || list == nullptr ||
            list->count != static_cast<std::size_t>(kFiles)) {
          ++malformed;
        } else {
          for (std::size_t i = 0; i < list->count; ++i) {
            const EditorVcsChange& change = list->items[i];
            // Staging moves the modified mark from the work-tree side to the index side. Either
            // side may carry it at the moment of the read, but an entry with neither is wrong.
            const bool known = change.path != nullptr && change.path[0] == 'f' &&
                               (change.index_status == kStatusNone || change.index_status == kStatusModified) &&
                               (change.worktree_status == kStatusNone || change.worktree_status == kStatusModified) &&
                               change.index_status + change.worktree_status != 0;
            if (!known) ++malformed;
          }
        }
        if (list != nullptr) vcs().vcs_free_changes(list);

        EditorVcsLineHunk* hunks = nullptr;
        std::size_t count = 0;
        if (vcs().vcs_line_hunks(file.c_str(), buffer.data(), buffer.size(), &hunks, &count) != EDITOR_OK ||
            count != 1 || hunks == nullptr ||
            Block{hunks[0].kind, hunks[0].first_line, hunks[0].line_count} != expected_blocks[0]) {
          ++malformed;
        }
        if (hunks != nullptr) vcs().vcs_free_line_hunks(hunks);
      }
      // Has to come last in the thread, since the writer below stops once this reaches zero.
      --running;
    });
  }

  int writes = 0;
  while (running > 0) {
    const std::string file = abs("f" + std::to_string(writes % kFiles) + ".txt");
    // Works in passes over the files: writes 0 to 19 stage each file once, 20 to 39 unstage them,
    // 40 to 59 stage them again.
    const int result = (writes / kFiles) % 2 == 0 ? vcs().vcs_stage(file.c_str()) : vcs().vcs_unstage(file.c_str());
    EXPECT_EQ(result, EDITOR_OK);
    ++writes;
  }
  // A zero in running does not mean the threads have ended, and destroying a joinable std::thread
  // terminates the program.
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(malformed, 0);
  // Fails the run if the readers finished before a single write was made.
  EXPECT_GT(writes, 0);
}

}  // namespace
}  // namespace git_provider_test
