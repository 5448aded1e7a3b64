// The built-in help viewer: one top-level window per process, in the
// interface language the program started with. A toolbar with Back,
// Forward, Contents and a search field; the table of contents as a tree;
// and a stack of three pages: the article view, the search results and the
// not-found page. It keeps a history of at most 50 pages behind, follows
// links between articles, hands web links to the desktop, and follows the
// theme and the editor font.
//
//   help::open_help(help::kFindLink);   // the Help menu, F1, banner buttons
//
// Closing the window only hides it; its page and history are there at the
// next open_help. GUI thread only.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include "app/help/HelpTarget.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QTextBlock;
class QTextBrowser;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;
class QVBoxLayout;

namespace kiv_app::help {

class ChipObject;
struct ArticleMeta;
struct HelpHit;

// Shows the help window (creating it on first use, in the language of
// active_ui_language) at `target`, raised and active. The empty target
// shows the home page on a window that has shown nothing yet and leaves the
// page on show alone otherwise.
void open_help(const HelpTarget& target);

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  // A window for `lang` ("en", "ru" or "es"), which never changes.
  explicit HelpWindow(const QString& lang, QWidget* parent = nullptr);

  // Navigates to `target` at the top of the page.
  void show_target(const HelpTarget& target);
  // Puts `text` into the search field, which searches after the same pause
  // as typing.
  void set_query(const QString& text);

  // The article view's vertical scroll position.
  int scroll() const;
  // The target on show, also while the not-found page shows it.
  const HelpTarget& current_target() const { return current; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend void open_help(const HelpTarget& target);

  struct Visit {
    HelpTarget target;
    int scroll = 0;  // the article view's position when the page was left
  };

  // Construction and layout (HelpWindow.cpp).
  void build_ui();
  QWidget* build_toolbar();
  void build_pages();
  QWidget* build_missing_page();
  void connect_ui();
  void add_commands(QVBoxLayout* layout);
  void fill_tree();

  // Theme and fonts (HelpWindowTheme.cpp).
  void apply_theme();
  void apply_fonts();

  // History and links (HelpWindowNavigation.cpp).
  void navigate(const HelpTarget& target, int scroll_to);
  void back();
  void forward();
  void follow(const QUrl& url);
  void open_tree_item(QTreeWidgetItem* item);
  void select_in_tree(const QString& slug);
  void show_not_found(const QString& label);

  // The article view's content (HelpWindowRender.cpp).
  void render(const HelpTarget& target, int scroll_to);
  void add_header(const ArticleMeta& meta, const QString& section_label);
  void fit_column();
  void highlight_query(bool scroll_to_first);
  void highlight_heading(int heading);

  // The results page (HelpWindowResults.cpp).
  void run_search();
  QString result_row(const HelpHit& hit, const QString& query_text) const;
  void fit_results();
  void open_result(QListWidgetItem* item);

  static constexpr int kArticlePage = 0;
  static constexpr int kResultsPage = 1;
  static constexpr int kMissingPage = 2;

  QString lang;
  QHash<QString, QString> section_of;  // slug -> "3. Find and replace"
  HelpTarget current;
  bool has_page = false;  // set by the first render
  int page = kArticlePage;
  int page_before_search = kArticlePage;
  QList<Visit> back_list;     // oldest first, at most kMaxHistory
  QList<Visit> forward_list;  // the next one last
  QString query;              // highlighted in the article view; set by opening a hit
  int body_start = 0;         // where the article proper begins, after the breadcrumb

  QToolButton* back_button = nullptr;
  QToolButton* forward_button = nullptr;
  QToolButton* contents_button = nullptr;
  QLineEdit* search_field = nullptr;
  QLabel* hint = nullptr;
  QTimer* search_timer = nullptr;
  QTreeWidget* tree = nullptr;
  QStackedWidget* pages = nullptr;
  QTextBrowser* view = nullptr;
  QLabel* summary = nullptr;
  QListWidget* results = nullptr;
  QLabel* missing_message = nullptr;
  ChipObject* chips = nullptr;
};

}  // namespace kiv_app::help
