// Gutter blocks and the change peek of unsaved buffers against HEAD.
#include <algorithm>
#include <optional>

#include "GitProviderTest.h"

namespace git_provider_test {
namespace {

using namespace git_provider;

// Compares buffers passed as text with the HEAD version, first as a list of blocks and then
// through peeks at single lines. A table drives most of it: one case holds the HEAD text, the
// buffer, the expected blocks and the lines to peek at. The HEAD texts are all committed together
// before the first comparison, so one commit label fits the whole table. Lines count from 0 in the
// buffer.
struct PeekCase {
  int line;
  std::optional<std::string> old_text;  // nullopt: no block covers the line
};

struct BufferCase {
  const char* name;
  std::optional<std::string> head;  // nullopt: HEAD lacks the file
  std::string buffer;
  std::vector<Block> blocks;
  std::vector<PeekCase> peeks;
};

class GitProviderLineHunks : public GitRepoTest {};

TEST_F(GitProviderLineHunks, ComparesUnsavedBuffersWithHead) {
  const std::vector<BufferCase> cases = {
      {"modified.txt", "a\nb\nc\n", "a\nB\nc\n", {{kBlockModified, 1, 1}}, {{1, "b"}, {0, std::nullopt}}},
      {"added.txt", "a\nb\n", "a\nx\ny\nb\n", {{kBlockAdded, 1, 2}}, {{2, ""}, {3, std::nullopt}}},
      {"deleted.txt", "a\nb\nc\nd\n", "a\nd\n", {{kBlockDeleted, 1, 0}}, {{1, "b\nc"}, {0, std::nullopt}}},
      {"deleted_at_end.txt", "a\nb\nc\n", "a\n", {{kBlockDeleted, 0, 0}}, {{0, "b\nc"}}},
      {"deleted_at_start.txt", "a\nb\nc\n", "c\n", {{kBlockDeleted, 0, 0}}, {{0, "a\nb"}}},
      {"every_kind.txt",
       "1\n2\n3\n4\n5\n6\n7\n8\n",
       "1\nTWO\n3\nnew\n4\n5\n8\n",
       {{kBlockModified, 1, 1}, {kBlockAdded, 3, 1}, {kBlockDeleted, 6, 0}},
       {{1, "2"}, {3, ""}, {6, "6\n7"}}},
      {"unchanged_crlf.txt", "a\r\nb\r\n", "a\r\nb\r\n", {}, {{0, std::nullopt}}},
      {"modified_crlf.txt", "a\r\nb\r\n", "a\r\nB\r\n", {{kBlockModified, 1, 1}}, {{1, "b"}}},
      {"stored_lf.bat", "a\nb\n", "a\r\nb\r\n", {}, {}},  // eol=crlf: the buffer's CRs are not changes
      {"new.txt", std::nullopt, "x\ny\n", {{kBlockAdded, 0, 2}}, {{1, ""}, {2, std::nullopt}}},
      {"new_empty.txt", std::nullopt, "", {}, {{0, std::nullopt}}},
  };
  // Must be in place before the files are compared, or the .bat buffer's CRs would count as
  // changes.
  write(".gitattributes", "*.bat text eol=crlf\n");
  for (const BufferCase& c : cases) {
    if (c.head) write(c.name, *c.head);
  }
  commit_all("first");
  const std::string label = git({"rev-parse", "HEAD"}).substr(0, kHeadLabelDigits);

  for (const BufferCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(line_hunks(at(c.name), c.buffer), c.blocks);
    for (const PeekCase& p : c.peeks) {
      SCOPED_TRACE(p.line);
      const std::optional<Peek> peek = peek_hunk(at(c.name), c.buffer, p.line);
      // Has to stop the test on a mismatch, because both optionals are dereferenced below.
      ASSERT_EQ(peek.has_value(), p.old_text.has_value());
      if (!peek) continue;
      EXPECT_EQ(peek->old_text, *p.old_text);
      EXPECT_EQ(peek->head_label, label);
      const Block covering{peek->kind, peek->first_line, peek->line_count};
      // The peek must describe a block from the expected list, so gutter and peek cannot disagree
      // about extents.
      EXPECT_NE(std::find(c.blocks.begin(), c.blocks.end(), covering), c.blocks.end());
    }
  }
}

TEST_F(GitProviderLineHunks, MarksEveryLineAddedBeforeTheFirstCommit) {
  // The unfinished last line counts too, giving two lines.
  EXPECT_EQ(line_hunks(at("a.txt"), "one\ntwo"), (std::vector<Block>{{kBlockAdded, 0, 2}}));
  const std::optional<Peek> peek = peek_hunk(at("a.txt"), "one\ntwo", 0);
  ASSERT_TRUE(peek.has_value());
  EXPECT_EQ(peek->old_text, "");
  EXPECT_EQ(peek->head_label, "");
}

TEST_F(GitProviderLineHunks, RefusesBinaryBuffers) {
  // The explicit length is needed because the text starts with a NUL, which would otherwise make
  // an empty string.
  write("data.bin", std::string("\0\1\n", 3));
  commit_all("first");
  EXPECT_EQ(line_hunks(at("data.bin"), std::string("\0\2\n", 3)), std::nullopt);
  EXPECT_EQ(peek_hunk(at("data.bin"), std::string("\0\2\n", 3), 0).has_value(), false);
}

}  // namespace
}  // namespace git_provider_test
