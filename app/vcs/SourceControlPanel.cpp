/*
 * Turns a flat list of changes into rows of two groups, and turns clicks, keys and menu choices
 * into signals. set_changes and set_empty_state swap the list and the empty label, and both set
 * the two counts before calling update_commit_enabled, which works out from the staged count and
 * the message text what is enabled. Row buttons arrive through the delegate's callbacks, the menu
 * through show_context_menu, and Ctrl+Enter through the event filter, which shares do_commit with
 * the button.
 */
#include "app/vcs/SourceControlPanel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/help/HelpTarget.h"
#include "app/shell/Modal.h"
#include "app/theme/ThemeManager.h"
#include "app/vcs/ChangeListModel.h"
#include "app/vcs/ChangeRowDelegate.h"

namespace kiv_app {

SourceControlPanel::SourceControlPanel(QWidget* parent) : QWidget(parent) {
  // A plain QWidget subclass paints a style sheet background only with this attribute; without it
  // the colour set in apply_theme would not show on the panel itself.
  setAttribute(Qt::WA_StyledBackground);
  help::set_context(this, help::kGitLink);
  model_ = new ChangeListModel(this);
  delegate_ = new ChangeRowDelegate(this);
  delegate_->on_open_diff = [this](const QString& path, bool staged) { emit openDiff(path, staged ? 1 : 0); };
  delegate_->on_stage = [this](const QString& path) { emit stageFile(path); };
  delegate_->on_unstage = [this](const QString& path) { emit unstageFile(path); };
  delegate_->on_stage_all = [this] { emit stageAll(); };
  delegate_->on_unstage_all = [this] { emit unstageAll(); };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  title_ = new QLabel(tr("SOURCE CONTROL"), this);
  title_->setContentsMargins(12, 8, 12, 6);
  layout->addWidget(title_);

  message_ = new QPlainTextEdit(this);
  message_->setFixedHeight(kMessageHeight);
  message_->installEventFilter(this);
  connect(message_, &QPlainTextEdit::textChanged, this, &SourceControlPanel::update_commit_enabled);
  layout->addWidget(message_);

  commit_ = new QPushButton(tr("\u2713  Commit"), this);
  commit_->setFixedHeight(kCommitHeight);
  commit_->setEnabled(false);
  connect(commit_, &QPushButton::clicked, this, &SourceControlPanel::do_commit);
  layout->addWidget(commit_);

  list_ = new QListView(this);
  list_->setModel(model_);
  list_->setItemDelegate(delegate_);
  list_->setMouseTracking(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QListView::customContextMenuRequested, this, &SourceControlPanel::show_context_menu);
  layout->addWidget(list_, 1);

  empty_ = new QLabel(this);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  empty_->hide();
  layout->addWidget(empty_, 1);

  set_branch(branch_);
  apply_theme();
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &SourceControlPanel::apply_theme);
}

// Example: file A with only an index status and file B with both give the rows header, A, B,
// header, B, and change_count() is 3, as B counts twice. Empty `items` leaves an empty list on
// show and no label, so that case belongs to set_empty_state.
void SourceControlPanel::set_changes(const QList<ChangeItem>& items) {
  empty_->hide();
  list_->show();
  QList<PanelRow> staged;
  QList<PanelRow> unstaged;
  for (const ChangeItem& item : items) {
    if (item.index_status != 0)
      staged.append({false, true, item.abs_path, item.file_name, item.folder, item.index_status, 0});
    if (item.worktree_status != 0)
      unstaged.append({false, false, item.abs_path, item.file_name, item.folder, item.worktree_status, 0});
  }
  staged_count_ = static_cast<int>(staged.size());
  unstaged_count_ = static_cast<int>(unstaged.size());
  QList<PanelRow> rows;
  // The two extra places are for the group headers.
  rows.reserve(staged.size() + unstaged.size() + 2);
  if (!staged.isEmpty()) {
    rows.append({true, true, {}, {}, {}, 0, staged_count_});
    rows.append(staged);
  }
  if (!unstaged.isEmpty()) {
    rows.append({true, false, {}, {}, {}, 0, unstaged_count_});
    rows.append(unstaged);
  }
  model_->set_rows(std::move(rows));
  update_commit_enabled();
}

void SourceControlPanel::set_empty_state(const QString& text) {
  model_->set_rows({});
  // Zeroed before update_commit_enabled so that it disables the message box and the button; text
  // typed so far stays in the box.
  staged_count_ = 0;
  unstaged_count_ = 0;
  list_->hide();
  empty_->setText(text);
  empty_->show();
  update_commit_enabled();
}

void SourceControlPanel::set_branch(const QString& branch) {
  branch_ = branch.isEmpty() ? QString::fromLatin1(kDefaultBranch) : branch;
  message_->setPlaceholderText(tr("Message (Ctrl+Enter to commit on %1)").arg(branch_));
  // The box repaints only its caret's strip when the placeholder changes
  // while it shows, which left the old branch on the screen.
  message_->viewport()->update();
}

void SourceControlPanel::clear_message() { message_->clear(); }

void SourceControlPanel::update_commit_enabled() {
  const bool staged = staged_count_ >= 1;
  message_->setEnabled(staged);
  commit_->setEnabled(staged && !message_->toPlainText().trimmed().isEmpty());
}

void SourceControlPanel::do_commit() {
  const QString message = message_->toPlainText().trimmed();
  // Tested again here because Ctrl+Enter reaches this method without passing the button's enabled
  // state.
  if (staged_count_ > 0 && !message.isEmpty()) emit commitRequested(message);
}

void SourceControlPanel::apply_theme() {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  // With no selector this sheet also applies to the child widgets, so the empty label, the message
  // box and the button get sheets of their own on top of it.
  setStyleSheet(QStringLiteral("background:%1;").arg(tokens.panel.name()));
  empty_->setStyleSheet(QStringLiteral("color:%1;").arg(tokens.textFaint.name()));
  message_->setStyleSheet(
      QStringLiteral("QPlainTextEdit{background:%1;color:%2;border:1px solid %3;border-radius:2px;}"
                     "QPlainTextEdit:disabled{color:%4;}")
          .arg(tokens.bg.name(), tokens.text.name(), tokens.border.name(), tokens.textFaint.name()));
  commit_->setStyleSheet(
      QStringLiteral("QPushButton{background:%1;color:#ffffff;border:none;border-radius:2px;}"
                     "QPushButton:disabled{background:%2;color:%3;}")
          .arg(tokens.accent.name(), tokens.chrome2.name(), tokens.textFaint.name()));
  update();
}

void SourceControlPanel::apply_content_font(const QFont& font) {
  list_->setFont(font);
  list_->doItemsLayout();
  list_->viewport()->update();
}

bool SourceControlPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == message_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Return is the main key and Enter the keypad's. testFlag ignores other modifiers, so
    // Ctrl+Shift+Return commits too.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        key->modifiers().testFlag(Qt::ControlModifier)) {
      do_commit();
      // Swallowed even when do_commit sends nothing, so the key press does not go on to the text
      // box.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void SourceControlPanel::show_context_menu(const QPoint& point) {
  const QModelIndex index = list_->indexAt(point);
  if (!index.isValid()) return;
  // A copy, so that the row stays the one clicked even if set_changes replaces the model's rows
  // while the menu is open.
  const PanelRow row = model_->rows().value(index.row());
  QMenu menu(this);
  // Only the actions that fit the row are created; the others stay null, which the comparisons
  // after the menu rely on.
  QAction* stage = nullptr;
  QAction* unstage = nullptr;
  QAction* discard_all = nullptr;
  QAction* ignore = nullptr;
  QAction* discard = nullptr;
  QAction* open = nullptr;
  if (row.header) {
    if (row.staged)
      unstage = menu.addAction(tr("Unstage All"));
    else
      stage = menu.addAction(tr("Stage All"));
    if (!row.staged) discard_all = menu.addAction(tr("Discard All Changes"));
  } else {
    if (row.staged)
      unstage = menu.addAction(tr("Unstage Changes"));
    else
      stage = menu.addAction(tr("Stage Changes"));
    if (!row.staged) {
      // An untracked file has no earlier version in the index to go back to; it is offered the
      // ignore entry in place of discard.
      if (row.status == kStatusUntracked)
        ignore = menu.addAction(tr("Add to .gitignore"));
      else
        discard = menu.addAction(tr("Discard Changes"));
    }
    open = menu.addAction(tr("Open Changes"));
  }
  QAction* chosen = modal::exec_menu(menu, list_->viewport()->mapToGlobal(point));
  // Must come before the comparisons: a dismissed menu gives null, which equals each action that
  // was not created. On a staged file row `stage` and `discard` are null, so without this return
  // closing the menu would emit stageFile and discardFile.
  if (chosen == nullptr) return;
  if (row.header) {
    if (chosen == unstage) emit unstageAll();
    if (chosen == stage) emit stageAll();
    if (chosen == discard_all) emit discardAll();
    return;
  }
  if (chosen == unstage) emit unstageFile(row.abs_path);
  if (chosen == stage) emit stageFile(row.abs_path);
  if (chosen == ignore) emit ignoreFile(row.abs_path);
  if (chosen == discard) emit discardFile(row.abs_path);
  if (chosen == open) emit openDiff(row.abs_path, row.staged ? 1 : 0);
}

}  // namespace kiv_app
