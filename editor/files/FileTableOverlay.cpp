/*
 * Numbers an overlay's files across its folders and keeps one atomic verdict byte for each, so
 * threads sharing a const overlay can still fill in verdicts.
 */
#include "editor/files/FileTableOverlay.h"

#include <algorithm>
#include <utility>

namespace editor {

FileTableOverlay::FileTableOverlay(std::vector<std::uint32_t> removed, std::vector<OverlayDir> dirs,
                                   std::vector<std::uint8_t> verdicts)
    : removed_(std::move(removed)), dirs_(std::move(dirs)) {
  dir_first_file_.reserve(dirs_.size() + 1);
  dir_first_file_.push_back(0);
  // Folders of 2, 0 and 3 files give 0, 2, 2, 5: an empty folder is an empty range, and the last
  // entry is the file count.
  for (const OverlayDir& dir : dirs_) dir_first_file_.push_back(dir_first_file_.back() + dir.files.size());
  const std::size_t files = static_cast<std::size_t>(dir_first_file_.back());
  verdicts_ = std::make_unique<std::atomic<std::uint8_t>[]>(files);
  const std::size_t known = std::min(files, verdicts.size());
  for (std::size_t j = 0; j < known; ++j) verdicts_[j].store(verdicts[j], std::memory_order_relaxed);
}

FileVerdict FileTableOverlay::verdict(std::size_t flat) const {
  return static_cast<FileVerdict>(verdicts_[flat].load(std::memory_order_relaxed));
}

void FileTableOverlay::set_verdict(std::size_t flat, FileVerdict verdict) const {
  // The exchange hands back the replaced byte, so when two threads fill in the same Unknown
  // verdict, just one of them counts it.
  const auto old = verdicts_[flat].exchange(static_cast<std::uint8_t>(verdict), std::memory_order_relaxed);
  if (verdict != FileVerdict::Unknown && old == static_cast<std::uint8_t>(FileVerdict::Unknown)) {
    learned_.fetch_add(1, std::memory_order_relaxed);
  }
}

std::uint64_t FileTableOverlay::verdicts_learned() const {
  return learned_.load(std::memory_order_relaxed);
}

}  // namespace editor
