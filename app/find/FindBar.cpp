/*
 * Builds the find and replace bar and turns its controls into signals; the searching is left to
 * whoever receives them. The constructor's order matters: build_controls makes the widgets,
 * build_layout places them and wire connects them. Editing the search text emits needleChanged, a
 * toggle emits optionsChanged, and the buttons and Enter emit requests. The widgets themselves
 * hold the texts and options, and the getters read them from there. Replace mode and PDF mode work
 * on the same widgets by moving, showing or hiding them.
 */
#include "app/find/FindBar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/find/FindHistory.h"
#include "app/help/HelpTarget.h"
#include "app/widgets/ElidingLabel.h"
#include "app/widgets/ThemeWhenShown.h"

namespace kiv_app {

namespace {

// The dynamic property that names a control's part in the bar.
constexpr char kRoleProperty[] = "role";

QToolButton* tool_button(QWidget* parent, const QString& tooltip, bool checkable) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QStringLiteral("findToggle"));
  button->setFixedSize(FindBar::kToggleSize);
  // Without a focus policy a click leaves the keyboard focus where it is, so typing in a field can
  // go on after an option is switched.
  button->setFocusPolicy(Qt::NoFocus);
  button->setIconSize(QSize(FindBar::kIconSize, FindBar::kIconSize));
  button->setToolTip(tooltip);
  button->setCheckable(checkable);
  return button;
}

QToolButton* toggle(QWidget* parent, const QString& text, const QString& tooltip, const char* role,
                    bool checked) {
  QToolButton* button = tool_button(parent, tooltip, true);
  button->setText(text);
  button->setProperty(kRoleProperty, QString::fromLatin1(role));
  // Happens before wire connects the toggled signal, so the starting state does not emit
  // optionsChanged.
  button->setChecked(checked);
  return button;
}

QToolButton* chevron(QWidget* parent, const QString& tooltip) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QStringLiteral("findChevron"));
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedSize(FindBar::kChevronSize);
  button->setIconSize(QSize(FindBar::kIconSize, FindBar::kIconSize));
  button->setToolTip(tooltip);
  return button;
}

QPushButton* bar_button(QWidget* parent, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QStringLiteral("barBtn"));
  // Just the height is fixed; the width follows the text, which a translation may lengthen.
  button->setFixedHeight(FindBar::kButtonHeight);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

QLineEdit* field_edit(QWidget* parent, const QString& placeholder, const char* role) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QStringLiteral("findEdit"));
  edit->setPlaceholderText(placeholder);
  edit->setProperty(kRoleProperty, QString::fromLatin1(role));
  return edit;
}

// The frame around a field's line edit and its history chevron.
QFrame* field_frame(QWidget* parent, QLineEdit* edit, QToolButton* history) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QStringLiteral("findField"));
  frame->setFixedHeight(FindBar::kFieldHeight);
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(12, 0, 6, 0);
  row->setSpacing(8);
  // Both widgets were created as children of the bar. Moved into the frame, they are shown, hidden
  // and destroyed together with it.
  edit->setParent(frame);
  history->setParent(frame);
  row->addWidget(edit, 1);
  row->addWidget(history);
  return frame;
}

// A block at the right end of a row.
QHBoxLayout* right_block(QWidget* parent, QHBoxLayout* row) {
  auto* block = new QWidget(parent);
  // At least its width, so both rows' fields line up in English; wider where
  // a translation's button texts need more room than that.
  block->setMinimumWidth(FindBar::kBlockWidth);
  auto* layout = new QHBoxLayout(block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  // The stretch comes first, so what the callers add later is pushed to the right edge.
  layout->addStretch();
  row->addWidget(block);
  return layout;
}

}  // namespace

FindBar::FindBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("findBar"));
  setAttribute(Qt::WA_StyledBackground);
  help::set_context(this, help::kFindLink);
  build_controls();
  build_layout();
  wire();
  new ThemeWhenShown(this, [this] { apply_theme(); });
  // The bar starts as a plain search. These are the two widgets set_replace_visible switches, and
  // build_layout has already put the highlight toggle in the find row, which fits this state.
  replace_row->hide();
  find_label->hide();
  apply_theme();
}

// Makes the controls as children of the bar without placing them. Wrap around and highlight all
// start checked, the other toggles unchecked. The arrows and the close button hold no state, so
// they come from tool_button directly, uncheckable.
void FindBar::build_controls() {
  regex_toggle =
      toggle(this, QStringLiteral(".*"), tr("Regular expression (RE2 syntax)"), "regex", false);
  case_toggle = toggle(this, QStringLiteral("Aa"), tr("Match case"), "matchCase", false);
  word_toggle = toggle(this, QStringLiteral("\u201C\u201D"), tr("Whole word"), "wholeWord", false);
  wrap_toggle = toggle(this, {}, tr("Wrap around"), "wrap", true);
  in_selection_toggle = toggle(this, {}, tr("Find in selection"), "inSelection", false);
  highlight_toggle = toggle(this, {}, tr("Highlight all matches"), "highlightAll", true);
  preserve_case_toggle =
      toggle(this, QStringLiteral("AB"), tr("Preserve case"), "preserveCase", false);
  prev_button = tool_button(this, tr("Previous match (Shift+Enter, Shift+F3)"), false);
  next_button = tool_button(this, tr("Next match (Enter, F3)"), false);

  find_edit = field_edit(this, tr("Find"), "find");
  replace_edit = field_edit(this, tr("Replace"), "replace");
  // Events of both fields reach the bar's eventFilter before the line edits handle them.
  find_edit->installEventFilter(this);
  replace_edit->installEventFilter(this);
  find_history_button = chevron(this, tr("Recent searches"));
  replace_history_button = chevron(this, tr("Recent replacements"));
  find_field = field_frame(this, find_edit, find_history_button);
  replace_field = field_frame(this, replace_edit, replace_history_button);

  find_button = bar_button(this, tr("Find"));
  find_button->setProperty(kRoleProperty, QStringLiteral("findNext"));
  replace_button = bar_button(this, tr("Replace"));
  replace_all_button = bar_button(this, tr("Replace All"));
  replace_all_button->setToolTip(tr("Replace all matches in one undo group"));

  close_button = tool_button(this, tr("Close (Esc)"), false);
  // Replaces the name tool_button has set, as the next line does with the icon size.
  close_button->setObjectName(QStringLiteral("findClose"));
  close_button->setIconSize(QSize(kCloseIconSize, kCloseIconSize));
  close_button->setProperty(kRoleProperty, QStringLiteral("close"));

  // A long error message is elided rather than cut at the left.
  count_label = new ElidingLabel(this);
  count_label->setObjectName(QStringLiteral("findCount"));
  count_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  find_label = new QLabel(tr("Find:"), this);
  // Minimum rather than fixed widths: a translated label is never cut.
  find_label->setMinimumWidth(kFindLabelWidth);
  find_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  replace_label = new QLabel(tr("Replace:"), this);
  replace_label->setMinimumWidth(kReplaceLabelWidth);
  replace_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// The two rows have the same build: toggles, a label, a field that takes the spare width, and a
// right block with a shared minimum width. A control added to one block can widen it past that
// minimum and move the fields out of line.
void FindBar::build_layout() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 9, 14, 9);
  column->setSpacing(7);

  // Created without a parent; addLayout at the end of the row hands it to the column, which owns
  // it from then on.
  auto* find_row = new QHBoxLayout;
  find_row->setSpacing(10);
  find_toggles = new QHBoxLayout;
  find_toggles->setSpacing(5);
  for (QToolButton* button :
       {regex_toggle, case_toggle, word_toggle, wrap_toggle, in_selection_toggle, highlight_toggle})
    find_toggles->addWidget(button);
  find_row->addLayout(find_toggles);
  find_row->addWidget(find_label);
  find_row->addWidget(find_field, 1);
  QHBoxLayout* find_block = right_block(this, find_row);
  find_block->addWidget(count_label);
  auto* arrows = new QHBoxLayout;
  arrows->setSpacing(4);
  arrows->addWidget(prev_button);
  arrows->addWidget(next_button);
  find_block->addLayout(arrows);
  find_block->addWidget(find_button);
  find_block->addWidget(close_button);
  column->addLayout(find_row);

  // A widget rather than a bare layout, so that one call can hide the whole row.
  replace_row = new QWidget(this);
  auto* replace_layout = new QHBoxLayout(replace_row);
  replace_layout->setContentsMargins(0, 0, 0, 0);
  replace_layout->setSpacing(10);
  replace_toggles = new QHBoxLayout;
  replace_toggles->setSpacing(5);
  replace_toggles->addWidget(preserve_case_toggle);
  replace_layout->addLayout(replace_toggles);
  replace_layout->addWidget(replace_label);
  replace_layout->addWidget(replace_field, 1);
  QHBoxLayout* replace_block = right_block(replace_row, replace_layout);
  replace_block->addWidget(replace_button);
  replace_block->addWidget(replace_all_button);
  // An empty spacer in the place where the find row has its close button.
  auto* close_column = new QWidget(replace_row);
  close_column->setFixedWidth(16);
  replace_block->addWidget(close_column);
  column->addWidget(replace_row);
}

void FindBar::wire() {
  // Shared by Enter in either field and the Find button. The arrows below emit the same signal
  // without push_needle; +1 asks for the next match and -1 for the previous one.
  const auto find_next = [this] {
    push_needle();
    emit findRequested(+1);
  };
  connect(find_edit, &QLineEdit::returnPressed, this, find_next);
  connect(replace_edit, &QLineEdit::returnPressed, this, find_next);
  connect(find_button, &QPushButton::clicked, this, find_next);
  connect(next_button, &QToolButton::clicked, this, [this] { emit findRequested(+1); });
  connect(prev_button, &QToolButton::clicked, this, [this] { emit findRequested(-1); });
  connect(replace_button, &QPushButton::clicked, this, [this] {
    push_needle();
    push_replacement();
    // Carries just the case and whole-word options. A receiver that also needs the regular
    // expression, wrap, selection or preserve-case state has to ask the getters.
    emit replaceRequested(needle(), replacement(), case_sensitive(), whole_word());
  });
  connect(replace_all_button, &QPushButton::clicked, this, [this] {
    push_needle();
    push_replacement();
    emit replaceAllRequested(needle(), replacement(), case_sensitive(), whole_word());
  });
  connect(close_button, &QToolButton::clicked, this, [this] {
    // Comes before the signal, so that it is finished when a receiver reacts to the close request.
    commit_current();
    emit closeRequested();
  });
  connect(find_history_button, &QToolButton::clicked, this, [this] {
    // The history is looked up at the click and not when the bar is wired, so entries added since
    // then are included.
    show_history(find_history_button, find_edit, FindHistory::instance().needles);
  });
  connect(replace_history_button, &QToolButton::clicked, this, [this] {
    show_history(replace_history_button, replace_edit, FindHistory::instance().replacements);
  });
  connect(find_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
    // A change made while `stepping` is set keeps the history index and skips note_needle_edit.
    // Other changes, setNeedle included, put the index back to -1. Receivers hear of the new
    // needle in both cases.
    if (!stepping) {
      needle_history_index = -1;
      note_needle_edit(text);
    }
    emit_needle_changed(text);
  });
  connect(replace_edit, &QLineEdit::textChanged, this, [this] {
    // No signal reports an edited replacement: its text travels with the replace requests.
    if (!stepping) replacement_history_index = -1;
  });
  for (QToolButton* button : {regex_toggle, case_toggle, word_toggle, wrap_toggle,
                              in_selection_toggle, highlight_toggle, preserve_case_toggle}) {
    // The button is captured by value, because on_toggled must know which toggle changed and the
    // loop variable is gone by then.
    connect(button, &QToolButton::toggled, this, [this, button] { on_toggled(button); });
  }
}

void FindBar::on_toggled(QToolButton* toggle) {
  // A regular expression and a search in the selection exclude each other:
  // the toggle just checked wins.
  if (regex_toggle->isChecked() && in_selection_toggle->isChecked()) {
    QToolButton* other = toggle == regex_toggle ? in_selection_toggle : regex_toggle;
    // Keeps the forced uncheck from calling on_toggled again, so that one click emits
    // optionsChanged once.
    const QSignalBlocker blocker(other);
    other->setChecked(false);
  }
  // Switching the regular expression off makes the selection toggle available again but does not
  // check it again.
  in_selection_toggle->setEnabled(!regex_toggle->isChecked());
  rebuild_icons();
  // Emitted last, when the exclusion is settled, so a receiver that reads the getters does not
  // find both options on.
  emit optionsChanged();
}

void FindBar::emit_needle_changed(const QString& text) {
  emit needleChanged(text, case_sensitive(), whole_word());
}

// The highlight toggle has its place in the replace row while that row is visible and in the find
// row otherwise.
void FindBar::set_replace_visible(bool visible) {
  replace_visible = visible;
  QHBoxLayout* from = visible ? find_toggles : replace_toggles;
  QHBoxLayout* to = visible ? replace_toggles : find_toggles;
  from->removeWidget(highlight_toggle);
  to->addWidget(highlight_toggle);
  // The two layouts belong to different widgets, so the move changes the toggle's parent. Qt hides
  // a widget when its parent changes, hence the explicit show.
  highlight_toggle->show();
  replace_row->setVisible(visible);
  find_label->setVisible(visible);
}

void FindBar::set_pdf_mode(bool on) {
  // Must come before the loop, because set_replace_visible shows the highlight toggle, which the
  // loop then hides. Leaving PDF mode shows the three toggles again but does not reopen the
  // replace row.
  if (on) set_replace_visible(false);
  for (QToolButton* button : {regex_toggle, in_selection_toggle, highlight_toggle})
    button->setVisible(!on);
}

void FindBar::set_search_enabled(bool enabled) {
  // The element type is spelled out because the pointers are of different widget classes. The
  // close button is not in the list, so the bar can still be closed while searching is disabled;
  // the replace field and the two replace buttons keep their state as well.
  for (QWidget* widget : std::initializer_list<QWidget*>{
           regex_toggle, case_toggle, word_toggle, wrap_toggle, highlight_toggle,
           preserve_case_toggle, prev_button, next_button, find_history_button,
           replace_history_button, find_edit, find_button})
    widget->setEnabled(enabled);
  // In-selection stays off while a regular expression is on, as the toggles keep it.
  in_selection_toggle->setEnabled(enabled && !regex_toggle->isChecked());
}

// Takes the same path as typing, through textChanged. Setting the text that is already there
// changes nothing and so emits nothing.
void FindBar::setNeedle(const QString& text) { find_edit->setText(text); }

void FindBar::focusNeedle() {
  find_edit->setFocus(Qt::OtherFocusReason);
  // With the old needle selected, the next key typed replaces it.
  find_edit->selectAll();
}

// These getters read the widgets directly, so they are right even after a change made with signals
// blocked, as on_toggled does.
QString FindBar::needle() const { return find_edit->text(); }
QString FindBar::replacement() const { return replace_edit->text(); }
bool FindBar::case_sensitive() const { return case_toggle->isChecked(); }
bool FindBar::whole_word() const { return word_toggle->isChecked(); }
bool FindBar::use_regex() const { return regex_toggle->isChecked(); }
bool FindBar::wrap_around() const { return wrap_toggle->isChecked(); }
bool FindBar::find_in_selection() const { return in_selection_toggle->isChecked(); }
bool FindBar::highlight_matches() const { return highlight_toggle->isChecked(); }
bool FindBar::preserve_case() const { return preserve_case_toggle->isChecked(); }

}  // namespace kiv_app
