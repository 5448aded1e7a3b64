#include "app/shell/Modal.h"

#include <QDialog>

#include <utility>

namespace kiv_app::modal {
namespace {

Answerer& installed() {
  static Answerer answerer;
  return answerer;
}

}  // namespace

int exec(QDialog& dialog) {
  if (const Answerer& answerer = installed()) return answerer(dialog);
  return dialog.exec();
}

Answerer set_answerer(Answerer answerer) {
  return std::exchange(installed(), std::move(answerer));
}

}  // namespace kiv_app::modal
