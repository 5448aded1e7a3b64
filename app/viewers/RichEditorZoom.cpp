// The rich-text tab's zoom and its shortcuts: one model, shown by the toolbar's control and
// applied to the page, changed by the control, Ctrl+wheel on the page and
// the tab's zoom shortcuts, and a fit mode kept current as the page is
// resized; the link shortcuts beside them.
#include <QAction>
#include <QKeySequence>

#include "app/viewers/PaperTextEdit.h"
#include "app/viewers/RichEditorWidget.h"
#include "app/viewers/ZoomControl.h"
#include "app/viewers/ZoomShortcuts.h"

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

  add_zoom_shortcuts(this, zoom_model_);
  // Like the zoom keys, only while the focus is inside this tab.
  const auto add = [this](const QKeySequence& key, auto slot) {
    auto* action = new QAction(this);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, slot);
    addAction(action);
  };
  add(QKeySequence(Qt::CTRL | Qt::Key_K), [this] { link_action(); });
  add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K), [this] { remove_link(); });
}

void RichEditorWidget::on_zoom_changed(int percent, FitMode) { paper_->set_zoom_percent(percent); }

void RichEditorWidget::recompute_fit(FitMode mode) {
  zoom_model_->set_fit_percent(mode == FitMode::Page ? paper_->fit_page_percent() : paper_->fit_width_percent());
}

}  // namespace kiv_app
