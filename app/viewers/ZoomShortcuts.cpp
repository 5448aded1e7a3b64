/*
 * Creates one QAction per zoom command on the owner widget, connects it to the matching ZoomModel
 * call and collects the key sequences for the caller. The handlers keep the raw model pointer, so
 * the model must live as long as the actions can fire.
 */
#include "app/viewers/ZoomShortcuts.h"

#include <QAction>
#include <QWidget>

#include <functional>

#include "app/viewers/ZoomModel.h"

namespace kiv_app {

QList<QKeySequence> add_zoom_shortcuts(QWidget* owner, ZoomModel* model) {
  QList<QKeySequence> taken;
  const auto add = [owner, &taken](const QList<QKeySequence>& wanted, std::function<void()> act) {
    QList<QKeySequence> keys;
    // Drops the appended extra where the platform's own list already holds it, for example Ctrl+=.
    // Only this command's list is checked, not the sequences of the other commands.
    for (const QKeySequence& key : wanted)
      if (!key.isEmpty() && !keys.contains(key)) keys.append(key);
    taken += keys;
    auto* action = new QAction(owner);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(action, &QAction::triggered, owner, std::move(act));
    owner->addAction(action);
  };
  const auto platform = [](QKeySequence::StandardKey key, const QKeySequence& extra) {
    return QKeySequence::keyBindings(key) << extra;
  };
  add({QKeySequence(Qt::CTRL | Qt::Key_0)}, [model] { model->actual_size(); });
  add({QKeySequence(Qt::CTRL | Qt::Key_1)}, [model] { model->request_fit(FitMode::Width); });
  add({QKeySequence(Qt::CTRL | Qt::Key_2)}, [model] { model->request_fit(FitMode::Page); });
  add(platform(QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)), [model] { model->step_up(); });
  add(platform(QKeySequence::ZoomOut, QKeySequence(Qt::CTRL | Qt::Key_Minus)), [model] { model->step_down(); });
  return taken;
}

}  // namespace kiv_app
