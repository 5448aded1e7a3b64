// The base of the tabs that show a file and never change it (the table and
// picture viewers): read-only, never dirty, nothing written by save or save
// as, no editing commands and no find bar. What the tab shows, and what its
// copy puts on the clipboard, is the derived class's.
//
//   class ImageViewerWidget : public ReadOnlyTab { ... void copy() override; };
#pragma once

#include <filesystem>

#include "app/tabs/DocumentTab.h"

namespace kiv_app {

class ReadOnlyTab : public DocumentTab {
  Q_OBJECT

 public:
  bool is_read_only() const override { return true; }
  bool is_dirty() const override { return false; }
  bool path_empty() const override { return path.empty(); }
  std::filesystem::path current_path() const override { return path; }
  bool save() override { return false; }
  bool save_as(const std::filesystem::path&) override { return false; }
  void undo() override {}
  void redo() override {}
  void cut() override {}
  void paste() override {}
  void select_all() override {}
  void show_find() override {}

 protected:
  explicit ReadOnlyTab(QWidget* parent = nullptr) : DocumentTab(parent) {}

  std::filesystem::path path;  // the shown file; empty until one is loaded
};

}  // namespace kiv_app
