/*
 * Builds the help window, wires it up and brings it to the front on request. open_help creates one
 * window and reuses it; the constructor lays out the widgets, fills the tree from the table of
 * contents, then applies fonts and theme. Clicks, shortcuts and Enter all end in the navigation
 * methods, while typing goes through a timer to run_search. Layout and signals meet in the widget
 * pointers, which are null until build_ui has set them.
 */
#include "app/help/HelpWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>


#include "app/help/ChipObject.h"
#include "app/help/HelpArticles.h"
#include "app/settings/FontManager.h"
#include "app/shell/UiLanguage.h"
#include "app/widgets/ThemeWhenShown.h"

namespace kiv_app::help {

namespace {

constexpr QSize kInitialSize(960, 720);
// 268 + 692 = 960, the initial window width, so the splitter's starting sizes fill it.
constexpr int kTreeWidth = 268;
constexpr int kPagesWidth = 692;
constexpr int kSearchPause = 150;  // ms after the last change of the search field
constexpr int kMaxQueryLength = 200;
constexpr int kSearchFieldWidth = 420;
constexpr qreal kMissingTitleScale = 1.3;

// A QPointer turns null by itself when the window is deleted, so a later open_help builds a new
// one instead of using a dangling pointer.
QPointer<HelpWindow>& the_window() {
  static QPointer<HelpWindow> window;
  return window;
}

QToolButton* tool_button(const char* name, QStyle::StandardPixmap icon, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoRaise(true);
  button->setIcon(parent->style()->standardIcon(icon));
  button->setToolTip(tip);
  return button;
}

}  // namespace

void open_help(const HelpTarget& target) {
  QPointer<HelpWindow>& window = the_window();
  if (window == nullptr) {
    window = new HelpWindow(QString(ui_language_code(active_ui_language())));
    // The window has no parent to delete it, so it is tied to the application's end and goes while
    // the application object still exists.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
  }
  // show() alone would leave a minimized window minimized.
  if (window->isMinimized())
    window->showNormal();
  else
    window->show();
  // An anchor without a slug still counts as a target, here a heading on the home page. Only the
  // fully empty target depends on has_page.
  if (!target.slug.isEmpty() || !target.anchor.isEmpty())
    window->show_target(target);
  else if (!window->has_page)
    window->show_target({});
  window->raise();
  window->activateWindow();
}

HelpWindow::HelpWindow(const QString& lang, QWidget* parent) : QWidget(parent, Qt::Window), lang(lang) {
  // Open help does not keep the program running once its other windows are closed, and closing
  // help last does not quit it.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(tr("Help — Kiv"));
  // Must come first: fill_tree, apply_fonts and apply_theme run on the widgets it creates.
  build_ui();
  fill_tree();
  new ThemeWhenShown(this, [this] { apply_theme(); });
  connect(&FontManager::instance(), &FontManager::fontsChanged, this, [this] {
    apply_fonts();
    apply_theme();
  });
  apply_fonts();
  apply_theme();

  QSize size = kInitialSize;
  // On a screen with 1280 x 680 available, the window opens at 960 x 680.
  if (const QScreen* screen = this->screen()) size = size.boundedTo(screen->availableGeometry().size());
  resize(size);
}

void HelpWindow::show_target(const HelpTarget& target) { navigate(target, 0); }

// Setting the text already in the field emits no textChanged, so it starts no new search.
void HelpWindow::set_query(const QString& text) { search_field->setText(text); }

void HelpWindow::build_ui() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(build_toolbar());

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  tree = new QTreeWidget(splitter);
  tree->setObjectName(QStringLiteral("helpTree"));
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  pages = new QStackedWidget(splitter);
  pages->setObjectName(QStringLiteral("helpPages"));
  build_pages();
  splitter->addWidget(tree);
  splitter->addWidget(pages);
  // Only the pages pane has a stretch factor, so it takes the extra width when the window grows
  // and the tree keeps its own.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({kTreeWidth, kPagesWidth});
  layout->addWidget(splitter, 1);

  // Created before connect_ui, which connects the search field to it.
  search_timer = new QTimer(this);
  search_timer->setSingleShot(true);
  search_timer->setInterval(kSearchPause);
  connect_ui();
  add_commands(layout);
}

QWidget* HelpWindow::build_toolbar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("helpToolbar"));
  bar->setAutoFillBackground(true);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 6, 8, 6);
  back_button = tool_button("helpBack", QStyle::SP_ArrowBack, tr("Back"), bar);
  forward_button = tool_button("helpForward", QStyle::SP_ArrowForward, tr("Forward"), bar);
  contents_button = tool_button("helpContents", QStyle::SP_DirHomeIcon, tr("Contents"), bar);
  // Both history lists start empty, so there is nowhere to go yet.
  back_button->setEnabled(false);
  forward_button->setEnabled(false);
  row->addWidget(back_button);
  row->addWidget(forward_button);
  row->addWidget(contents_button);
  row->addSpacing(8);

  search_field = new QLineEdit(bar);
  search_field->setObjectName(QStringLiteral("helpSearch"));
  search_field->setPlaceholderText(tr("Search help"));
  search_field->setMaxLength(kMaxQueryLength);
  search_field->setClearButtonEnabled(true);
  search_field->setMaximumWidth(kSearchFieldWidth);
  // The field takes the spare width up to its maximum; the stretch at the row's end takes what is
  // left and keeps the controls together.
  row->addWidget(search_field, 1);
  hint = new QLabel(tr("Type at least two characters"), bar);
  hint->setObjectName(QStringLiteral("helpHint"));
  hint->hide();
  row->addWidget(hint);
  row->addStretch();
  return bar;
}

void HelpWindow::build_pages() {
  view = new QTextBrowser(pages);
  view->setObjectName(QStringLiteral("helpArticle"));
  // The browser must not load a clicked link itself: anchorClicked hands it to follow, which goes
  // through the window's own history.
  view->setOpenLinks(false);
  view->setFrameShape(QFrame::NoFrame);
  chips = new ChipObject(this);
  // The handler belongs to this document's layout. Giving the view another document would mean
  // registering it again, or the chips would not be drawn.
  view->document()->documentLayout()->registerHandler(kChipObjectType, chips);
  view->viewport()->installEventFilter(this);
  // The order of the addWidget calls sets the stack indexes and must match kArticlePage (0),
  // kResultsPage (1) and kMissingPage (2).
  pages->addWidget(view);

  auto* results_page = new QWidget(pages);
  auto* column = new QVBoxLayout(results_page);
  column->setContentsMargins(36, 18, 36, 0);
  summary = new QLabel(results_page);
  summary->setObjectName(QStringLiteral("helpSummary"));
  // Otherwise the label would guess the format, and text that looks like HTML would be rendered
  // instead of shown as written.
  summary->setTextFormat(Qt::PlainText);
  results = new QListWidget(results_page);
  results->setObjectName(QStringLiteral("helpResults"));
  results->setWordWrap(true);
  results->setFrameShape(QFrame::NoFrame);
  results->viewport()->installEventFilter(this);
  column->addWidget(summary);
  column->addWidget(results, 1);
  pages->addWidget(results_page);

  pages->addWidget(build_missing_page());
}

QWidget* HelpWindow::build_missing_page() {
  auto* missing = new QWidget(pages);
  auto* column = new QVBoxLayout(missing);
  column->addStretch();
  auto* title = new QLabel(tr("Article not found"), missing);
  QFont font = title->font();
  font.setWeight(QFont::Bold);
  // A 10-point label font gives a 13-point title.
  font.setPointSizeF(font.pointSizeF() * kMissingTitleScale);
  title->setFont(font);
  column->addWidget(title, 0, Qt::AlignHCenter);
  missing_message = new QLabel(missing);
  missing_message->setObjectName(QStringLiteral("helpMissingMessage"));
  missing_message->setWordWrap(true);
  missing_message->setTextFormat(Qt::PlainText);
  // Centred inside a label as wide as the page: a wrapping label that a
  // layout centres is given the height of its unwrapped width and clips.
  missing_message->setAlignment(Qt::AlignHCenter);
  column->addWidget(missing_message);

  auto* buttons = new QHBoxLayout;
  auto* contents = new QPushButton(tr("Contents"), missing);
  auto* back = new QPushButton(tr("Back"), missing);
  // Calls navigate directly, because open_help with an empty target would leave the page on show
  // in place.
  connect(contents, &QPushButton::clicked, this, [this] { navigate({}, 0); });
  connect(back, &QPushButton::clicked, this, &HelpWindow::back);
  buttons->addStretch();
  buttons->addWidget(contents);
  buttons->addWidget(back);
  buttons->addStretch();
  column->addLayout(buttons);
  column->addStretch();
  return missing;
}

void HelpWindow::connect_ui() {
  connect(back_button, &QToolButton::clicked, this, &HelpWindow::back);
  connect(forward_button, &QToolButton::clicked, this, &HelpWindow::forward);
  connect(contents_button, &QToolButton::clicked, this, [this] { navigate({}, 0); });
  connect(view, &QTextBrowser::anchorClicked, this, &HelpWindow::follow);
  connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { open_tree_item(item); });
  connect(results, &QListWidget::itemActivated, this, &HelpWindow::open_result);
  connect(results, &QListWidget::itemClicked, this, &HelpWindow::open_result);
  // Each change restarts the single-shot timer: edits at 0, 100 and 180 ms give one search, at 330
  // ms. qOverload picks the start() that keeps the set interval.
  connect(search_field, &QLineEdit::textChanged, search_timer, qOverload<>(&QTimer::start));
  connect(search_timer, &QTimer::timeout, this, &HelpWindow::run_search);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), search_field);
  // Escape works wherever the focus is in the window. Clearing a non-empty field emits
  // textChanged, so run_search follows after the usual pause, now with empty text.
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, search_field, &QLineEdit::clear);
  tree->installEventFilter(this);
  results->installEventFilter(this);
}

void HelpWindow::add_commands(QVBoxLayout* layout) {
  auto* bar = new QMenuBar(this);
  layout->setMenuBar(bar);
  // setShortcuts with a standard key binds all the platform's key combinations for it, not just
  // the main one.
  auto add = [this](QMenu* menu, const QString& text, QKeySequence::StandardKey key, auto effect) {
    QAction* action = menu->addAction(text, this, effect);
    action->setShortcuts(key);
  };
  QMenu* file = bar->addMenu(tr("File"));
  // WA_DeleteOnClose is not set, so close() hides the window and keeps its state.
  add(file, tr("Close"), QKeySequence::Close, [this] { close(); });
  QMenu* edit = bar->addMenu(tr("Edit"));
  add(edit, tr("Copy"), QKeySequence::Copy, [this] { view->copy(); });
  add(edit, tr("Select All"), QKeySequence::SelectAll, [this] { view->selectAll(); });
  edit->addSeparator();
  add(edit, tr("Find"), QKeySequence::Find, [this] {
    search_field->setFocus();
    search_field->selectAll();
  });
  QMenu* zoom = bar->addMenu(tr("View"));
  add(zoom, tr("Zoom in"), QKeySequence::ZoomIn, [this] { view->zoomIn(); });
  add(zoom, tr("Zoom out"), QKeySequence::ZoomOut, [this] { view->zoomOut(); });
  QMenu* go = bar->addMenu(tr("Go"));
  add(go, tr("Back"), QKeySequence::Back, [this] { back(); });
  add(go, tr("Forward"), QKeySequence::Forward, [this] { forward(); });
}

// Fills the tree and section_of in one pass. If a slug is listed in two sections, the later label
// replaces the earlier one.
void HelpWindow::fill_tree() {
  for (const TocSection& section : load_toc(lang)) {
    auto* section_item = new QTreeWidgetItem(tree, {section.number + QLatin1String("  ") + section.title});
    // Enabled but not selectable: a section can be expanded, while selection is left to articles.
    // It carries no slug in UserRole.
    section_item->setFlags(Qt::ItemIsEnabled);
    // The same form as HelpHit::section, "3. Find and replace"; the tree rows use two spaces
    // instead of the dot.
    const QString label = section.number + QLatin1String(". ") + section.title;
    for (const TocItem& entry : section.items) {
      auto* item = new QTreeWidgetItem(section_item, {entry.number + QLatin1String("  ") + entry.title});
      item->setData(0, Qt::UserRole, entry.slug);
      section_of.insert(entry.slug, label);
    }
  }
}

// Resizes are watched on the viewports, whose width is what the content has to fit, and keys on
// the tree and list themselves, which hold the focus.
bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    // The article view is tested first because its filter is installed before results exists; its
    // events must not reach the results test while that pointer is null.
    if (watched == view->viewport())
      fit_column();
    else if (watched == results->viewport())
      fit_results();
  } else if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == tree) {
        // currentItem() is null while no row is current, so open_tree_item, like open_result
        // below, can be handed null.
        open_tree_item(tree->currentItem());
        return true;
      }
      if (watched == results) {
        open_result(results->currentItem());
        // Consuming the key keeps the list from also emitting itemActivated, which would open the
        // same result twice.
        return true;
      }
    }
  }
  // Resize events get here too, so the watched widget still handles them itself.
  return QWidget::eventFilter(watched, event);
}

}  // namespace kiv_app::help
