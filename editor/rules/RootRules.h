// The complete, immutable statement of which files of one folder root belong
// to the editor's view of it. The directory walk, the watcher's filter, the
// file-table overlay and find in files all decide through one RootRules, and
// its fingerprint stamps the root's stored file table and content index.
//
//   editor::RulesConfig config;
//   config.excludes = {"build/", "*.o"};
//   config.use_gitignore = true;
//   auto rules = std::make_shared<const editor::RootRules>(std::move(config));
//   editor::ChainCache cache;
//   auto chain = editor::chain_for_dir(*rules, root, "src/lib", cache);
//   chain->is_ignored("src/lib/x.o", false);
//
// A root's rules combine its exclude list (the root level of every chain),
// override lists applied after the ignore files, optionally the tree's own
// ".gitignore" files and ".git/info/exclude", and optionally a whitelist of
// file-name patterns. Shared between threads without locks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "editor/rules/IgnoreChain.h"
#include "editor/rules/IgnoreList.h"

namespace editor {

// The plain input of RootRules, filled by the search-rules code.
struct RulesConfig {
  std::vector<std::string> excludes;                // gitignore lines of the root's exclude list
  std::vector<std::vector<std::string>> overrides;  // one vector of lines per override list
  bool whitelist = false;  // only whitelisted files are wanted, even with no patterns
  std::vector<std::string> whitelist_patterns;  // file-name glob patterns
  bool no_extension = false;   // names without an extension are admitted
  bool use_gitignore = false;  // read ".git/info/exclude" and ".gitignore" files
  // Fold ASCII letters in every match of the lists above; the tree's ignore
  // files fold only where their volume folds names too (see extend_chain).
  bool ignore_case = true;
};

// The factory exclude list, also the global exclude file's first content.
inline constexpr std::array<std::string_view, 10> kDefaultExcludes = {
    ".git/",  ".idea/",       ".vs/",          ".claude/",          ".codex/",
    "build/", "build_log/",   "node_modules/", "cmake-build-debug/", "cmake-build-release/",
};

// The first line of the fingerprint text; a new version changes every stamp.
inline constexpr std::string_view kRulesFingerprintHeader = "kiv-rules 1\n";

// Ignore files are read up to this many bytes; a longer file is cut there.
inline constexpr std::size_t kIgnoreFileReadCap = 1u << 20;

class RootRules {
 public:
  IgnoreList excludes;  // the config's excludes, with ignore_case
  // Always present; empty when the config had no list or no list holds a
  // pattern, otherwise every list (empty ones included), in order.
  std::shared_ptr<const IgnoreOverrides> overrides;
  // The root level: a copy of `excludes` with `overrides`.
  std::shared_ptr<const IgnoreChain> chain;
  std::vector<std::string> whitelist_patterns;  // trimmed, lower-cased, sorted, unique
  bool whitelist = false;  // the config's flag, or any non-blank whitelist entry
  bool no_extension = false;
  bool use_gitignore = false;
  bool ignore_case = true;
  std::uint64_t fingerprint = 0;  // compute_fingerprint() of the above

  RootRules();  // the rules of a default RulesConfig (no excludes)
  explicit RootRules(RulesConfig config);

  // FNV-1a 64 (published basis) of the admission rules: the header line, the
  // flags, each exclude's text, each whitelist entry and each override
  // pattern's text. Blank lines and comments never change it.
  std::uint64_t compute_fingerprint() const;

  // Whether a file (never a folder) of this name is wanted. `name` has no
  // folder part. Whitelist patterns always match with case folding.
  bool admits_file(std::string_view name) const;
};

// True when the name is empty or holds no "." after its first byte.
bool has_no_extension(std::string_view name);

// The process-wide default rules: kDefaultExcludes, ignore_case, nothing else
// (so no ignore file is read). Built once, thread-safe.
const RootRules& default_root_rules();

// The patterns of an ignore file: empty when the file is missing, empty,
// unreadable or holds a NUL byte within the first kIgnoreFileReadCap bytes,
// which are all that is read.
IgnoreList read_ignore_file(const std::filesystem::path& file, bool ignore_case);

// The chain of the folder `rel_path` ("/"-separated, empty for the root) given
// the chain of its parent: adds the root's ".git/info/exclude" (root only) and
// the folder's ".gitignore" when the rules read ignore files and they hold
// patterns. Returns `parent` itself when nothing is added. As with git, an
// ignore file folds case only when `rules.ignore_case` is set and its folder
// folds names (a case-insensitive volume); on a case-sensitive one it never
// does. Costs one more lstat pair per ignore file that holds patterns.
std::shared_ptr<const IgnoreChain> extend_chain(std::shared_ptr<const IgnoreChain> parent,
                                                const RootRules& rules,
                                                const std::filesystem::path& root,
                                                std::string_view rel_path);

// Chains by folder relative path, for one pass over a tree by one thread.
using ChainCache = std::unordered_map<std::string, std::shared_ptr<const IgnoreChain>>;

// The chain of `rel_path`, built through its ancestors and cached.
std::shared_ptr<const IgnoreChain> chain_for_dir(const RootRules& rules,
                                                 const std::filesystem::path& root,
                                                 std::string_view rel_path, ChainCache& cache);

}  // namespace editor
