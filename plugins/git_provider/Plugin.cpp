// The git provider's record: the version-control block of the plug-in
// interface, answered through libgit2.
#include <git2.h>

#include <new>

#include "Provider.h"
#include "VcsCodes.h"
#include "editor/PluginAPI.h"

namespace git_provider {
namespace {

// Lets no exception cross into the host: an entry point that throws reports
// a status instead.
template <auto Entry>
struct Guarded;

template <typename... Args, int (*Entry)(Args...)>
struct Guarded<Entry> {
  static int call(Args... args) noexcept {
    try {
      return Entry(args...);
    } catch (const std::bad_alloc&) {
      return EDITOR_ERR_NO_MEMORY;
    } catch (...) {
      return EDITOR_ERR_FAILED;
    }
  }
};

int initialize(const EditorHostApi*) { return git_libgit2_init() < 0 ? EDITOR_ERR_FAILED : EDITOR_OK; }

void shutdown() { git_libgit2_shutdown(); }

// Every entry the provider does not offer stays zero.
constexpr EditorPluginInfo make_info() {
  EditorPluginInfo info{};
  info.api_version = EDITOR_PLUGIN_API_VERSION;
  info.id = kProviderId;
  info.name = kProviderName;
  info.version = "1.0";
  info.description = "Source control for git repositories";
  info.capabilities = EDITOR_CAP_VCS;
  info.initialize = &initialize;
  info.shutdown = &shutdown;
  info.vcs_line_hunks = &Guarded<&line_hunks>::call;
  info.vcs_free_line_hunks = &free_line_hunks;
  info.vcs_file_status = &Guarded<&file_status>::call;
  info.vcs_current_branch = &Guarded<&current_branch>::call;
  info.vcs_free_diff = &free_diff;
  info.vcs_list_changes = &Guarded<&list_changes>::call;
  info.vcs_free_changes = &free_changes;
  info.vcs_stage = &Guarded<&stage>::call;
  info.vcs_unstage = &Guarded<&unstage>::call;
  info.vcs_commit = &Guarded<&commit>::call;
  info.vcs_discard = &Guarded<&discard>::call;
  info.vcs_ignore = &Guarded<&ignore>::call;
  info.vcs_side_by_side = &Guarded<&side_by_side>::call;
  info.vcs_free_hunks = &free_hunks;
  info.vcs_apply_hunk = &Guarded<&apply_hunk>::call;
  info.vcs_peek_hunk = &Guarded<&peek_hunk>::call;
  info.vcs_free_peek = &free_peek;
  return info;
}

constexpr EditorPluginInfo kInfo = make_info();

}  // namespace
}  // namespace git_provider

EDITOR_PLUGIN_EXPORT const EditorPluginInfo* editor_plugin_register(void) { return &git_provider::kInfo; }
