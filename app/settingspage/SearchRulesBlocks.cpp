// Construction of both blocks, the file heads with their actions, the
// conflict bars and the error lines.
#include "app/settingspage/SearchRulesBlocks.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/settingspage/GroupHead.h"
#include "app/shell/Modal.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app {

namespace {

QString file_name_of(RuleFile file) { return QFileInfo(SearchRuleFiles::instance()->path(file)).fileName(); }

// An alpha of 40 out of 255 is about 16 percent. HexArgb is needed because the default form of
// name() leaves the alpha out.
QString faint_warn() {
  QColor color = ThemeManager::instance().tokens().warn;
  color.setAlpha(40);
  return color.name(QColor::HexArgb);
}

QString danger_sheet() {
  return QStringLiteral("color:%1;").arg(ThemeManager::instance().tokens().danger.name());
}

}  // namespace

// Widget names such as "searchExcludesOpen" or "fileSetsMenu" are made from this. The conflict
// bar's style sheet also selects by such a name, so the result must stay usable as a style sheet
// id.
QString SearchRulesBlocks::prefix(RuleFile file) {
  return file == RuleFile::Excludes ? QStringLiteral("searchExcludes") : QStringLiteral("fileSets");
}

SearchRulesBlocks::SearchRulesBlocks(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("searchRulesBlocks"));
  // As large as the labels of the rows above the blocks.
  QFont text_font = font();
  text_font.setPixelSize(13);
  // Set before the blocks are built, because conflict_bar copies font() onto its message and
  // buttons at that moment.
  setFont(text_font);
  blocks_layout = new QVBoxLayout(this);
  blocks_layout->setContentsMargins(0, 0, 0, 0);
  blocks_layout->setSpacing(6);
  build_excludes_block();
  build_sets_block();

  // Connected only after both blocks are built: the handlers use the error lines and the set
  // commands, whose pointers are null until then.
  SearchRuleFiles* files = SearchRuleFiles::instance();
  connect(files, &SearchRuleFiles::changed, this, &SearchRulesBlocks::on_file_changed);
  // Both error lines are refreshed whichever file failed. The set commands follow, as put_set
  // writes nothing while the sets file has a read error.
  connect(files, &SearchRuleFiles::readFailed, this, [this] {
    show_error(RuleFile::Excludes);
    show_error(RuleFile::Sets);
    update_set_actions();
  });
}

void SearchRulesBlocks::build_excludes_block() {
  blocks_layout->addWidget(make_group_head(tr("Rules for all folders")));
  // Load fills the box again from the rule files. Keep Mine saves the box and clears its modified
  // mark only when the save succeeded, so after a failed write the edit still counts as pending.
  blocks_layout->addWidget(conflict_bar(
      RuleFile::Excludes, [this] { fill_excludes(); },
      [this] {
        if (save_excludes()) excludes_edit->document()->setModified(false);
      }));

  use_gitignore_box = new QCheckBox(tr("Respect .gitignore"), this);
  use_gitignore_box->setObjectName(QStringLiteral("searchUseGitignore"));
  use_gitignore_box->setToolTip(tr("Nested .gitignore files and .git/info/exclude too"));
  // Checked before toggled is connected, so showing the stored value does not write it back. The
  // store may return text, and toBool reads "false" as false.
  use_gitignore_box->setChecked(SettingsStore::instance().value(QString(settings::kSearchUseGitignore)).toBool());
  connect(use_gitignore_box, &QCheckBox::toggled, this,
          [](bool on) { SettingsStore::instance().setValue(QString(settings::kSearchUseGitignore), on); });
  blocks_layout->addWidget(use_gitignore_box);

  QHBoxLayout* head = file_head(RuleFile::Excludes, tr("Exclude"));
  // The translated word is escaped because the label is rich text, where a "<" or "&" in it would
  // be taken as markup.
  auto* syntax = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                .arg(QLatin1StringView(kGitignoreDocsUrl), tr("Syntax").toHtmlEscaped()),
                            this);
  syntax->setObjectName(QStringLiteral("searchExcludesSyntax"));
  syntax->setTextFormat(Qt::RichText);
  connect(syntax, &QLabel::linkActivated, this, [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
  head->insertWidget(2, syntax);  // after the title and the file name
  blocks_layout->addLayout(head);

  excludes_edit = new QPlainTextEdit(this);
  excludes_edit->setObjectName(QStringLiteral("searchExcludes"));
  excludes_edit->setPlaceholderText(tr("One .gitignore pattern per line"));
  excludes_edit->setFixedHeight(96);
  // QPlainTextEdit has no signal for losing the focus, so the blocks watch the box's events
  // instead.
  excludes_edit->installEventFilter(this);
  blocks_layout->addWidget(excludes_edit);
  fill_excludes();
  blocks_layout->addWidget(error_line(RuleFile::Excludes));
}

void SearchRulesBlocks::build_sets_block() {
  blocks_layout->addWidget(make_group_head(tr("File sets")));
  // The Load action reads shown_set when it is clicked, not when the bar is made, so it selects
  // the set that is on view at that time.
  blocks_layout->addWidget(conflict_bar(
      RuleFile::Sets, [this] { fill_sets(shown_set); },
      [this] {
        if (save_set_patterns()) patterns_edit->document()->setModified(false);
      }));
  blocks_layout->addLayout(file_head(RuleFile::Sets, tr("For the search filter and project rules")));
  blocks_layout->addWidget(error_line(RuleFile::Sets));

  auto* row = new QHBoxLayout;
  set_list = new QListWidget(this);
  set_list->setObjectName(QStringLiteral("fileSetList"));
  set_list->setFixedWidth(220);
  // With this policy the context menu consists of the list's own actions, in the order in which
  // they are added below.
  set_list->setContextMenuPolicy(Qt::ActionsContextMenu);
  // The list is as tall as its rows; a long name is elided, not scrolled.
  set_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  set_list->setTextElideMode(Qt::ElideRight);
  // Top alignment keeps the list at its own height; without it the row would stretch the list to
  // the height of the column beside it.
  row->addWidget(set_list, 0, Qt::AlignTop);

  auto* column = new QVBoxLayout;
  patterns_edit = new QPlainTextEdit(this);
  patterns_edit->setObjectName(QStringLiteral("fileSetPatterns"));
  patterns_edit->setPlaceholderText(tr("Patterns, one per line"));
  patterns_edit->installEventFilter(this);
  column->addWidget(patterns_edit, 1);

  auto* buttons = new QHBoxLayout;
  // Makes a button and appends it to the row, so the order of the calls is the order on screen.
  // The text is translated, while the object name stays the same in every language.
  const auto button = [this, buttons](const QString& text, const char* name) {
    auto* made = new QPushButton(text, this);
    made->setObjectName(QLatin1StringView(name));
    buttons->addWidget(made);
    return made;
  };
  create_button = button(tr("Create"), "fileSetCreate");
  copy_button = button(tr("Copy"), "fileSetCopy");
  rename_button = button(tr("Rename"), "fileSetRename");
  delete_button = button(tr("Delete"), "fileSetDelete");
  buttons->addStretch(1);
  column->addLayout(buttons);

  name_error = new QLabel(this);
  name_error->setObjectName(QStringLiteral("fileSetNameError"));
  name_error->setStyleSheet(danger_sheet());
  // Hidden explicitly, since a child that was never hidden would appear together with its parent.
  name_error->hide();
  column->addWidget(name_error);
  row->addLayout(column, 1);
  blocks_layout->addLayout(row);

  // The actions belong to the list and go with it. Copy, Rename and Delete take their texts from
  // the buttons, so both ways to a command read the same.
  restore_action = new QAction(tr("Restore Built-in"), set_list);
  restore_action->setObjectName(QStringLiteral("fileSetRestore"));
  auto* separator = new QAction(set_list);
  separator->setSeparator(true);
  copy_action = new QAction(copy_button->text(), set_list);
  rename_action = new QAction(rename_button->text(), set_list);
  delete_action = new QAction(delete_button->text(), set_list);
  set_list->addActions({restore_action, separator, copy_action, rename_action, delete_action});

  connect(set_list, &QListWidget::currentRowChanged, this, &SearchRulesBlocks::show_set);
  connect(create_button, &QPushButton::clicked, this, &SearchRulesBlocks::create_set);
  connect(copy_button, &QPushButton::clicked, this, &SearchRulesBlocks::copy_set);
  connect(copy_action, &QAction::triggered, this, &SearchRulesBlocks::copy_set);
  connect(rename_button, &QPushButton::clicked, this, &SearchRulesBlocks::rename_set);
  connect(rename_action, &QAction::triggered, this, &SearchRulesBlocks::rename_set);
  connect(delete_button, &QPushButton::clicked, this, &SearchRulesBlocks::remove_shown_set);
  connect(delete_action, &QAction::triggered, this, &SearchRulesBlocks::remove_shown_set);
  // Restoring a built-in set and deleting a set run the same slot, so a change to remove_shown_set
  // affects both commands.
  connect(restore_action, &QAction::triggered, this, &SearchRulesBlocks::remove_shown_set);
  // Comes last because selecting a row now reaches show_set through the connection above, and the
  // widgets of this block must exist by then.
  fill_sets(QString());
}

// The returned layout has no parent until the caller adds it to another one. Its order matters
// outside this method: the title is at 0, the file name at 1 and the stretch at 2, and
// build_excludes_block inserts its link at 2, which pushes the stretch and the buttons to the
// right.
QHBoxLayout* SearchRulesBlocks::file_head(RuleFile file, const QString& title) {
  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel(title, this));
  head->addWidget(file_name_label(file, this));
  head->addStretch(1);

  auto* open = new QPushButton(tr("Open as File"), this);
  open->setObjectName(prefix(file) + QStringLiteral("Open"));
  open->setFlat(true);
  open->setCursor(Qt::PointingHandCursor);
  // Pending edits are saved first, so that the file opens with what the boxes show. An empty path
  // from ensure_file counts as a failed write: it is reported in the error line and no request is
  // emitted.
  connect(open, &QPushButton::clicked, this, [this, file] {
    apply_pending();
    const QString path = SearchRuleFiles::instance()->ensure_file(file);
    if (written(file, !path.isEmpty())) emit openFileRequested(path);
  });
  head->addWidget(open);

  auto* more = new QToolButton(this);
  more->setObjectName(prefix(file) + QStringLiteral("Menu"));
  more->setText(QStringLiteral("⋯"));
  more->setPopupMode(QToolButton::InstantPopup);
  // The tool button does not take ownership in setMenu, so the menu gets the button as its parent.
  auto* menu = new QMenu(more);
  // Saves the boxes first, so that an edit still being typed becomes part of the default.
  connect(menu->addAction(tr("Save as Default")), &QAction::triggered, this, [this, file] {
    apply_pending();
    SearchRuleFiles::instance()->save_default(file);
  });
  QAction* restore = menu->addAction(tr("Restore Default"));
  // The action is captured for its text, which becomes the title of the question.
  connect(restore, &QAction::triggered, this, [this, file, restore] {
    confirm_replace(file, restore->text(), &SearchRuleFiles::restore_default);
  });
  QAction* factory = menu->addAction(tr("Reset to Factory"));
  connect(factory, &QAction::triggered, this, [this, file, factory] {
    confirm_replace(file, factory->text(), &SearchRuleFiles::reset_factory);
  });
  // Checked at every opening, because "Save as Default" may have created a default since the last
  // one.
  connect(menu, &QMenu::aboutToShow, restore,
          [file, restore] { restore->setEnabled(SearchRuleFiles::instance()->has_default(file)); });
  more->setMenu(menu);
  head->addWidget(more);
  return head;
}

// The parent is passed in because the label in a conflict bar must be a child of that bar, to be
// shown and hidden with it.
QLabel* SearchRulesBlocks::file_name_label(RuleFile file, QWidget* parent) const {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  auto* label = new QLabel(file_name_of(file), parent);
  label->setStyleSheet(
      QStringLiteral("color:%1; font-family:%2; font-size:12px;").arg(tokens.textFaint.name(), tokens.mono));
  return label;
}

// Only Yes gives true; closing the box counts as No.
bool SearchRulesBlocks::confirm_replacing(QWidget* parent, const QString& title) {
  QMessageBox box(QMessageBox::Question, title, tr("The current rules will be replaced."),
                  QMessageBox::Yes | QMessageBox::No, parent);
  return modal::exec(box) == QMessageBox::Yes;
}

// Goes on only after a Yes and a successful operation. When the operation fails the boxes are not
// refilled, and the error line tells why. Pending edits are not saved beforehand, as the rules
// they belong to are about to be replaced. The member pointer lets restoring and resetting share
// these steps.
void SearchRulesBlocks::confirm_replace(RuleFile file, const QString& title, FileOperation operation) {
  if (!confirm_replacing(this, title)) return;
  if (!written(file, (SearchRuleFiles::instance()->*operation)(file))) return;
  if (file == RuleFile::Sets)
    fill_sets(shown_set);
  else
    fill_excludes();
}

QWidget* SearchRulesBlocks::conflict_bar(RuleFile file, std::function<void()> load, std::function<void()> keep) {
  auto* bar = new QWidget(this);
  bar->setObjectName(prefix(file) + QStringLiteral("Conflict"));
  bar->setAttribute(Qt::WA_StyledBackground);
  // Selecting by object name keeps the background and the rounded corners on the bar itself; a
  // sheet without a selector would pass them on to the labels and buttons inside.
  bar->setStyleSheet(QStringLiteral("#%1 { background:%2; border-radius:4px; }").arg(bar->objectName(), faint_warn()));
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(10, 4, 6, 4);
  // Under a style sheet of their own parent the children take the
  // application's font, not the blocks'.
  auto* message = new QLabel(tr("The file changed on disk"), bar);
  message->setFont(font());
  layout->addWidget(message);
  layout->addWidget(file_name_label(file, bar));
  layout->addStretch(1);
  const auto button = [this, bar, layout](const QString& text, const QString& name, std::function<void()> action) {
    auto* made = new QPushButton(text, bar);
    made->setFont(font());
    made->setObjectName(name);
    // A button that takes no focus leaves it in the text box, so clicking Load is not a focus loss
    // that would count as leaving the box.
    made->setFocusPolicy(Qt::NoFocus);
    connect(made, &QPushButton::clicked, bar, [bar, action = std::move(action)] {
      // Hidden before the action runs, so that a bar shown again by the action stays visible.
      bar->hide();
      action();
    });
    layout->addWidget(made);
  };
  button(tr("Load"), prefix(file) + QStringLiteral("Load"), std::move(load));
  button(tr("Keep Mine"), prefix(file) + QStringLiteral("KeepMine"), std::move(keep));
  bar->hide();
  // The two-element array is indexed by the enum's number, so the values of RuleFile must stay 0
  // and 1.
  conflict_bars[index(file)] = bar;
  return bar;
}

// The label is entered in error_lines before show_error is called, which looks it up there. An
// error recorded before the blocks existed is thus shown from the start.
QLabel* SearchRulesBlocks::error_line(RuleFile file) {
  auto* label = new QLabel(this);
  label->setObjectName(prefix(file) + QStringLiteral("Error"));
  label->setWordWrap(true);
  label->setStyleSheet(danger_sheet());
  error_lines[index(file)] = label;
  show_error(file);
  return label;
}

void SearchRulesBlocks::show_error(RuleFile file) {
  QLabel* label = error_lines[index(file)];
  const std::optional<RuleFileError> fault = SearchRuleFiles::instance()->error(file);
  if (!fault) {
    label->hide();
    return;
  }
  label->setText(fault->line >= 1 ? tr("%1:%2 — %3").arg(fault->file, QString::number(fault->line), fault->message)
                                  : QStringLiteral("%1 — %2").arg(fault->file, fault->message));
  label->show();
}

// The general message is used only when a failed write left no recorded error; otherwise the
// recorded one, which says more, is shown. After a success with no error recorded, show_error
// hides the line and with it the message of an earlier failure. Returning `success` lets callers
// test the outcome in the same expression.
bool SearchRulesBlocks::written(RuleFile file, bool success) {
  if (!success && !SearchRuleFiles::instance()->error(file)) {
    QLabel* label = error_lines[index(file)];
    label->setText(tr("%1 could not be written.").arg(file_name_of(file)));
    label->show();
  } else {
    show_error(file);
  }
  return success;
}

}  // namespace kiv_app
