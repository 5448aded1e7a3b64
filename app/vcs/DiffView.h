// The document tab of one file's side-by-side diff in one mode: HEAD against
// the index (the staged changes) or the index against the working tree (the
// unstaged ones). Read-only. A top bar with the file, its counts, the mode
// and a button for the whole file; a header naming the two sides; and the
// diff body with its hunk bands. The tab never calls the provider: clicks
// leave as signals for the main window, which hands the tab new models and
// blocks its actions while the file has unsaved edits.
//
//   auto* tab = new DiffView(window);
//   tab->set_model(model);
//   tab->setActionsBlocked(dirty, tr("Save the file to stage hunks"));
//   connect(tab, &DiffView::hunkApplyRequested, window, &MainWindow::apply_hunk);
//
// GUI thread only.
#pragma once

#include <QString>

#include "app/tabs/DocumentTab.h"
#include "app/vcs/DiffModel.h"
#include "editor/PluginAPI.h"

namespace kiv_app {

class DiffBody;
class DiffColumnsHeader;
class DiffTopBar;

class DiffView : public DocumentTab {
  Q_OBJECT

 public:
  explicit DiffView(QWidget* parent = nullptr);
  // The body goes first, then the header, then the top bar.
  ~DiffView() override;

  // The model of the provider's records (either may be null; both are only
  // read): counts and rows as given, `staged` for mode 1 only, the file and
  // folder names from `path`, spans turned from UTF-8 bytes into UTF-16
  // positions (a span starting outside its text is dropped).
  static DiffModel from_abi(const EditorSideBySideDiff* diff, const EditorVcsHunkList* hunks, const QString& path,
                            int mode);

  // Shows `model`: the bars repainted, the body laid out again.
  void set_model(const DiffModel& model);
  const DiffModel& model() const { return model_; }
  // While blocked, the file button and the hunk actions do nothing and the
  // bands show `message`.
  void setActionsBlocked(bool blocked, const QString& message);
  bool actions_blocked() const { return blocked_; }

  DiffTopBar* top_bar() const { return top_bar_; }
  DiffColumnsHeader* columns_header() const { return header_; }
  DiffBody* body() const { return body_; }

  // The base's recovery operations stand: a diff has nothing to recover.
  bool is_dirty() const override;
  bool is_read_only() const override;
  bool path_empty() const override;
  std::filesystem::path current_path() const override;
  bool save() override;
  bool save_as(const std::filesystem::path& target) override;
  void undo() override;
  void redo() override;
  void cut() override;
  // The new side's text: every row but the removed ones, each with a line
  // feed, on the clipboard.
  void copy() override;
  void paste() override;
  void select_all() override;

 signals:
  void stageRequested(const QString& absPath);
  void unstageRequested(const QString& absPath);
  // op: 0 stage, 1 unstage, 2 discard; hunkIndex into the model's hunks.
  void hunkApplyRequested(const QString& absPath, int op, int hunkIndex);

 private:
  // The top bar's button: the whole file staged or unstaged.
  void on_file_action();
  void on_hunk_action(int op, int hunk);
  // The bars repainted and the body laid out again (a model or theme
  // change).
  void refresh_parts();

  DiffModel model_;
  bool blocked_ = false;
  DiffTopBar* top_bar_ = nullptr;
  DiffColumnsHeader* header_ = nullptr;
  DiffBody* body_ = nullptr;
};

}  // namespace kiv_app
