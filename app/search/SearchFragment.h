// The preview under the find-in-files results: the selected hit's file
// around its line, every match of that line highlighted, with steps between
// them, copying, and a button that asks to open the file at the match.
//
//   auto* fragment = new SearchFragment(plugins, splitter);
//   fragment->show_target(target);   // a result was selected
//   connect(fragment, &SearchFragment::openRequested, window, &Window::open_at);
//
// Three pages: a plain file in a read-only editor widget in its fragment
// look (so large files are mapped and indexed progressively as in a tab);
// a rich document's text, extracted on the fragment's own one-thread pool,
// in a read-only plain-text view; and the "File unavailable" page. A file
// is loaded again only when its path, size or modification time changed.
// GUI thread only; the extraction's result comes back queued and is dropped
// when a newer target, clear or the destructor raised the generation.
//
// Source files: construction, look, keys and the pages
// (SearchFragment.cpp); showing and placing a target
// (SearchFragmentTarget.cpp).
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <optional>

#include "app/search/SearchFilterRecords.h"

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;

namespace editor {
class PluginManager;
}

namespace kiv_app {

class EditorWidget;

class SearchFragment : public QWidget {
  Q_OBJECT

 public:
  // The pages of the stack.
  static constexpr int kEditorPage = 0;
  static constexpr int kExtractedPage = 1;
  static constexpr int kUnavailablePage = 2;
  // The hit shows as the fourth visible line.
  static constexpr int kRowsAboveHit = 3;
  // The most of one line the preview reads to place a hit: a file may be
  // one line gigabytes long.
  static constexpr qint64 kMaxLineBytes = 1048576;

  SearchFragment(editor::PluginManager& manager, QWidget* parent = nullptr);
  // Raises the generation, then waits for a running extraction to stop.
  ~SearchFragment() override;

  // Shows `target`: loads or extracts its file when that changed, places the
  // hit and highlights its line's matches.
  void show_target(const FragmentTarget& target);
  // Forgets the target and shows a blank page.
  void clear();
  // Forgets the loaded content and shows "File unavailable".
  void show_unavailable();
  void apply_theme();
  // Moves to the match `delta` away, wrapping; nothing with fewer than 2.
  void step(int delta);
  // On the visible page; nothing on the unavailable one.
  void copy();
  void select_all();
  bool has_selection() const;

  EditorWidget* editor() const { return editor_; }
  QPlainTextEdit* extracted() const { return extracted_; }
  QStackedWidget* stack() const { return stack_; }
  const FragmentTarget& target() const { return target_; }
  // The shown line's matches as (column, length) in UTF-16 units.
  const QList<QPair<int, int>>& spans() const { return spans_; }
  int current() const { return current_; }
  int shown_line() const { return shown_line_; }

 signals:
  // `line0` is 0-based, -1 for a rich document (no position).
  void openRequested(const QString& path, int line0, int column);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void extract(quint64 generation, const QString& path, qint64 size, qint64 mtime_ms);
  void on_extracted(quint64 generation, const QString& path, qint64 size, qint64 mtime_ms,
                    const std::optional<QString>& text);
  // Shown line, beyond end and the spans of the current target.
  void place_target();
  // Labels, buttons, highlights and, with `reveal`, the scroll position.
  void apply_current(bool reveal);
  void highlight_plain(int line);
  void highlight_editor(int line, const QString& text);
  // The editor document's line `line` without its break, at most
  // kMaxLineBytes of it; empty for a negative line.
  QString editor_line(int line) const;
  void on_index_finalized();
  void open_current();
  void forget_loaded();

  editor::PluginManager& manager_;
  EditorWidget* editor_ = nullptr;
  QPlainTextEdit* extracted_ = nullptr;
  QLabel* unavailable_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QWidget* header_ = nullptr;
  QLabel* dot_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* position_ = nullptr;
  QLabel* count_ = nullptr;
  QToolButton* prev_ = nullptr;
  QToolButton* next_ = nullptr;
  QToolButton* open_ = nullptr;
  FragmentTarget target_;
  QString loaded_path_;  // whose content page 0 or 1 holds; empty for none
  qint64 loaded_size_ = 0;
  qint64 loaded_mtime_ms_ = 0;
  QList<QPair<int, int>> spans_;
  int shown_line_ = 0;         // the target line clamped to the document
  bool beyond_end_ = false;    // the target line is at or past the end
  bool stale_ = false;         // the file changed since the search
  bool reveal_pending_ = false;  // move to the hit once the line index is complete
  int current_ = -1;
  std::atomic<quint64> generation_{0};
  QThreadPool pool_;
};

}  // namespace kiv_app
