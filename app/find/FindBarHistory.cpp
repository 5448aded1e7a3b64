// The find bar's keys and its use of the shared history: recording needles
// and replacements, stepping through them with Up and Down, and the menus of
// the history chevrons.
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include "app/find/FindBar.h"
#include "app/find/FindHistory.h"

namespace kiv_app {

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
  if ((watched != find_edit && watched != replace_edit) || event->type() != QEvent::KeyPress)
    return QWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  FindHistory& history = FindHistory::instance();
  const bool in_find = watched == find_edit;
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Without Shift the field's returnPressed finds the next match.
      if (!(key->modifiers() & Qt::ShiftModifier)) break;
      emit findRequested(-1);
      return true;
    case Qt::Key_Escape:
      commit_current();
      emit closeRequested();
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const int step = key->key() == Qt::Key_Up ? +1 : -1;
      if (in_find) {
        cycle_history(find_edit, history.needles, needle_history_index, step);
      } else {
        cycle_history(replace_edit, history.replacements, replacement_history_index, step);
      }
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void FindBar::push_needle() { FindHistory::push(FindHistory::instance().needles, needle()); }

void FindBar::push_replacement() {
  FindHistory::push(FindHistory::instance().replacements, replacement());
}

void FindBar::commit_current() {
  push_needle();
  if (replace_visible) push_replacement();
  last_needle = needle();
}

void FindBar::note_needle_edit(const QString& text) {
  // Deleting from the end keeps the longer text as the one to record.
  if (last_needle.startsWith(text)) return;
  if (!text.startsWith(last_needle))
    FindHistory::push(FindHistory::instance().needles, last_needle);
  last_needle = text;
}

void FindBar::cycle_history(QLineEdit* edit, const QList<QString>& list, int& index, int step) {
  if (list.isEmpty()) return;
  stepping = true;
  index += step;
  if (index < 0) {
    index = -1;
    edit->clear();
  } else if (index >= list.size()) {
    index = static_cast<int>(list.size()) - 1;
  } else {
    edit->setText(list.at(index));
    edit->selectAll();
  }
  stepping = false;
  if (edit == find_edit) last_needle = edit->text();
}

void FindBar::show_history(QToolButton* button, QLineEdit* edit, const QList<QString>& list) {
  if (list.isEmpty()) {
    edit->setFocus(Qt::OtherFocusReason);
    return;
  }
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const QString& entry : list) {
    // "&" would turn into a mnemonic underline.
    QString shown = entry;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    connect(menu->addAction(shown), &QAction::triggered, this, [edit, entry] {
      edit->setText(entry);
      edit->setFocus(Qt::OtherFocusReason);
      edit->selectAll();
    });
  }
  menu->popup(button->mapToGlobal(button->rect().bottomLeft() + QPoint(0, 1)));
}

}  // namespace kiv_app
