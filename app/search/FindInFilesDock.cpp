// The panel's widget tree, its connections, its two threads and its
// teardown.
#include "app/search/FindInFilesDock.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QThread>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/help/HelpTarget.h"
#include "app/search/FindInFilesWorker.h"
#include "app/search/FlowLayout.h"
#include "app/search/SearchFilterMenu.h"
#include "app/search/SearchFragment.h"
#include "app/search/SearchHistoryMenu.h"
#include "app/search/SearchLineLoader.h"
#include "app/search/SearchResultDelegate.h"
#include "app/search/SearchResultModel.h"
#include "app/search/SearchToken.h"
#include "app/search/StickyFileHeader.h"
#include "app/services/FileTableService.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app {

// The order of the steps matters. Each builder appends to the column, so the calls give the panel
// its order from top to bottom, and connect_widgets needs the widgets all three have made. The
// threads start only after that.
FindInFilesDock::FindInFilesDock(editor::PluginManager& plugins, QWidget* parent) : QWidget(parent) {
  // A signal that crosses threads has its arguments copied into an event, which Qt can do only for
  // types it knows.
  qRegisterMetaType<QVector<int>>("QVector<int>");
  help::set_context(this, help::kFindInFilesLink);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  search_strip_ = new SearchStrip(this);
  column->addWidget(search_strip_);
  build_head();
  build_body();
  build_results(plugins);
  connect_widgets();
  start_threads(plugins);
  apply_theme();
  // The toggles are connected by now, but their handlers start a search only when the query field
  // holds text, and it is still empty here.
  init_flags_from_settings();
}

// Stops both threads before anything they use goes away, then cuts the links from child objects to
// the panel.
FindInFilesDock::~FindInFilesDock() {
  // The view does not own its delegate. Both are destroyed later as descendants of the panel, so
  // the link is cut while both still exist.
  result_tree_->setItemDelegate(nullptr);
  // Set directly from this thread. quit() takes effect only when the worker returns to its event
  // loop, so without the flag the wait below could last as long as the scan.
  worker_->cancel = true;
  // Also a direct call: a queued one would have to wait behind a load that is still running.
  loader_->set_query(epoch_ + 1, QString(), false, false, false);
  // Both threads are told to quit before either is waited for, so they wind down side by side.
  worker_thread_->quit();
  loader_thread_->quit();
  // The wait is required, because the thread objects are children of the panel and Qt aborts the
  // program when a running QThread is destroyed.
  worker_thread_->wait();
  loader_thread_->wait();
  // The threads deleted the worker and the loader as they finished. The
  // children go after this body; none of their signals may reach the
  // panel's handlers, which use their siblings, meanwhile.
  worker_ = nullptr;
  // The handler of windowRequested tests this pointer and does nothing once it is null.
  loader_ = nullptr;
  // Qt drops the panel's own connections only in ~QObject, which runs after ~QWidget has deleted
  // the children, so they are cut by hand here. New children whose signals reach the panel's
  // handlers belong in this list.
  for (QObject* sender : std::initializer_list<QObject*>{model_, result_tree_->selectionModel(),
                                                         result_tree_->verticalScrollBar(), fragment_, splitter_,
                                                         history_menu_, filter_menu_, fragment_timer_})
    if (sender) sender->disconnect(this);
  for (QObject* watched : std::initializer_list<QObject*>{search_edit_, filter_edit_, result_tree_,
                                                          result_tree_->viewport()})
    watched->removeEventFilter(this);
}

void FindInFilesDock::build_head() {
  auto* row = new QWidget(this);
  row->setObjectName(QStringLiteral("searchHeadRow"));
  row->setAttribute(Qt::WA_StyledBackground);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 6, 0);
  layout->setSpacing(2);
  search_head_ = new QLabel(tr("Search"), row);
  search_head_->setObjectName(QStringLiteral("searchHead"));
  // A panel title reads in capitals; the text itself stays as translated.
  QFont head_font = search_head_->font();
  head_font.setCapitalization(QFont::AllUppercase);
  search_head_->setFont(head_font);
  // The stretch gives the title all spare width, which pushes the two buttons to the right edge.
  layout->addWidget(search_head_, 1);

  fragment_button_ = new QToolButton(row);
  fragment_button_->setObjectName(QStringLiteral("fragmentMode"));
  fragment_button_->setCheckable(true);
  fragment_button_->setAutoRaise(true);
  // Without this a click would take the keyboard focus away from the field the user is typing in.
  fragment_button_->setFocusPolicy(Qt::NoFocus);
  fragment_button_->setFixedSize(24, 24);
  fragment_button_->setToolTip(tr("Show the fragment on selection"));
  // Restored before connect_widgets links the toggled signal, so on_fragment_toggled does not run
  // for it.
  fragment_button_->setChecked(SettingsStore::instance().value(QString(settings::kSearchShowFragment)).toBool());
  layout->addWidget(fragment_button_);

  collapse_button_ = new QToolButton(row);
  collapse_button_->setObjectName(QStringLiteral("collapseAll"));
  collapse_button_->setAutoRaise(true);
  collapse_button_->setFocusPolicy(Qt::NoFocus);
  collapse_button_->setFixedSize(24, 24);
  layout->addWidget(collapse_button_);
  // The cast holds because the constructor installs a QVBoxLayout before it calls any builder.
  static_cast<QVBoxLayout*>(this->layout())->addWidget(row);
}

// Every toggle gets the same object name, so one style rule fits them all; callers that must tell
// them apart set a property of their own.
QToolButton* FindInFilesDock::make_toggle(QWidget* parent, const QString& text, const QString& tip) {
  auto* toggle = new QToolButton(parent);
  toggle->setObjectName(QStringLiteral("findToggle"));
  toggle->setCheckable(true);
  toggle->setFixedSize(26, 24);
  toggle->setFocusPolicy(Qt::NoFocus);
  toggle->setText(text);
  toggle->setToolTip(tip);
  return toggle;
}

void FindInFilesDock::build_body() {
  auto* body = new QWidget(this);
  auto* body_layout = new QVBoxLayout(body);
  body_layout->setContentsMargins(10, 6, 10, 8);
  body_layout->setSpacing(6);

  search_field_ = new QFrame(body);
  search_field_->setObjectName(QStringLiteral("searchField"));
  // A dynamic property that style rules can select on. Qt does not reapply a style sheet when such
  // a property changes, so code that changes it must have the widget polished again.
  search_field_->setProperty("error", false);
  auto* field_layout = new QVBoxLayout(search_field_);
  field_layout->setContentsMargins(0, 0, 0, 0);
  field_layout->setSpacing(0);

  auto* query_row = new QWidget(search_field_);
  query_row->setFixedHeight(28);
  auto* query_layout = new QHBoxLayout(query_row);
  query_layout->setContentsMargins(8, 0, 4, 0);
  query_layout->setSpacing(2);
  history_button_ = new QToolButton(query_row);
  history_button_->setObjectName(QStringLiteral("historyButton"));
  history_button_->setToolTip(tr("Recent searches"));
  history_button_->setFocusPolicy(Qt::NoFocus);
  history_button_->setAutoRaise(true);
  history_button_->setFixedSize(34, 24);
  query_layout->addWidget(history_button_);
  search_edit_ = new QLineEdit(query_row);
  search_edit_->setObjectName(QStringLiteral("searchEdit"));
  search_edit_->setPlaceholderText(tr("Search"));
  search_edit_->installEventFilter(this);
  query_layout->addWidget(search_edit_, 1);
  stop_button_ = new QToolButton(query_row);
  stop_button_->setObjectName(QStringLiteral("stopButton"));
  stop_button_->setToolTip(tr("Stop search"));
  stop_button_->setFocusPolicy(Qt::NoFocus);
  stop_button_->setAutoRaise(true);
  stop_button_->setFixedSize(22, 22);
  // Hidden together with its separator, since no search runs at start; a hidden widget takes no
  // room in the layout.
  stop_button_->hide();
  query_layout->addWidget(stop_button_);
  stop_separator_ = new QFrame(query_row);
  stop_separator_->setObjectName(QStringLiteral("stopSeparator"));
  stop_separator_->setFixedSize(1, 14);
  stop_separator_->hide();
  query_layout->addWidget(stop_separator_);
  case_toggle_ = make_toggle(query_row, QStringLiteral("Aa"), tr("Match case"));
  word_toggle_ = make_toggle(query_row, QStringLiteral("“”"), tr("Whole word"));
  regex_toggle_ = make_toggle(query_row, QStringLiteral(".*"), tr("Regular expression (RE2)"));
  // The role is what distinguishes the three, as they share their object name.
  case_toggle_->setProperty("role", QStringLiteral("matchCase"));
  word_toggle_->setProperty("role", QStringLiteral("wholeWord"));
  regex_toggle_->setProperty("role", QStringLiteral("regex"));
  for (QToolButton* toggle : {case_toggle_, word_toggle_, regex_toggle_}) query_layout->addWidget(toggle);
  field_layout->addWidget(query_row);

  regex_error_ = new QLabel(search_field_);
  regex_error_->setObjectName(QStringLiteral("regexError"));
  regex_error_->setWordWrap(true);
  // The engine's message quotes the query, which may hold markup.
  regex_error_->setTextFormat(Qt::PlainText);
  regex_error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  regex_error_->hide();
  field_layout->addWidget(regex_error_);

  token_row_ = new QFrame(search_field_);
  token_row_->setObjectName(QStringLiteral("tokenRow"));
  auto* flow = new FlowLayout(token_row_, 0, 4, 4);
  scope_token_ = new SearchToken(TokenKind::Scope, token_row_);
  flow->addWidget(scope_token_);
  add_token_ = new SearchToken(TokenKind::Add, token_row_);
  add_token_->setText(tr("Filter"));
  add_token_->setToolTip(tr("Include or exclude files"));
  flow->addWidget(add_token_);
  // Parented to the token row but not added to its flow layout here, so the flow reserves no place
  // for it.
  filter_edit_ = new QLineEdit(token_row_);
  filter_edit_->setObjectName(QStringLiteral("filterEdit"));
  filter_edit_->setPlaceholderText(tr("Pattern, e.g. src/** or !*.h"));
  filter_edit_->setFixedHeight(20);
  filter_edit_->setMinimumWidth(150);
  filter_edit_->installEventFilter(this);
  filter_edit_->hide();
  field_layout->addWidget(token_row_);

  // The two menus are plain children of the panel and would appear with it if they were not hidden
  // explicitly.
  history_menu_ = new SearchHistoryMenu(this);
  history_menu_->hide();
  filter_menu_ = new SearchFilterMenu(this);
  filter_menu_->hide();
  // Needs the filter field, so the field has to be created before the menu is set up.
  filter_menu_->set_key_target(filter_edit_);
  scope_menu_ = new QMenu(this);
  scope_menu_->setObjectName(QStringLiteral("scopeMenu"));
  body_layout->addWidget(search_field_);

  // The scope token and its menu exist by now, but the status label and the chips do not.
  refresh_scope();

  status_label_ = new QLabel(body);
  status_label_->setObjectName(QStringLiteral("searchMeta"));
  status_label_->setWordWrap(true);
  status_label_->setTextFormat(Qt::PlainText);
  body_layout->addWidget(status_label_);

  // make_chip appends to the body's layout, so the order of these three calls is their order below
  // the status line.
  check_chip_ = make_chip(body, QStringLiteral("chipCheck"), tr("Folders"), true);
  done_chip_ = make_chip(body, QStringLiteral("chipDone"), tr("Repeat"), false);
  done_chip_.text->setText(tr("Check finished"));
  rebuild_chip_ = make_chip(body, QStringLiteral("chipRebuild"), QString(), true);
  // make_chip gives each chip a button. This one offers no action, so its button is hidden rather
  // than left null.
  rebuild_chip_.action->hide();
  rebuild_chip_.text->setText(tr("Rules changed — the file list is being rebuilt"));
  static_cast<QVBoxLayout*>(layout())->addWidget(body);
}

// Builds a hidden chip and appends it to the parent, which must already have a layout. The
// returned struct holds plain pointers; the widgets belong to the parent, so copying the struct is
// cheap and frees nothing.
FindInFilesDock::Chip FindInFilesDock::make_chip(QWidget* parent, const QString& name, const QString& action_text,
                                                 bool warn) {
  Chip chip;
  chip.frame = new QFrame(parent);
  chip.frame->setObjectName(name);
  chip.frame->setProperty("chipRole", warn ? QStringLiteral("warn") : QStringLiteral("info"));
  auto* layout = new QHBoxLayout(chip.frame);
  layout->setContentsMargins(8, 3, 6, 3);
  layout->setSpacing(6);
  if (warn) {
    auto* mark = new QLabel(QStringLiteral("!"), chip.frame);
    mark->setObjectName(QStringLiteral("chipMark"));
    mark->setAlignment(Qt::AlignCenter);
    mark->setFixedSize(12, 12);
    layout->addWidget(mark);
  }
  chip.text = new QLabel(chip.frame);
  chip.text->setObjectName(QStringLiteral("chipText"));
  chip.text->setWordWrap(true);
  // Folder names go into the text as they are.
  chip.text->setTextFormat(Qt::PlainText);
  layout->addWidget(chip.text, 1);
  chip.action = new QToolButton(chip.frame);
  chip.action->setObjectName(QStringLiteral("chipAction"));
  chip.action->setText(action_text);
  chip.action->setAutoRaise(true);
  chip.action->setCursor(Qt::PointingHandCursor);
  chip.action->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(chip.action);
  chip.frame->hide();
  parent->layout()->addWidget(chip.frame);
  return chip;
}

void FindInFilesDock::build_results(editor::PluginManager& plugins) {
  model_ = new SearchResultModel(this);
  result_tree_ = new QTreeView(this);
  result_tree_->setObjectName(QStringLiteral("searchResults"));
  // Setting a model gives the view a new selection model. connect_widgets links to that one, so
  // another setModel call later would leave the link on the old object.
  result_tree_->setModel(model_);
  result_tree_->setHeaderHidden(true);
  result_tree_->setRootIsDecorated(false);
  // With no indentation, no arrows and no expanding by the user, the tree looks like a flat list.
  // Rows can still be expanded and collapsed from code.
  result_tree_->setIndentation(0);
  result_tree_->setItemsExpandable(false);
  result_tree_->setExpandsOnDoubleClick(false);
  // Uniform heights would let the view measure one row and apply the result to all, which is wrong
  // as soon as rows differ.
  result_tree_->setUniformRowHeights(false);
  // The scroll bar then counts rows and not pixels, which matters to code that reads its value.
  result_tree_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  result_tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  delegate_ = new SearchResultDelegate(this);
  result_tree_->setItemDelegate(delegate_);
  result_tree_->installEventFilter(this);
  // The viewport needs its own filter, because mouse and paint events go to it while key presses
  // go to the tree.
  result_tree_->viewport()->installEventFilter(this);

  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setObjectName(QStringLiteral("searchSplit"));
  // Together with the minimum height of 80 below, this keeps a drag of the handle from squeezing
  // the fragment away.
  splitter_->setChildrenCollapsible(false);
  splitter_->addWidget(result_tree_);
  fragment_ = new SearchFragment(plugins, splitter_);
  fragment_->setMinimumHeight(80);
  fragment_->hide();
  splitter_->addWidget(fragment_);
  // Extra height goes to the results when the panel grows, while the fragment keeps the height it
  // was given.
  splitter_->setStretchFactor(0, 1);
  static_cast<QVBoxLayout*>(layout())->addWidget(splitter_, 1);

  // One start leads to one update_fragment. Starting the timer again while it runs moves that
  // moment back, so a burst of changes can end in a single update.
  fragment_timer_ = new QTimer(this);
  fragment_timer_->setSingleShot(true);
  fragment_timer_->setInterval(kFragmentDelayMs);

  // A child of the viewport outside any layout, so it lies over the rows and takes no space from
  // them.
  sticky_header_ = new StickyFileHeader(delegate_, result_tree_->viewport());
  scroll_tip_ = new QLabel(result_tree_);
  scroll_tip_->setObjectName(QStringLiteral("scrollTip"));
  // Mouse events pass through the tip to whatever lies beneath it.
  scroll_tip_->setAttribute(Qt::WA_TransparentForMouseEvents);
  scroll_tip_->hide();
  update_collapse_button();
}

// Runs once, after every builder, because each sender must exist. The worker and the loader are
// not made yet; start_threads connects them.
void FindInFilesDock::connect_widgets() {
  connect(&search_strip_->timer, &QTimer::timeout, this, [this] { search_strip_->tick(); });
  connect(collapse_button_, &QToolButton::clicked, this, &FindInFilesDock::toggle_collapse_all);
  connect(history_button_, &QToolButton::clicked, this, &FindInFilesDock::open_history_menu);
  connect(history_menu_, &SearchHistoryMenu::chosen, this, &FindInFilesDock::pick_history);
  connect(history_menu_, &SearchHistoryMenu::closed, this, [this] { update_history_icon(false); });
  // The menu only reports the request. The store is changed first and the rows refreshed second;
  // the other way round the removed entry would still be listed.
  connect(history_menu_, &SearchHistoryMenu::removeRequested, this, [this](const search_history::Entry& entry) {
    SearchHistoryStore::instance().remove(entry);
    refresh_history_rows();
  });
  connect(history_menu_, &SearchHistoryMenu::clearRequested, this, [this] {
    SearchHistoryStore::instance().clear();
    refresh_history_rows();
  });
  connect(stop_button_, &QToolButton::clicked, this, &FindInFilesDock::stop_search);
  connect(&SettingsStore::instance(), &SettingsStore::changed, this, &FindInFilesDock::on_setting_changed);
  connect(filter_menu_, &SearchFilterMenu::closed, this, &FindInFilesDock::close_filter_field);
  connect(add_token_, &SearchToken::clicked, this, &FindInFilesDock::open_filter_field);
  connect(scope_token_, &SearchToken::clicked, this, &FindInFilesDock::open_scope_menu);
  connect(filter_edit_, &QLineEdit::returnPressed, this, &FindInFilesDock::add_typed_pattern);
  // textChanged also fires when code sets or clears the field, so the menu follows those changes
  // as well as typing.
  connect(filter_edit_, &QLineEdit::textChanged, filter_menu_, &SearchFilterMenu::set_text);
  connect(filter_menu_, &SearchFilterMenu::setClicked, this, &FindInFilesDock::cycle_set);
  connect(filter_menu_, &SearchFilterMenu::patternClicked, this, &FindInFilesDock::add_typed_pattern);
  connect(check_chip_.action, &QToolButton::clicked, this, &FindInFilesDock::foldersRequested);
  connect(done_chip_.action, &QToolButton::clicked, this, &FindInFilesDock::start_search);
  // This service is not a child of the panel, so its links need no entry in the destructor's list;
  // Qt drops them when the panel is destroyed.
  FileTableService& tables = FileTableService::instance();
  connect(&tables, &FileTableService::progressChanged, this, &FindInFilesDock::refresh_check_state);
  connect(&tables, &FileTableService::reconcileFinished, this, &FindInFilesDock::refresh_check_state);
  connect(fragment_timer_, &QTimer::timeout, this, &FindInFilesDock::update_fragment);
  connect(result_tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &FindInFilesDock::schedule_fragment);
  // Removing rows can take the selected one with them, so the fragment is reconsidered here too.
  connect(model_, &QAbstractItemModel::rowsRemoved, this, &FindInFilesDock::schedule_fragment);
  connect(fragment_button_, &QToolButton::toggled, this, &FindInFilesDock::on_fragment_toggled);
  connect(splitter_, &QSplitter::splitterMoved, this, &FindInFilesDock::store_fragment_height);
  connect(fragment_, &SearchFragment::openRequested, this, &FindInFilesDock::openFileRequested);
  // A reset is announced by this signal alone, without row signals, so the handlers for inserted
  // and removed rows would miss it.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    update_collapse_button();
    update_sticky();
  });
  connect(model_, &QAbstractItemModel::rowsInserted, this, &FindInFilesDock::schedule_sticky);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, &FindInFilesDock::schedule_sticky);
  QScrollBar* bar = result_tree_->verticalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this, [this] {
    update_sticky();
    update_scroll_tip();
  });
  // valueChanged fires for the wheel and the keys as well; this flag marks the time between press
  // and release. It is set before the tip is updated so that the call sees the new state.
  connect(bar, &QScrollBar::sliderPressed, this, [this] {
    dragging_ = true;
    update_scroll_tip();
  });
  connect(bar, &QScrollBar::sliderReleased, this, [this] {
    dragging_ = false;
    scroll_tip_->hide();
  });
  connect(search_edit_, &QLineEdit::returnPressed, this, &FindInFilesDock::start_search);
  // textEdited fires for typing but not for setText, so a query filled in by code does not clear
  // the message through this link.
  connect(search_edit_, &QLineEdit::textEdited, this, &FindInFilesDock::clear_regex_error);
  connect(regex_toggle_, &QToolButton::toggled, this, [this](bool on) {
    if (!on) clear_regex_error();
  });
  connect(result_tree_, &QTreeView::doubleClicked, this, &FindInFilesDock::activate_row);
  connect(bar, &QScrollBar::valueChanged, this, &FindInFilesDock::follow_view);
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &FindInFilesDock::apply_theme);
  // Slots run in the order they were connected, so switching the regex toggle off clears an old
  // error first and only then starts the new search.
  for (QToolButton* toggle : {case_toggle_, word_toggle_, regex_toggle_}) {
    connect(toggle, &QToolButton::toggled, this, [this] {
      if (!search_edit_->text().isEmpty()) start_search();
    });
  }
}

void FindInFilesDock::start_threads(editor::PluginManager& plugins) {
  worker_thread_ = new QThread(this);
  // Created without a parent, because Qt refuses to move an object that has one to another thread.
  worker_ = new FindInFilesWorker(plugins);
  worker_->moveToThread(worker_thread_);
  // The thread still carries out this deferred deletion while it finishes, so the worker is
  // destroyed in the thread it lives in and needs no delete elsewhere.
  connect(worker_thread_, &QThread::finished, worker_, &QObject::deleteLater);
  // The worker lives in another thread, so its signals are queued and the slots run in the panel's
  // thread, where they may touch widgets. A queued result can still arrive after a search was
  // stopped.
  connect(worker_, &FindInFilesWorker::filesMatched, this, &FindInFilesDock::on_files_matched);
  connect(worker_, &FindInFilesWorker::scanProgress, this, &FindInFilesDock::on_scan_progress);
  connect(worker_, &FindInFilesWorker::scanFinished, this, &FindInFilesDock::on_scan_finished);
  // Started only after the connections are in place, so no signal goes unheard.
  worker_thread_->start(QThread::InheritPriority);

  loader_thread_ = new QThread(this);
  loader_ = new SearchLineLoader;
  loader_->moveToThread(loader_thread_);
  connect(loader_thread_, &QThread::finished, loader_, &QObject::deleteLater);
  connect(model_, &SearchResultModel::windowRequested, this,
          [this](quint64 epoch, quint64 generation, const QList<LineRequest>& requests) {
            if (!loader_) return;
            // An older load stops before its next file once this is known.
            loader_->supersede(generation);
            // The queued lambda captures this copy and not the panel, so the loader's thread never
            // reads a member of the panel.
            SearchLineLoader* loader = loader_;
            // Queued to the loader's own thread with copies of the arguments. Calling load
            // directly would read files in the thread that draws the window.
            QMetaObject::invokeMethod(
                loader, [loader, epoch, generation, requests] { loader->load(epoch, generation, requests); },
                Qt::QueuedConnection);
          });
  // Goes straight to the model. The call is queued, because the model belongs to the panel's
  // thread.
  connect(loader_, &SearchLineLoader::linesLoaded, model_, &SearchResultModel::apply_lines);
  loader_thread_->start(QThread::InheritPriority);
}

void FindInFilesDock::init_flags_from_settings() {
  const SettingsStore& settings = SettingsStore::instance();
  // The values are positional: an empty query, then match case, whole word and regular expression.
  apply_entry({QString(), settings.value(QString(settings::kSearchCaseSensitive)).toBool(),
               settings.value(QString(settings::kSearchWholeWord)).toBool(),
               settings.value(QString(settings::kSearchRegex)).toBool()});
}

// Returning true swallows the event, so each branch does so only for what it has handled.
// Everything else, such as Escape with no search running, goes on to the base class and from there
// to the widget.
bool FindInFilesDock::eventFilter(QObject* watched, QEvent* event) {
  if (watched == search_edit_) {
    // Escape stops a running search, and only then is it the panel's.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && running_) {
      stop_search();
      return true;
    }
  } else if (watched == filter_edit_) {
    if (filter_edit_event(event)) return true;
  } else if (watched == result_tree_) {
    if (tree_event(event)) return true;
  } else if (result_tree_ && watched == result_tree_->viewport()) {
    if (viewport_event(event)) return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kiv_app
