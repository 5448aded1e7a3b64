// The two blocks of the Search settings page that edit the global search-rule
// files: "Rules for all folders" (the .gitignore switch and the exclude
// patterns of "search-excludes.gitignore") and "File sets" (the shipped sets,
// whose patterns may be overridden, and the user's own sets of
// "file-sets.json"). SearchRuleFiles owns both files; the blocks show its
// cached content, write through it and follow its signals.
//
//   auto* blocks = new SearchRulesBlocks(column);
//   connect(blocks, &SearchRulesBlocks::openFileRequested, view, &SettingsView::openFileRequested);
//   blocks->apply_pending();    // before the page goes: edits are saved
//   blocks->discard_pending();  // before a reset: edits are dropped
//
// A text box is saved when it loses the focus, when the blocks are hidden
// and on apply_pending. A file that changes on disk while its box holds a
// different, unsaved edit shows a conflict bar ("Load" or "Keep Mine");
// saving on focus loss waits for the user's answer, and hiding the blocks
// takes the file's version.
//
// One header, one source per concern: construction, the file heads, the
// conflict bars and the error lines (SearchRulesBlocks.cpp), the boxes'
// text and saving (SearchRulesSaving.cpp), the set list and its commands
// (SearchRulesSets.cpp). GUI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "app/search/SearchRuleFiles.h"

class QAction;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace kiv_app {

class SearchRulesBlocks : public QWidget {
  Q_OBJECT

 public:
  // The published description of the gitignore pattern format, behind the
  // "Syntax" link.
  static constexpr char kGitignoreDocsUrl[] = "https://git-scm.com/docs/gitignore";

  explicit SearchRulesBlocks(QWidget* parent = nullptr);

  // Saves the pending edits of both boxes now, as a focus loss would.
  void apply_pending();
  // Marks both boxes unmodified, so that nothing later writes their edits;
  // they keep their text until they are filled again.
  void discard_pending();

  // Asks, titled `title`, whether the current rules may be replaced; true
  // on Yes.
  static bool confirm_replacing(QWidget* parent, const QString& title);

  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // The user chose "Open as File" for the rule file at `path`.
  void openFileRequested(const QString& path);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  friend class SearchRulesBlocksTest;

  using FileOperation = bool (SearchRuleFiles::*)(RuleFile);

  static std::size_t index(RuleFile file) { return std::size_t(file); }
  // "searchExcludes" or "fileSets": the first part of each per-file
  // widget's object name.
  static QString prefix(RuleFile file);

  // --- Construction, file heads, conflict bars, errors (SearchRulesBlocks.cpp)
  void build_excludes_block();
  void build_sets_block();
  // The title, the file name, "Open as File" and the "⋯" menu of `file`.
  QHBoxLayout* file_head(RuleFile file, const QString& title);
  QLabel* file_name_label(RuleFile file, QWidget* parent) const;
  // Asks before `operation` replaces the file's rules; refills on success.
  void confirm_replace(RuleFile file, const QString& title, FileOperation operation);
  QWidget* conflict_bar(RuleFile file, std::function<void()> load, std::function<void()> keep);
  QLabel* error_line(RuleFile file);
  // The file's recorded read error in its error line, or the line hidden.
  void show_error(RuleFile file);
  // A write's outcome in the error line; returns `success`.
  bool written(RuleFile file, bool success);

  // --- The boxes' text and saving (SearchRulesSaving.cpp)
  QStringList excludes_of() const;
  QStringList lines_of() const;
  static QStringList patterns_of(const QString& id);
  bool save_excludes();
  bool save_set_patterns();
  // What leaving a box does: its conflict bar goes and its edit is saved.
  void on_focus_out(QPlainTextEdit* edit);
  void on_file_changed(RuleFile file);

  // --- The set list and its commands (SearchRulesSets.cpp)
  void fill_excludes();
  // Refills the list and selects the set with exactly the id `select`.
  void fill_sets(const QString& select);
  void show_set(int row);
  void update_set_actions();
  bool is_taken(const QString& name, const QString& exception) const;
  QString free_name(const QString& base) const;
  void reject_name();
  static bool is_overridden(const QString& id);
  // Writes the stored sets without `old_name` and `set`'s name, with `set`
  // appended; false, writing nothing, while the sets file has a read error.
  bool put_set(const QString& old_name, const std::optional<file_sets::UserSet>& set);
  void add_set(const QString& name, const QStringList& patterns);
  void create_set();
  void copy_set();
  void rename_set();
  void remove_shown_set();

  QVBoxLayout* blocks_layout = nullptr;
  QPlainTextEdit* excludes_edit = nullptr;
  std::array<QWidget*, 2> conflict_bars{};  // by RuleFile
  std::array<QLabel*, 2> error_lines{};     // by RuleFile
  QCheckBox* use_gitignore_box = nullptr;
  QListWidget* set_list = nullptr;
  QPlainTextEdit* patterns_edit = nullptr;
  QLabel* name_error = nullptr;
  QPushButton* create_button = nullptr;
  QPushButton* copy_button = nullptr;
  QPushButton* rename_button = nullptr;
  QPushButton* delete_button = nullptr;
  QAction* restore_action = nullptr;
  QAction* copy_action = nullptr;
  QAction* rename_action = nullptr;
  QAction* delete_action = nullptr;
  QString shown_set;  // id of the set in patterns_edit; empty when none
};

}  // namespace kiv_app
