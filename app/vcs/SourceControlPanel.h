// The side-panel page of the Source Control activity ("git"): a commit
// message box whose placeholder names the branch, a commit button, and one
// list of the changed files in two groups, STAGED CHANGES and CHANGES, with
// per-row and per-group stage buttons and a context menu; or, instead of
// the list, a message ("No changes", "Not a git repository", ...).
//
//   connect(panel, &SourceControlPanel::stageFile, window, &MainWindow::stage_file);
//   panel->set_branch(branch);
//   items.isEmpty() ? panel->set_empty_state(tr("No changes")) : panel->set_changes(items);
//
// The panel never calls the provider: every action leaves as a signal, and
// the main window feeds it. GUI thread only.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "app/vcs/ChangeItem.h"

class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;

namespace kiv_app {

class ChangeListModel;
class ChangeRowDelegate;

class SourceControlPanel : public QWidget {
  Q_OBJECT

 public:
  // The branch named while none is known.
  static constexpr char kDefaultBranch[] = "main";
  // The message box's and the commit button's heights, px.
  static constexpr int kMessageHeight = 56;
  static constexpr int kCommitHeight = 30;

  explicit SourceControlPanel(QWidget* parent = nullptr);

  // The list display: the items with a non-zero index status under STAGED
  // CHANGES, those with a non-zero working-tree status under CHANGES (an
  // item may be in both), each group only when it has files.
  void set_changes(const QList<ChangeItem>& items);
  // The message display: no rows, both counts 0, `text` instead of the list.
  void set_empty_state(const QString& text);
  // Names `branch`, or kDefaultBranch for an empty one, in the placeholder.
  void set_branch(const QString& branch);
  void clear_message();
  // The message box is enabled while something is staged; the button also
  // needs a message that is not blank.
  void update_commit_enabled();
  // commitRequested with the trimmed message, when something is staged and
  // the message is not blank. The box keeps the message.
  void do_commit();
  // The panel's style sheets from the current theme.
  void apply_theme();
  // The list's font; its rows are laid out again.
  void apply_content_font(const QFont& font);

  int change_count() const { return staged_count_ + unstaged_count_; }
  int staged_count() const { return staged_count_; }
  int unstaged_count() const { return unstaged_count_; }
  const QString& branch() const { return branch_; }

  ChangeListModel* model() const { return model_; }
  QListView* list() const { return list_; }
  QPlainTextEdit* message_box() const { return message_; }
  QPushButton* commit_button() const { return commit_; }
  QLabel* empty_label() const { return empty_; }

 signals:
  // axis 1: HEAD against the index (a staged row); 0: the index against the
  // working tree.
  void openDiff(const QString& absPath, int axis);
  void stageFile(const QString& absPath);
  void unstageFile(const QString& absPath);
  void stageAll();
  void unstageAll();
  void commitRequested(const QString& message);
  void discardFile(const QString& absPath);
  void ignoreFile(const QString& absPath);
  void discardAll();

 protected:
  // Ctrl+Return and Ctrl+Enter in the message box commit (consumed).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The row's menu at `point` of the list's viewport.
  void show_context_menu(const QPoint& point);

  ChangeListModel* model_ = nullptr;
  ChangeRowDelegate* delegate_ = nullptr;
  QLabel* title_ = nullptr;
  QPlainTextEdit* message_ = nullptr;
  QPushButton* commit_ = nullptr;
  QListView* list_ = nullptr;
  QLabel* empty_ = nullptr;
  QString branch_ = QString::fromLatin1(kDefaultBranch);
  int staged_count_ = 0;
  int unstaged_count_ = 0;
};

}  // namespace kiv_app
