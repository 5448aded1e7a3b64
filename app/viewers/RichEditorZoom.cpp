// The rich-text tab's zoom and its shortcuts: one model, shown by the toolbar's control and
// applied to the page, changed by the control, Ctrl+wheel on the page and
// the tab's zoom shortcuts, and a fit mode kept current as the page is
// resized; the link shortcuts beside them.
#include <QAction>
#include <QKeySequence>

#include "app/viewers/PaperTextEdit.h"
#include "app/viewers/RichEditorWidget.h"
#include "app/viewers/ZoomControl.h"

namespace kiv_app {

void RichEditorWidget::setup_zoom() {
  zoom_model_ = new ZoomModel(this);
  zoom_control_->bind(zoom_model_);
  connect(zoom_model_, &ZoomModel::changed, this, &RichEditorWidget::on_zoom_changed);
  connect(zoom_model_, &ZoomModel::fitRequested, this, &RichEditorWidget::recompute_fit);
  connect(paper_, &PaperTextEdit::ctrlWheelZoomed, zoom_model_, &ZoomModel::apply_wheel);
  connect(paper_, &PaperTextEdit::viewportResized, this, [this] {
    if (zoom_model_->fit() != FitMode::None) recompute_fit(zoom_model_->fit());
  });

  // Only while the focus is inside this tab: another tab's editor keeps
  // its own meaning of these keys.
  const auto add = [this](const QList<QKeySequence>& wanted, auto slot) {
    // A platform whose standard sequence is the fixed one gets it once:
    // Qt treats a sequence given twice as ambiguous and runs neither.
    QList<QKeySequence> keys;
    for (const QKeySequence& key : wanted)
      if (!key.isEmpty() && !keys.contains(key)) keys.append(key);
    auto* action = new QAction(this);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, slot);
    addAction(action);
  };
  add({QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { zoom_model_->actual_size(); });
  add({QKeySequence(Qt::CTRL | Qt::Key_1)}, [this] { zoom_model_->request_fit(FitMode::Width); });
  add({QKeySequence(Qt::CTRL | Qt::Key_2)}, [this] { zoom_model_->request_fit(FitMode::Page); });
  add({QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)}, [this] { zoom_model_->step_up(); });
  add({QKeySequence(QKeySequence::ZoomOut), QKeySequence(Qt::CTRL | Qt::Key_Minus)},
      [this] { zoom_model_->step_down(); });
  add({QKeySequence(Qt::CTRL | Qt::Key_K)}, [this] { link_action(); });
  add({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K)}, [this] { remove_link(); });
}

void RichEditorWidget::on_zoom_changed(int percent, FitMode) { paper_->set_zoom_percent(percent); }

void RichEditorWidget::recompute_fit(FitMode mode) {
  zoom_model_->set_fit_percent(mode == FitMode::Page ? paper_->fit_page_percent() : paper_->fit_width_percent());
}

}  // namespace kiv_app
