// The menu bar: File, Edit, View and Help with their rows, keys and object
// names, built once; the appearance menu, rebuilt whenever the themes or
// the current theme change. The command palette offers exactly these
// actions, so their texts and enabled states are the palette's too.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

#include <initializer_list>

#include "app/editor/EditorWidget.h"
#include "app/folders/ProjectTreePanel.h"
#include "app/services/ContentIndexService.h"
#include "app/settings/RecentFiles.h"
#include "app/settings/EditorSettings.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/UiLanguage.h"
#include "app/shell/MainWindow.h"
#include "app/theme/ThemeManager.h"
#include "app/updates/UpdatePlatform.h"
#include "app/widgets/EncodingDisplayName.h"

namespace kiv_app {
namespace {

using editor::EolKind;
using editor::encoding::TextEncoding;

// The rows' own keys. They are reserved before any standard key is given
// out, so a platform binding never takes one of them from its row.
constexpr char kNewWindowKey[] = "Ctrl+Shift+N";
// This key and the next are not in kFixedKeys: they are handed to MenuKeyPlan::standard as extras,
// which adds them only if the platform's own bindings have not already claimed them.
constexpr char kFindNextExtraKey[] = "F3";
constexpr char kFindPrevExtraKey[] = "Shift+F3";
constexpr char kNextOccurrenceKey[] = "F8";
constexpr char kPrevOccurrenceKey[] = "Shift+F8";
constexpr char kNextChangeKey[] = "F7";
constexpr char kPrevChangeKey[] = "Shift+F7";
constexpr char kToggleFoldKey[] = "Ctrl+Shift+[";
constexpr char kMatchingBracketKey[] = "Ctrl+M";
constexpr char kFindInFilesKey[] = "Ctrl+Shift+F";
constexpr char kGoToLineKey[] = "Ctrl+G";
constexpr char kToggleSideBarKey[] = "Ctrl+B";
constexpr char kCommandPaletteKey[] = "Ctrl+Shift+P";
constexpr char kSettingsKey[] = "Ctrl+,";
constexpr char kSourceControlKey[] = "Ctrl+Shift+G";
constexpr char kPreviewKey[] = "Ctrl+Shift+M";
constexpr char kHelpKey[] = "F1";

// Each key given to MenuKeyPlan::fixed has to be listed here. One left out could also be handed to
// a standard command, and the two rows would then share it.
constexpr const char* kFixedKeys[] = {
    kNewWindowKey,        kNextOccurrenceKey,
    kPrevOccurrenceKey,   kNextChangeKey,
    kPrevChangeKey,       kToggleFoldKey,
    kMatchingBracketKey,  EditorWidget::kExpandSelectionShortcut,
    EditorWidget::kShrinkSelectionShortcut, EditorWidget::kSelectLineShortcut,
    kFindInFilesKey,      kGoToLineKey,
    kToggleSideBarKey,    kCommandPaletteKey,
    kSettingsKey,         kSourceControlKey,
    kPreviewKey,          kHelpKey,
};

// A row whose command comes with a later part of the program: shown, so
// the menu has its final shape, but not offered.
QAction* pending(QAction* action) {
  action->setEnabled(false);
  return action;
}

}  // namespace

// Gives the menus' actions their keys so that no key is bound twice, where
// Qt would call it ambiguous and fire neither: a standard key gets the
// platform's bindings that are still free, then its extra key when that is
// not bound yet, then its fallback when nothing was left.
class MenuKeyPlan {
 public:
  MenuKeyPlan() {
    for (const char* key : kFixedKeys) taken.insert(QKeySequence(QString::fromLatin1(key)));
  }

  // Does not look at the taken keys: it relies on the key's entry in kFixedKeys, which the
  // constructor has reserved.
  static void fixed(QAction* action, const char* key) {
    action->setShortcut(QKeySequence(QString::fromLatin1(key)));
  }

  // Collects the keys in order of preference, and the order counts: Qt treats the first of an
  // action's shortcuts as the primary one, the one a menu shows. The fallback is tried only while
  // the list is empty and must be free as well, so a row can end up with no key at all.
  void standard(QAction* action, QKeySequence::StandardKey key, const char* extra = nullptr,
                QLatin1StringView fallback = {}) {
    QList<QKeySequence> keys;
    for (const QKeySequence& binding : QKeySequence::keyBindings(key)) take(keys, binding);
    if (extra != nullptr) take(keys, QKeySequence(QString::fromLatin1(extra)));
    if (keys.isEmpty() && !fallback.isEmpty()) take(keys, QKeySequence(QString(fallback)));
    action->setShortcuts(keys);
  }

 private:
  void take(QList<QKeySequence>& keys, const QKeySequence& key) {
    // The first row to ask for a key keeps it, so among standard keys the order in which the rows
    // are built decides who wins. An empty sequence is no key and is passed over.
    if (key.isEmpty() || taken.contains(key)) return;
    taken.insert(key);
    keys << key;
  }

  QSet<QKeySequence> taken;
};

void MainWindow::build_menus() {
  // One plan serves both menus that use standard keys, so the Edit menu sees what the File menu
  // has claimed. View and Help take fixed keys only and need no plan.
  MenuKeyPlan keys;
  build_file_menu(keys);
  build_edit_menu(keys);
  build_view_menu();
  build_help_menu();
  // Comes last, when the actions of all four menus exist.
  refresh_document_actions();
}

// Pops up the Edit menu's own Encoding submenu at a screen position, so its check marks and
// enabled states are the same in both places. Without a text tab nothing opens.
void MainWindow::offer_encoding_menu(QPoint global_pos) {
  if (current_editor() != nullptr) encoding_menu->popup(global_pos);
}

void MainWindow::build_file_menu(MenuKeyPlan& keys) {
  QMenu* menu = menuBar()->addMenu(tr("&File"));
  menu->setObjectName(QStringLiteral("menuFile"));

  keys.standard(menu->addAction(tr("&New"), this, &MainWindow::on_action_new), QKeySequence::New);
  keys.standard(menu->addAction(tr("&Open File..."), this, &MainWindow::on_action_open_file), QKeySequence::Open);
  menu->addAction(tr("Open &Folder..."), this, &MainWindow::on_action_open_folder);
  recent_menu = menu->addMenu(tr("Open &Recent"));

  build_project_menu(menu);
  menu->addSeparator();

  keys.standard(menu->addAction(tr("&Save"), this, &MainWindow::on_action_save), QKeySequence::Save);
  // The fallback key counts only where the platform leaves Save As without a free binding of its
  // own.
  keys.standard(menu->addAction(tr("Save &As..."), this, &MainWindow::on_action_save_as), QKeySequence::SaveAs,
                nullptr, kSaveAsFallbackKey);
  menu->addSeparator();
  // Both follow the current tab from here on (update_export_pdf_action).
  export_pdf_action = menu->addAction(tr("Export to PDF…"), this, &MainWindow::on_action_export_pdf);
  export_pdf_action->setEnabled(false);
  menu->addSeparator();

  menu->addAction(tr("File &Associations…"), this, &MainWindow::open_file_associations_dialog);
  menu->addSeparator();

  QAction* new_window = menu->addAction(tr("&New Window"), this, &MainWindow::on_action_new_window);
  MenuKeyPlan::fixed(new_window, kNewWindowKey);
  menu->addSeparator();

  QAction* exit = menu->addAction(tr("E&xit"));
  keys.standard(exit, QKeySequence::Quit, nullptr, kQuitFallbackKey);
  // On macOS Qt moves an action with this role into the application menu; on other platforms it
  // stays in this one.
  exit->setMenuRole(QAction::QuitRole);
  // Every window is asked to close first; one that keeps its unsaved
  // changes stops the quit.
  connect(exit, &QAction::triggered, qApp, &QCoreApplication::quit);
}

void MainWindow::build_project_menu(QMenu* file_menu) {
  project_menu = file_menu->addMenu(tr("&Project"));
  project_menu->setObjectName(QStringLiteral("menuProject"));
  QAction* new_project = project_menu->addAction(tr("&New Project…"), this, &MainWindow::on_action_new_project);
  QAction* open_project = project_menu->addAction(tr("&Open Project…"), this, &MainWindow::on_action_open_project);
  recent_projects_menu = project_menu->addMenu(tr("&Recent Projects"));
  connect(recent_projects_menu, &QMenu::aboutToShow, this, &MainWindow::rebuild_recent_projects_menu);
  // Events of the submenu pass through the window's eventFilter before the menu itself handles
  // them.
  recent_projects_menu->installEventFilter(this);
  project_menu->addSeparator();
  // The rows ask menu_project() when they are triggered, not when the menu is built, so they act
  // on the project that is meant at that moment.
  close_project_action = project_menu->addAction(tr("&Close Project"), this, [this] { close_project(menu_project()); });
  // The empty check matters: close_projects_except with an empty name closes every project, which
  // is how Close All uses it. Without the check, a missing menu project would turn this row into
  // Close All.
  close_other_projects_action = project_menu->addAction(tr("Close O&ther Projects"), this, [this] {
    if (const QString project = menu_project(); !project.isEmpty()) close_projects_except(project);
  });
  close_all_projects_action =
      project_menu->addAction(tr("Close &All Projects"), this, [this] { close_projects_except({}); });
  rename_project_action = project_menu->addAction(tr("Rena&me Project…"), this, [this] { rename_project(menu_project()); });
  project_menu->addSeparator();
  rebuild_index_action = project_menu->addAction(tr("Re&build Content Index"), this, [this] {
    ContentIndexService::instance().rebuild_project(menu_project());
  });
  // The enabled states are worked out each time the menu is about to open, so nothing has to
  // refresh them when projects open or close.
  connect(project_menu, &QMenu::aboutToShow, this, &MainWindow::update_project_menu);

  // The folders panel offers the commands that bring projects in from its
  // own head; the window keeps the menu.
  projects_group_menu = new QMenu(this);
  projects_group_menu->setObjectName(QStringLiteral("menuProjectsGroup"));
  // These are the same action objects as in the Project menu, so text and enabled state are shared
  // and need no second update.
  projects_group_menu->addAction(new_project);
  projects_group_menu->addAction(open_project);
  // Adding a menu this way does not pass ownership: the submenu still belongs to the Project menu
  // and merely appears in both.
  projects_group_menu->addMenu(recent_projects_menu);
  // The shared Recent Projects row gets its enabled state in update_project_menu, so this menu has
  // to run it on opening too.
  connect(projects_group_menu, &QMenu::aboutToShow, this, &MainWindow::update_project_menu);
  if (project_tree != nullptr) project_tree->set_project_menu(projects_group_menu);
}

// With one project open that is also the menu's project, Close Project and Close All are on and
// Close Other is off, since 1 > 1 fails; a second open project turns it on. Close All goes by the
// count alone and works even when there is no menu project.
void MainWindow::update_project_menu() {
  const bool has_menu_project = !menu_project().isEmpty();
  const qsizetype open = projects.projects().size();
  // A recent list limited to 0 entries can never offer anything, so its submenu is greyed.
  recent_projects_menu->menuAction()->setEnabled(RecentFiles::projects().max() > 0);
  close_project_action->setEnabled(has_menu_project);
  close_other_projects_action->setEnabled(has_menu_project && open > 1);
  close_all_projects_action->setEnabled(open > 0);
  rename_project_action->setEnabled(has_menu_project);
  rebuild_index_action->setEnabled(has_menu_project);
}

void MainWindow::build_edit_menu(MenuKeyPlan& keys) {
  QMenu* menu = menuBar()->addMenu(tr("&Edit"));
  menu->setObjectName(QStringLiteral("menuEdit"));

  // A text-tab row: enabled only while a text tab is current.
  const auto text_row = [this](QAction* action) {
    // Gathering the rows in one list lets them be switched together. A row not passed through
    // here, such as Find or Replace, takes no part in that.
    text_actions << action;
    return action;
  };
  const auto named = [](QAction* action, const char* name) {
    // Unlike the caption, the object name does not go through tr(), so it stays the same in every
    // interface language and can be used to look the action up.
    action->setObjectName(QString::fromLatin1(name));
    return action;
  };

  undo_action = menu->addAction(tr("&Undo"), this, &MainWindow::on_action_undo);
  keys.standard(undo_action, QKeySequence::Undo);
  redo_action = menu->addAction(tr("&Redo"), this, &MainWindow::on_action_redo);
  keys.standard(redo_action, QKeySequence::Redo);
  menu->addSeparator();
  keys.standard(menu->addAction(tr("Cu&t"), this, &MainWindow::on_action_cut), QKeySequence::Cut);
  keys.standard(menu->addAction(tr("&Copy"), this, &MainWindow::on_action_copy), QKeySequence::Copy);
  keys.standard(menu->addAction(tr("&Paste"), this, &MainWindow::on_action_paste), QKeySequence::Paste);
  menu->addSeparator();
  keys.standard(menu->addAction(tr("Select &All"), this, &MainWindow::on_action_select_all), QKeySequence::SelectAll);
  menu->addSeparator();
  keys.standard(named(menu->addAction(tr("&Find..."), this, &MainWindow::on_action_find), "find"),
                QKeySequence::Find);
  // Where the platform binds Ctrl+G and F3 to this command, Ctrl+G is refused because Go to Line
  // has reserved it, F3 is accepted, and the extra F3 is then refused as taken: the row ends with
  // F3 once. Where the platform offers only Ctrl+G, F3 comes in as the extra.
  keys.standard(
      text_row(named(menu->addAction(tr("Find &Next"), this, &MainWindow::on_action_find_next), "findNext")),
      QKeySequence::FindNext, kFindNextExtraKey);
  keys.standard(
      text_row(named(menu->addAction(tr("Find Pre&vious"), this, &MainWindow::on_action_find_prev), "findPrev")),
      QKeySequence::FindPrevious, kFindPrevExtraKey);
  MenuKeyPlan::fixed(text_row(menu->addAction(tr("Next &Occurrence"), this, &MainWindow::on_action_next_occurrence)),
                     kNextOccurrenceKey);
  MenuKeyPlan::fixed(
      text_row(menu->addAction(tr("Previous O&ccurrence"), this, &MainWindow::on_action_prev_occurrence)),
      kPrevOccurrenceKey);
  // Offered for every tab: any other than a text tab says where they work.
  MenuKeyPlan::fixed(
      named(menu->addAction(tr("Go to Next Change"), this, &MainWindow::on_action_next_change), "nextChange"),
      kNextChangeKey);
  MenuKeyPlan::fixed(
      named(menu->addAction(tr("Go to Previous Change"), this, &MainWindow::on_action_prev_change), "prevChange"),
      kPrevChangeKey);
  MenuKeyPlan::fixed(text_row(menu->addAction(tr("Toggle &Fold"), this, &MainWindow::on_action_toggle_fold)),
                 kToggleFoldKey);
  MenuKeyPlan::fixed(text_row(named(menu->addAction(tr("Go to &Matching Bracket"), this,
                                                &MainWindow::on_action_goto_matching_bracket),
                                "goToMatchingBracket")),
                 kMatchingBracketKey);
  MenuKeyPlan::fixed(text_row(named(menu->addAction(tr("&Expand Selection"), this, &MainWindow::on_action_expand_selection),
                                "expandSelection")),
                 EditorWidget::kExpandSelectionShortcut);
  MenuKeyPlan::fixed(text_row(named(menu->addAction(tr("Shrin&k Selection"), this, &MainWindow::on_action_shrink_selection),
                                "shrinkSelection")),
                 EditorWidget::kShrinkSelectionShortcut);
  MenuKeyPlan::fixed(
      text_row(named(menu->addAction(tr("Select &Line"), this, &MainWindow::on_action_select_line), "selectLine")),
      EditorWidget::kSelectLineShortcut);
  MenuKeyPlan::fixed(named(menu->addAction(tr("Find in &Files..."), this, &MainWindow::on_action_find_in_files), "findInFiles"),
                     kFindInFilesKey);
  // Fixed keys are reserved already and the rows above have taken theirs, so the fallback is used
  // only if no platform binding is left and nobody holds it.
  keys.standard(named(menu->addAction(tr("&Replace..."), this, &MainWindow::on_action_replace), "replace"),
                QKeySequence::Replace, nullptr, kReplaceFallbackKey);
  MenuKeyPlan::fixed(
      text_row(named(menu->addAction(tr("Go to &Line…"), this, &MainWindow::on_action_goto_line), "goToLine")),
      kGoToLineKey);

  build_line_separators_menu(menu);
  build_encoding_menu(menu);
}

void MainWindow::build_line_separators_menu(QMenu* parent) {
  QMenu* menu = parent->addMenu(tr("Line Separators"));
  eol_group = new QActionGroup(this);
  // Checking one row unchecks the others, so update_line_separators_menu only has to check the
  // right one.
  eol_group->setExclusive(true);
  const auto add = [&](const QString& text, EolKind kind) {
    // The handler is tied to triggered, which a click fires and setChecked does not. Update
    // methods can therefore move the check mark without converting the document. The kind is
    // copied into the handler, which outlives this call.
    QAction* action = menu->addAction(text, this, [this, kind] { on_action_set_eol(kind); });
    action->setCheckable(true);
    eol_group->addAction(action);
    return action;
  };
  eol_crlf_action = add(tr("Windows (CRLF)"), EolKind::Crlf);
  eol_lf_action = add(tr("Unix (LF)"), EolKind::Lf);
  eol_cr_action = add(tr("Mac (CR)"), EolKind::Cr);
}

void MainWindow::build_encoding_menu(QMenu* parent) {
  encoding_menu = parent->addMenu(tr("Encod&ing"));
  encoding_menu->setObjectName(QStringLiteral("encodingMenu"));
  encoding_group = new QActionGroup(this);
  encoding_group->setExclusive(true);
  // The order is a contract: update_encoding_menu uses the numeric value of the current encoding
  // as an index into encoding_actions, which is filled in this order. Utf16Le stands at index 2,
  // so its enum value must be 2. A row inserted or moved without the matching change in the enum
  // would put the check mark on the wrong encoding.
  constexpr TextEncoding kEncodings[] = {TextEncoding::Utf8,        TextEncoding::Utf8Bom, TextEncoding::Utf16Le,
                                         TextEncoding::Utf16Be,     TextEncoding::Windows1251,
                                         TextEncoding::Cp866,       TextEncoding::Windows1252};
  for (TextEncoding encoding : kEncodings) {
    QAction* action = encoding_menu->addAction(encoding_display_name(encoding), this,
                                               [this, encoding] { on_action_convert_encoding(encoding); });
    action->setCheckable(true);
    encoding_group->addAction(action);
    encoding_actions << action;
  }
  encoding_menu->addSeparator();
  reopen_menu = encoding_menu->addMenu(tr("&Reopen with Encoding"));
  // The same encodings again, but these rows reload the file instead of converting the text. They
  // carry no check mark and stay out of encoding_actions, whose indexes must match the conversion
  // rows alone.
  for (TextEncoding encoding : kEncodings) {
    reopen_menu->addAction(encoding_display_name(encoding), this,
                           [this, encoding] { on_action_reopen_with_encoding(encoding); });
  }
  // The state is read again as the submenu opens, so the check mark shows the encoding the tab has
  // at that moment.
  connect(reopen_menu, &QMenu::aboutToShow, this, &MainWindow::update_encoding_menu);
}

void MainWindow::build_view_menu() {
  QMenu* menu = menuBar()->addMenu(tr("&View"));
  menu->setObjectName(QStringLiteral("menuView"));
  SettingsStore& store = SettingsStore::instance();

  MenuKeyPlan::fixed(menu->addAction(tr("Toggle &Side Bar"), this, &MainWindow::on_toggle_side_bar), kToggleSideBarKey);
  QAction* palette = menu->addAction(tr("Command &Palette…"), this, &MainWindow::on_action_command_palette);
  palette->setObjectName(QStringLiteral("commandPalette"));
  MenuKeyPlan::fixed(palette, kCommandPaletteKey);
  QAction* settings_action = menu->addAction(tr("Settings"), this, &MainWindow::open_settings);
  settings_action->setObjectName(QStringLiteral("openSettings"));
  settings_action->setMenuRole(QAction::PreferencesRole);
  MenuKeyPlan::fixed(settings_action, kSettingsKey);
  source_control_action = menu->addAction(tr("&Source Control"), this, &MainWindow::on_action_source_control);
  MenuKeyPlan::fixed(source_control_action, kSourceControlKey);
  sync_vcs_nav();
  preview_action = menu->addAction(tr("&Preview"), this, &MainWindow::on_action_toggle_preview);
  preview_action->setCheckable(true);
  // Disabled until update_preview_action finds a current tab that can be previewed.
  preview_action->setEnabled(false);
  MenuKeyPlan::fixed(preview_action, kPreviewKey);

  // These two follow their settings only here: the settings page changes
  // them without updating the menu.
  lsp_action = menu->addAction(tr("Show LSP Diagnostics"));
  lsp_action->setCheckable(true);
  lsp_action->setChecked(store.value(settings::kLspEnabled).toBool());
  // The signal passes the check state after the click, and that state is the new value of the
  // setting.
  connect(lsp_action, &QAction::triggered, this, &MainWindow::show_lsp_diagnostics);
  QAction* ligatures = menu->addAction(tr("Ligatures"));
  ligatures->setCheckable(true);
  ligatures->setChecked(store.value(settings::kEditorLigatures).toBool());
  connect(ligatures, &QAction::triggered, this,
          [](bool checked) { SettingsStore::instance().setValue(settings::kEditorLigatures, checked); });
  connect(menu->addAction(tr("Refresh UE clangd Config")), &QAction::triggered, this,
          &MainWindow::refresh_project_config);

  QMenu* wrap = menu->addMenu(tr("Wrap Indent"));
  wrap_indent_group = new QActionGroup(this);
  wrap_indent_group->setExclusive(true);
  // The handler stores the view, which is a pointer and a length and no copy of the characters.
  // The values passed in must therefore outlive the menu, as constant text does.
  const auto add_wrap = [&](const QString& text, QLatin1StringView value) {
    QAction* action = wrap->addAction(text, this, [value] {
      SettingsStore::instance().setValue(settings::kEditorWrapIndent, QString(value));
    });
    action->setCheckable(true);
    wrap_indent_group->addAction(action);
    return action;
  };
  wrap_none_action = add_wrap(tr("None"), kWrapIndentNone);
  wrap_same_action = add_wrap(tr("Same as Line"), kWrapIndentSame);
  wrap_deep_action = add_wrap(tr("Deep"), kWrapIndentDeep);
  // Checked by the mode the views wrap with, so a stored text they read as
  // None checks None; kept so when the setting changes from anywhere.
  const auto sync_wrap_indent = [this] {
    switch (EditorSettings::instance().wrapIndentMode()) {
      case editor::layout::WrapIndentMode::None: wrap_none_action->setChecked(true); break;
      case editor::layout::WrapIndentMode::Same: wrap_same_action->setChecked(true); break;
      case editor::layout::WrapIndentMode::Deep: wrap_deep_action->setChecked(true); break;
    }
  };
  // The changed signal reports later changes only, so the stored mode has to be applied once by
  // hand.
  sync_wrap_indent();
  // The helper is copied into the connection because the local one ends with this method. A click
  // writes the setting, which leads back here and sets the check mark; setChecked fires no
  // triggered, so the round ends there.
  connect(&store, &SettingsStore::changed, this, [sync_wrap_indent](const QString& key) {
    if (key == settings::kEditorWrapIndent) sync_wrap_indent();
  });

  appearance_menu = menu->addMenu(tr("&Appearance"));
  rebuild_appearance_menu();
  ThemeManager& themes = ThemeManager::instance();
  // Queued because a theme row's own click calls setTheme. A direct call could rebuild the menu,
  // and so delete that row, while it is still sending its signal; queued, the rebuild waits for
  // the event loop.
  connect(&themes, &ThemeManager::themesChanged, this, &MainWindow::rebuild_appearance_menu, Qt::QueuedConnection);
  connect(
      &themes, &ThemeManager::themeChanged, this,
      [this] {
        rebuild_appearance_menu();
        update();
      },
      Qt::QueuedConnection);
}

void MainWindow::build_help_menu() {
  QMenu* menu = menuBar()->addMenu(tr("&Help"));
  menu->setObjectName(QStringLiteral("menuHelp"));

  // The focus widget is read when the row is triggered, so the help page fits the place the user
  // is working in at that time.
  QAction* help = menu->addAction(tr("Kiv &Help"), this,
                                  [this] { emit helpRequested(help::context_of(QApplication::focusWidget())); });
  help->setObjectName(QStringLiteral("openHelp"));
  MenuKeyPlan::fixed(help, kHelpKey);
  menu->addAction(tr("&Keyboard Shortcuts"), this, [this] { emit helpRequested(help::kShortcutsLink); });
  menu->addAction(tr("&Troubleshooting"), this, [this] { emit helpRequested(help::kTroubleshootingLink); });
  menu->addSeparator();
  menu->addAction(tr("&About"), this, &MainWindow::on_action_about)->setMenuRole(QAction::AboutRole);
  // Only a build that checks an update's signature against its pinned key
  // offers updates at all.
  if (updates::updates_supported())
    menu->addAction(tr("Check for &Updates…"), this, &MainWindow::on_action_check_updates)
        ->setObjectName(QStringLiteral("checkUpdates"));
}

void MainWindow::rebuild_appearance_menu() {
  // Clearing deletes the rows the menu owns, so the groups are empty when they are deleted next.
  // On the first call both group pointers must be null, which delete accepts.
  appearance_menu->clear();
  delete theme_group;
  delete scheme_group;
  // Themes and schemes get a group each, since a group allows one check mark and the menu shows
  // two: the current theme and its current scheme.
  theme_group = new QActionGroup(this);
  scheme_group = new QActionGroup(this);

  ThemeManager& manager = ThemeManager::instance();
  const std::vector<ThemeInfo> themes = manager.themes(QString(ui_language_code(active_ui_language())));
  for (const ThemeInfo& theme : themes) {
    QString text = theme.caption;
    // The two themes known by id are named through tr(); others show the caption the manager
    // supplied for the interface language.
    if (theme.id == kSlateThemeId) text = tr("Slate");
    if (theme.id == kGraphiteThemeId) text = tr("Graphite");
    // The id is copied into the handler, because the list of themes is gone when this method
    // returns.
    QAction* action = appearance_menu->addAction(text, this, [id = theme.id] { ThemeManager::instance().setTheme(id); });
    action->setCheckable(true);
    // Keeps the id with the row; resync_appearance_menu compares it, so a translated caption plays
    // no part.
    action->setData(theme.id);
    theme_group->addAction(action);
  }
  appearance_menu->addSeparator();

  for (const ThemeInfo& theme : themes) {
    // Only the current theme's schemes are listed, which is why a theme change needs a full
    // rebuild and not just new check marks. If no theme has the current id, the part below the
    // separator stays empty.
    if (theme.id != manager.themeId()) continue;
    for (const ThemeSchemeInfo& scheme : theme.schemes) {
      QString text = scheme.caption;
      // These two ids get the program's own wording in whichever theme they occur; a scheme with
      // another id keeps its caption.
      if (scheme.id == QLatin1String("light")) text = tr("Light");
      if (scheme.id == QLatin1String("dark")) text = tr("Dark");
      QAction* action =
          appearance_menu->addAction(text, this, [id = scheme.id] { ThemeManager::instance().setScheme(id); });
      action->setCheckable(true);
      action->setData(scheme.id);
      scheme_group->addAction(action);
    }
    break;
  }
  // Runs after both groups are filled, since it goes through their actions.
  resync_appearance_menu();
}

// Sets the check marks from the manager's current ids without touching the rows. With rows for
// Slate and Graphite and Graphite current, the first compares false and the second true. It needs
// both groups to exist, so rebuild_appearance_menu must have run before.
void MainWindow::resync_appearance_menu() {
  const ThemeManager& manager = ThemeManager::instance();
  for (QAction* action : theme_group->actions()) action->setChecked(action->data().toString() == manager.themeId());
  for (QAction* action : scheme_group->actions()) action->setChecked(action->data().toString() == manager.schemeId());
}

}  // namespace kiv_app
