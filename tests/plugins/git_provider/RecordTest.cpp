// The plug-in as the host sees it: its record, its one exported symbol,
// and free routines that take what a failed call leaves behind.
#include <cstddef>
#include <cstring>
#include <sstream>

#include "GitProviderTest.h"

namespace git_provider_test {
namespace {

// Checks the plug-in's outward contract without any repository: what its record offers, what its
// shared object exports, and what its free entries accept. The record is tested from both sides,
// with the expected entries required to be set and the remaining bytes required to be zero. All
// tests read the one record of the shared provider and leave it unchanged.
TEST(GitProviderRecord, OffersTheWholeVersionControlBlockAndNothingElse) {
  const EditorPluginInfo& info = vcs();
  EXPECT_EQ(fs::path(provider().path).filename(), "git_provider.so");
  EXPECT_EQ(info.api_version, 19u);
  EXPECT_STREQ(info.id, "com.editor.vcs.git");
  EXPECT_STREQ(info.name, "Git (libgit2)");
  EXPECT_EQ(info.capabilities, EDITOR_CAP_VCS);
  EXPECT_NE(info.initialize, nullptr);
  EXPECT_NE(info.shutdown, nullptr);

  // Casting the differently typed function pointers to one type lets a single loop check them and
  // report the index of a missing one.
  const void* entries[] = {
      reinterpret_cast<const void*>(info.vcs_line_hunks),   reinterpret_cast<const void*>(info.vcs_free_line_hunks),
      reinterpret_cast<const void*>(info.vcs_file_status),  reinterpret_cast<const void*>(info.vcs_current_branch),
      reinterpret_cast<const void*>(info.vcs_free_diff),    reinterpret_cast<const void*>(info.vcs_list_changes),
      reinterpret_cast<const void*>(info.vcs_free_changes), reinterpret_cast<const void*>(info.vcs_stage),
      reinterpret_cast<const void*>(info.vcs_unstage),      reinterpret_cast<const void*>(info.vcs_commit),
      reinterpret_cast<const void*>(info.vcs_discard),      reinterpret_cast<const void*>(info.vcs_ignore),
      reinterpret_cast<const void*>(info.vcs_side_by_side), reinterpret_cast<const void*>(info.vcs_free_hunks),
      reinterpret_cast<const void*>(info.vcs_apply_hunk),   reinterpret_cast<const void*>(info.vcs_peek_hunk),
      reinterpret_cast<const void*>(info.vcs_free_peek),
  };
  for (std::size_t i = 0; i < std::size(entries); ++i) EXPECT_NE(entries[i], nullptr) << "entry " << i;

  // Every other byte, padding included, is zero: the record offers nothing else.
  struct Range {
    std::size_t begin;
    std::size_t end;
  };
  // A range covers whatever lies between its first and last member, so it depends on the member
  // order in EditorPluginInfo. An entry added inside a range escapes the zero check and has to be
  // listed in entries above. The fourth range stops before vcs_reserved, which keeps the reserved
  // bytes under the check.
  const Range filled[] = {
      {offsetof(EditorPluginInfo, api_version), offsetof(EditorPluginInfo, api_version) + sizeof info.api_version},
      {offsetof(EditorPluginInfo, id), offsetof(EditorPluginInfo, capabilities) + sizeof info.capabilities},
      {offsetof(EditorPluginInfo, initialize), offsetof(EditorPluginInfo, shutdown) + sizeof info.shutdown},
      {offsetof(EditorPluginInfo, vcs_line_hunks), offsetof(EditorPluginInfo, vcs_reserved)},
      {offsetof(EditorPluginInfo, vcs_free_diff), offsetof(EditorPluginInfo, vcs_free_peek) + sizeof info.vcs_free_peek},
  };
  unsigned char bytes[sizeof info];
  // Works on a copy: the filled ranges are blanked there, so any byte still set belongs to
  // something the record should not offer.
  std::memcpy(bytes, &info, sizeof info);
  for (const Range& range : filled) std::memset(bytes + range.begin, 0, range.end - range.begin);
  // Stops at the first stray byte, since one unexpected pointer would otherwise report several
  // failures.
  for (std::size_t at = 0; at < sizeof bytes; ++at) ASSERT_EQ(bytes[at], 0) << "byte " << at;
}

TEST(GitProviderRecord, ExportsOnlyTheRegisterFunction) {
  // -D reads the dynamic symbol table, and --defined-only leaves out the symbols the plug-in
  // imports from its libraries.
  const CommandResult symbols = run_command({"nm", "-D", "--defined-only", provider().path});
  ASSERT_EQ(symbols.exit_code, 0);
  std::istringstream lines(symbols.out);
  std::vector<std::string> names;
  // A defined symbol prints as address, type and name, so reading three words at a time walks the
  // output.
  for (std::string address, type, name; lines >> address >> type >> name;) names.push_back(name);
  EXPECT_EQ(names, std::vector<std::string>{EDITOR_PLUGIN_REGISTER_SYMBOL});
}

TEST(GitProviderRecord, FreeRoutinesTakeNullAndZeroFilledRecords) {
  vcs().vcs_free_changes(nullptr);
  vcs().vcs_free_diff(nullptr);
  vcs().vcs_free_hunks(nullptr);
  vcs().vcs_free_line_hunks(nullptr);
  vcs().vcs_free_peek(nullptr);
  // Null pointers and zero counts stand for a record that was never filled; freeing it must leave
  // old_text null.
  EditorVcsPeekHunk peek{};
  vcs().vcs_free_peek(&peek);
  EXPECT_EQ(peek.old_text, nullptr);
}

}  // namespace
}  // namespace git_provider_test
