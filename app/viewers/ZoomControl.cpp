/*
 * Builds a bar of two step buttons round a percentage button and ties it to a ZoomModel in a loop.
 * Clicks go to the model, and its changed signal comes back to on_model_changed, which rewrites
 * the percentage and the enabled state of the step buttons. The popup menu joins the same loop,
 * its choices going straight to the model. menu_open_ is shared by the menu and the colours:
 * open_menu and note_menu_closed set it first and then call apply_theme, which reads it. Until
 * bind has given a model, open_menu does nothing.
 */
#include "app/viewers/ZoomControl.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>

#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"
#include "app/viewers/ZoomIcon.h"
#include "app/viewers/ZoomMenu.h"

namespace kiv_app {

namespace {

// The name is what the selectors in apply_theme match, so a renamed button loses its style.
// NoFocus leaves the keyboard focus where it was when the button is clicked.
QToolButton* make_button(QWidget* parent, const char* name, const QString& tip, int icon_size) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setIconSize(QSize(icon_size, icon_size));
  button->setToolTip(tip);
  return button;
}

QFrame* make_divider(QWidget* parent) {
  auto* divider = new QFrame(parent);
  divider->setObjectName(QStringLiteral("zoomDiv"));
  divider->setFrameShape(QFrame::VLine);
  divider->setFrameShadow(QFrame::Plain);
  divider->setFixedWidth(1);
  return divider;
}

}  // namespace

ZoomControl::ZoomControl(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("zoomControl"));
  // A QWidget subclass does not draw the border and background of a style sheet without this
  // attribute.
  setAttribute(Qt::WA_StyledBackground);
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  zoom_out_ = make_button(this, "zoomOut", tr("Zoom out \u00b7 Ctrl \u2212"), kStepIcon);
  zoom_out_->setFixedWidth(kStepWidth);
  zoom_pct_ = make_button(this, "zoomPct", tr("Zoom level"), kChevronIcon);
  zoom_pct_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The chevron sits right of the text.
  zoom_pct_->setLayoutDirection(Qt::RightToLeft);
  zoom_pct_->setText(QStringLiteral("%1%").arg(ZoomModel::kDefaultZoom));
  zoom_in_ = make_button(this, "zoomIn", tr("Zoom in \u00b7 Ctrl +"), kStepIcon);
  zoom_in_->setFixedWidth(kStepWidth);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(zoom_out_);
  layout->addWidget(make_divider(this));
  layout->addWidget(zoom_pct_);
  layout->addWidget(make_divider(this));
  layout->addWidget(zoom_in_);

  // Runs after the buttons are made, because it ends by setting their icons.
  apply_theme();
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &ZoomControl::apply_theme);
}

// Meant to be called once: connections add up, and the menu is wired to the model only when it is
// first made.
void ZoomControl::bind(ZoomModel* model) {
  model_ = model;
  if (model == nullptr) return;
  connect(zoom_out_, &QToolButton::clicked, model, &ZoomModel::step_down);
  connect(zoom_in_, &QToolButton::clicked, model, &ZoomModel::step_up);
  connect(zoom_pct_, &QToolButton::clicked, this, &ZoomControl::toggle_menu);
  connect(model, &ZoomModel::changed, this, &ZoomControl::on_model_changed);
  // The signal reports only later changes, so the present state is fetched by hand.
  on_model_changed(model->zoom(), model->fit());
}

void ZoomControl::on_model_changed(int zoom, FitMode fit) {
  zoom_pct_->setText(QStringLiteral("%1%").arg(zoom));
  zoom_out_->setEnabled(zoom > ZoomModel::kMinZoom);
  zoom_in_->setEnabled(zoom < ZoomModel::kMaxZoom);
  // A hidden menu is skipped, since open_menu hands it the current state before showing it.
  if (menu_ != nullptr && menu_->isVisible()) menu_->set_state(zoom, fit);
}

void ZoomControl::toggle_menu() {
  // A press on the percentage can dismiss the menu before its click arrives here. menu_open_ is
  // then already false, and only the time since the close tells this click from a fresh one: 80 ms
  // after a close it is ignored, 500 ms after it opens the menu.
  if (menu_open_) {
    close_menu();
    return;
  }
  // The press that just closed the menu from outside must not reopen it.
  if (since_close_.isValid() && since_close_.elapsed() < kReopenBlockMs) return;
  open_menu();
}

void ZoomControl::open_menu() {
  if (!model_) return;
  if (menu_ == nullptr) {
    menu_ = new ZoomMenu(this);
    connect(menu_, &ZoomMenu::stepUp, model_, &ZoomModel::step_up);
    connect(menu_, &ZoomMenu::stepDown, model_, &ZoomModel::step_down);
    connect(menu_, &ZoomMenu::actualSize, model_, &ZoomModel::actual_size);
    connect(menu_, &ZoomMenu::presetChosen, model_, &ZoomModel::set_zoom);
    connect(menu_, &ZoomMenu::fitChosen, model_, &ZoomModel::request_fit);
    connect(menu_, &ZoomMenu::dismissed, this, &ZoomControl::note_menu_closed);
  }
  menu_->set_state(model_->zoom(), model_->fit());
  // The menu is a window of its own, so it is placed in global coordinates, its right edge in line
  // with the control's. For a control 110 wide and a menu 238 wide, x is -128, so it reaches 128
  // px past the control's left edge.
  menu_->move(mapToGlobal(QPoint(width() - menu_->width(), height() + kMenuGap)));
  menu_->show();
  menu_open_ = true;
  apply_theme();
}

// The closing is noted here as well as on dismissed; a second note only restarts the timer and
// styles the control again.
void ZoomControl::close_menu() {
  if (menu_ != nullptr) menu_->close();
  note_menu_closed();
}

void ZoomControl::note_menu_closed() {
  menu_open_ = false;
  since_close_.restart();
  apply_theme();
}

void ZoomControl::apply_theme() {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  setStyleSheet(
      QStringLiteral(
          "QWidget#zoomControl { border:1px solid %1; border-radius:%2px; background:transparent; }"
          "QToolButton#zoomOut, QToolButton#zoomIn { border:none; background:transparent; }"
          "QToolButton#zoomOut:hover, QToolButton#zoomIn:hover { background:%3; }"
          "QToolButton#zoomPct { border:none; background:%4; color:%5; font-family:%6; font-size:11px; "
          "min-width:32px; padding:0 8px; }"
          "QFrame#zoomDiv { color:%7; }")
          .arg(menu_open_ ? tokens.accent.name() : css_rgba(tokens.border), QString::number(tokens.radius - 1),
               css_rgba(tokens.accentDim), menu_open_ ? css_rgba(tokens.accentDim) : QStringLiteral("transparent"),
               menu_open_ ? tokens.accent.name() : tokens.text.name(), tokens.mono, css_rgba(tokens.border)));
  retint_icons();
}

void ZoomControl::retint_icons() {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  zoom_out_->setIcon(zoom_icon(ZoomGlyph::Minus, tokens.textDim, kStepIcon));
  zoom_in_->setIcon(zoom_icon(ZoomGlyph::Plus, tokens.textDim, kStepIcon));
  zoom_pct_->setIcon(zoom_icon(ZoomGlyph::Chevron, menu_open_ ? tokens.accent : tokens.textFaint, kChevronIcon));
}

}  // namespace kiv_app
