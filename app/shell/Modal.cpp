/*
 * Holds one replaceable answerer for dialogs and one for menus, and asks it on each call before
 * falling back to Qt's own exec.
 */
#include "app/shell/Modal.h"

#include <QDialog>
#include <QMenu>

#include <utility>

namespace kiv_app::modal {
namespace {

// Built on first use, so it exists however early an answerer is set.
Answerer& installed() {
  static Answerer answerer;
  return answerer;
}

MenuAnswerer& installed_menu_answerer() {
  static MenuAnswerer answerer;
  return answerer;
}

}  // namespace

int exec(QDialog& dialog) {
  if (const Answerer& answerer = installed()) return answerer(dialog);
  return dialog.exec();
}

// Handing back the previous answerer lets a caller restore it afterwards.
Answerer set_answerer(Answerer answerer) {
  return std::exchange(installed(), std::move(answerer));
}

QAction* exec_menu(QMenu& menu, const QPoint& global_position) {
  if (const MenuAnswerer& answerer = installed_menu_answerer()) return answerer(menu, global_position);
  return menu.exec(global_position);
}

MenuAnswerer set_menu_answerer(MenuAnswerer answerer) {
  return std::exchange(installed_menu_answerer(), std::move(answerer));
}

}  // namespace kiv_app::modal
