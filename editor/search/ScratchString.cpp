#include "editor/search/ScratchString.h"

namespace editor::detail {

void release_large(std::string& s) {
  if (s.capacity() > kScratchKeepBytes) std::string().swap(s);
}

ScratchString::ScratchString(ScratchSlot& slot) : slot_(slot.in_use ? nullptr : &slot) {
  if (slot_ != nullptr) {
    slot_->in_use = true;
    text_ = &slot_->text;
  } else {
    text_ = &own_;
  }
}

ScratchString::~ScratchString() {
  release_large(*text_);
  if (slot_ != nullptr) slot_->in_use = false;
}

}  // namespace editor::detail
