// A document tab that gives only what the interface leaves open: never
// dirty, no path, saving writes nothing, the editing commands do nothing.
// Tests derive from it for a tab that is not a text tab.
#pragma once

#include <filesystem>

#include "app/tabs/DocumentTab.h"

namespace kiv_app_test {

class PlainTab : public kiv_app::DocumentTab {
 public:
  bool is_dirty() const override { return false; }
  bool path_empty() const override { return true; }
  std::filesystem::path current_path() const override { return {}; }
  bool save() override { return false; }
  bool save_as(const std::filesystem::path&) override { return false; }
  void undo() override {}
  void redo() override {}
  void cut() override {}
  void copy() override {}
  void paste() override {}
  void select_all() override {}
};

}  // namespace kiv_app_test
