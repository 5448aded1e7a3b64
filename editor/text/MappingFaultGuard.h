// Keeps a read-only file mapping from killing the process when the file
// shrinks under it (log rotation truncates exactly the big files that are
// mapped). One process-wide SIGBUS handler serves every registered region: a
// fault inside one maps a zero page over the faulting page and marks the
// region damaged, so reads see zero bytes. A fault anywhere else goes to the
// handler that was installed before ours, or takes the default action.
//
// PieceTable registers its mapping for as long as the mapping exists and
// answers `mapping_damaged()` from it; the editor tab uses that to say the
// file changed on disk.
#pragma once

#include <cstddef>
#include <cstdint>

namespace editor {

// A registration of one mapped region. Move-only; unregisters on destruction,
// which must happen before the region is unmapped. Registration and release
// may happen on any thread; the fault handler itself takes no lock.
class MappingFaultGuard {
 public:
  // Most regions guarded at once; regions beyond it stay unguarded.
  static constexpr std::size_t kMaxRegions = 1024;

  MappingFaultGuard() = default;
  // Installs the process-wide handler on first use and registers
  // [data, data + length). `active()` is false when every slot is taken or
  // the handler could not be installed.
  MappingFaultGuard(const void* data, std::uint64_t length);
  ~MappingFaultGuard();
  MappingFaultGuard(MappingFaultGuard&& other) noexcept;
  MappingFaultGuard& operator=(MappingFaultGuard&& other) noexcept;
  MappingFaultGuard(const MappingFaultGuard&) = delete;
  MappingFaultGuard& operator=(const MappingFaultGuard&) = delete;

  bool active() const { return slot_ >= 0; }

  // True once a fault inside the region was answered with a zero page.
  bool damaged() const;

  // Unregisters now; `damaged()` keeps its last answer.
  void release();

 private:
  int slot_ = -1;
  bool damaged_at_release_ = false;
};

}  // namespace editor
