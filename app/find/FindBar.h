// The in-document find and replace bar of the text, rich-text and PDF tabs.
// It searches nothing itself: it collects the needle, the replacement and
// seven option toggles, keeps the shared FindHistory, and turns keys and
// clicks into signals; the tab searches and answers with status texts.
//
//   connect(bar, &FindBar::findRequested, tab, &Tab::handle_find_requested);
//   bar->set_replace_visible(true);
//   bar->show();
//   bar->focusNeedle();
//   ...
//   bar->setStatus(tr("3 of 12"));
//
// Keys in either field: Return finds the next match (recording the needle),
// Shift+Return the previous one, Escape records the texts and asks to close,
// Up and Down step through the field's history.
#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kiv_app {

class ElidingLabel;

class FindBar : public QWidget {
  Q_OBJECT

 public:
  // Geometry, px: toggles and the arrow and close buttons, their icons, the
  // fields, the push buttons, the history chevrons, the blocks at the right
  // of both rows and the two row labels (their widths line the fields up).
  static constexpr QSize kToggleSize{32, 28};
  static constexpr int kIconSize = 15;
  static constexpr int kCloseIconSize = 16;
  static constexpr int kFieldHeight = 30;
  static constexpr int kButtonHeight = 28;
  static constexpr QSize kChevronSize{19, 24};
  static constexpr int kBlockWidth = 318;
  static constexpr int kFindLabelWidth = 54;
  static constexpr int kReplaceLabelWidth = 165;

  explicit FindBar(QWidget* parent = nullptr);

  // Shows or hides the replace row (and the "Find:" label); the highlight
  // toggle sits in whichever row is the last.
  void set_replace_visible(bool visible);
  // On: no replace row and no regex, in-selection or highlight toggles. Off
  // brings the toggles back but not the replace row.
  void set_pdf_mode(bool on);
  // Enables or disables everything that searches; the replace field, the
  // replace buttons and the close button stay as they are.
  void set_search_enabled(bool enabled);

  // Puts `text` in the find field; needleChanged follows as for typing.
  void setNeedle(const QString& text);
  // Focuses the find field with its whole text selected.
  void focusNeedle();
  // A match count or similar, in the dim text colour.
  void setStatus(const QString& text);
  // An error (a bad regular expression), in the warning colour until the
  // next setStatus.
  void setErrorStatus(const QString& text);

  QString needle() const;
  QString replacement() const;
  bool case_sensitive() const;
  bool whole_word() const;
  bool use_regex() const;
  bool wrap_around() const;
  bool find_in_selection() const;
  bool highlight_matches() const;
  bool preserve_case() const;

  void apply_theme();
  // Key handling of the two fields.
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  void needleChanged(const QString& needle, bool case_sensitive, bool whole_word);
  void optionsChanged();
  // +1 for the next match, -1 for the previous one.
  void findRequested(int direction);
  void replaceRequested(const QString& needle, const QString& replacement, bool case_sensitive,
                        bool whole_word);
  void replaceAllRequested(const QString& needle, const QString& replacement, bool case_sensitive,
                           bool whole_word);
  void closeRequested();

 private:
  void build_controls();
  void build_layout();
  void wire();
  void on_toggled(QToolButton* toggle);
  void rebuild_icons();
  void emit_needle_changed(const QString& text);
  void push_needle();
  void push_replacement();
  // Records the needle (and the replacement while the replace row shows).
  void commit_current();
  // Records a finished needle when the user starts a different one.
  void note_needle_edit(const QString& text);
  void cycle_history(QLineEdit* edit, const QList<QString>& list, int& index, int step);
  void show_history(QToolButton* button, QLineEdit* edit, const QList<QString>& list);

  QToolButton* regex_toggle;
  QToolButton* case_toggle;
  QToolButton* word_toggle;
  QToolButton* wrap_toggle;
  QToolButton* in_selection_toggle;
  QToolButton* highlight_toggle;
  QToolButton* preserve_case_toggle;
  QToolButton* prev_button;
  QToolButton* next_button;
  QFrame* find_field;
  QFrame* replace_field;
  QLineEdit* find_edit;
  QLineEdit* replace_edit;
  QToolButton* find_history_button;
  QToolButton* replace_history_button;
  QPushButton* find_button;
  QPushButton* replace_button;
  QPushButton* replace_all_button;
  QToolButton* close_button;
  ElidingLabel* count_label;
  QLabel* find_label;
  QLabel* replace_label;
  QWidget* replace_row;
  QHBoxLayout* find_toggles;
  QHBoxLayout* replace_toggles;
  bool replace_visible = false;
  bool error_status = false;
  int needle_history_index = -1;  // -1: not stepping
  int replacement_history_index = -1;
  QString last_needle;    // the needle last recorded as typed
  bool stepping = false;  // a history step is writing into a field
};

}  // namespace kiv_app
