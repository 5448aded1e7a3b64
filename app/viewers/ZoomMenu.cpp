/*
 * Paints the whole popup by hand and finds what the mouse is on with the same rectangle functions
 * that place the painting, so a change of geometry moves both together. set_state and mouse moves
 * store what is shown and hovered and ask for a repaint; paintEvent then draws from those fields
 * and the icons kept by apply_theme. A press is turned into a signal and changes neither zoom_ nor
 * fit_ itself: the new state comes back through set_state.
 */
#include "app/viewers/ZoomMenu.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cstdlib>

#include "app/theme/ThemeManager.h"
#include "app/viewers/ZoomIcon.h"
#include "app/widgets/MonoFont.h"
#include "app/widgets/PopupCard.h"
#include "app/widgets/PopupDismissal.h"

namespace kiv_app {

namespace {

constexpr int kMonoPixels = 10;
constexpr int kRowIcon = 14;
constexpr int kIconColumn = 16;
constexpr int kCheckGap = 8;
constexpr int kDividerLeft = 1;
// One past the last painted pixel: the line covers x 1 to 236 and leaves one pixel free on each
// side of the 238.
constexpr int kDividerRight = 237;
constexpr qreal kPresetRadius = 3;
const QRect kFooterRect{12, ZoomMenu::footer_top(), 214, 16};

// The index of the rectangle of `count` that holds `point`, or -1.
template <typename RectOf>
int index_at(const QPoint& point, int count, RectOf rect_of) {
  // Both edges of a QRect count as inside. Command row 0 covers y 5 to 31 and row 1 starts at 32,
  // so the rows touch without overlap. Preset cells are 33 wide at steps of 36, so x 43 to 45,
  // between the first two, gives -1.
  for (int i = 0; i < count; ++i)
    if (rect_of(i).contains(point)) return i;
  return -1;
}

// `icon`, centred in the 16 px column that starts at `left`.
void paint_icon(QPainter& painter, int left, const QRect& row, const QIcon& icon) {
  // In a row 27 high the icon starts 1 px into its column and 13 / 2 = 6 px below the row's top,
  // with 7 px left under it.
  const QRect box(left + (kIconColumn - kRowIcon) / 2, row.y() + (row.height() - kRowIcon) / 2, kRowIcon, kRowIcon);
  icon.paint(&painter, box);
}

}  // namespace

ZoomMenu::ZoomMenu(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint),
      dismissal_(new PopupDismissal(this, [this] { emit dismissed(); })) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TranslucentBackground);
  // Without tracking, move events come only while a button is held, and nothing would light up
  // under a plain hover.
  setMouseTracking(true);
  setFixedSize(kWidth, kTotalHeight);
  apply_theme();
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &ZoomMenu::apply_theme);
}

void ZoomMenu::apply_theme() {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  // The order is that of the rows: an index here is the same index in top_row_rect, and below in
  // fit_row_rect.
  command_icons_ = {zoom_icon(ZoomGlyph::Plus, tokens.textDim, kRowIcon),
                    zoom_icon(ZoomGlyph::Minus, tokens.textDim, kRowIcon),
                    zoom_icon(ZoomGlyph::Magnifier, tokens.textDim, kRowIcon)};
  fit_icons_ = {zoom_icon(ZoomGlyph::FitWidth, tokens.textDim, kRowIcon),
                zoom_icon(ZoomGlyph::WholePage, tokens.textDim, kRowIcon)};
  chosen_fit_icons_ = {zoom_icon(ZoomGlyph::FitWidth, tokens.accent, kRowIcon),
                       zoom_icon(ZoomGlyph::WholePage, tokens.accent, kRowIcon)};
  check_icon_ = zoom_icon(ZoomGlyph::Check, tokens.accent, kRowIcon);
  update();
}

void ZoomMenu::set_state(int zoom, FitMode fit) {
  zoom_ = zoom;
  fit_ = fit;
  update();
}

// The strict comparison keeps the earlier preset on a tie, which is the smaller one as long as
// kPresets ascends. At 110 the distances to 100 and 125 are 10 and 15, so index 2 wins; at 175
// both 150 and 200 are 25 away and 150 stays. A zoom beyond the strip, such as 400, still marks
// 200.
int ZoomMenu::nearest_preset_index() const {
  int best = 0;
  for (int i = 1; i < static_cast<int>(kPresets.size()); ++i)
    if (std::abs(kPresets[i] - zoom_) < std::abs(kPresets[best] - zoom_)) best = i;
  return best;
}

bool ZoomMenu::filtering() const { return dismissal_->filtering(); }

QSize ZoomMenu::sizeHint() const { return {kWidth, kTotalHeight}; }

// Commands, presets and fit rows lie in separate bands of y, so at most one of the three indexes
// is not -1. A press at (50,110) misses both kinds of row and falls in preset 1, which covers x 46
// to 78, so it reports 75.
void ZoomMenu::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const int command = index_at(point, kCommandRows, &ZoomMenu::top_row_rect);
  const int preset = index_at(point, static_cast<int>(kPresets.size()), &ZoomMenu::preset_rect);
  const int fit_row = index_at(point, kFitRows, &ZoomMenu::fit_row_rect);
  if (command == 0)
    emit stepUp();
  else if (command == 1)
    emit stepDown();
  else if (command == 2)
    emit actualSize();
  else if (preset >= 0)
    emit presetChosen(kPresets[preset]);
  else if (fit_row >= 0)
    emit fitChosen(fit_row == 0 ? FitMode::Width : FitMode::Page);
  else {
    // Dividers, the gaps between presets and the footer land here, and the menu stays open.
    QWidget::mousePressEvent(event);
    return;
  }
  emit dismissed();
  hide();
}

void ZoomMenu::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const int top = index_at(point, kCommandRows, &ZoomMenu::top_row_rect);
  const int fit_row = index_at(point, kFitRows, &ZoomMenu::fit_row_rect);
  const int preset = index_at(point, static_cast<int>(kPresets.size()), &ZoomMenu::preset_rect);
  setCursor(top >= 0 || fit_row >= 0 || preset >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // The pointer moves far more often than it changes cell, so a repaint is asked for only on a
  // change.
  if (top == hover_top_ && fit_row == hover_fit_ && preset == hover_preset_) return;
  hover_top_ = top;
  hover_fit_ = fit_row;
  hover_preset_ = preset;
  update();
}

void ZoomMenu::showEvent(QShowEvent* event) {
  // The menu is reused, and the row that was pressed last time would otherwise still be lit when
  // it is shown again.
  hover_top_ = hover_fit_ = hover_preset_ = -1;
  QWidget::showEvent(event);
}

void ZoomMenu::paint_row(QPainter& painter, const QRect& rect, const QIcon& icon, const QString& label,
                         const QColor& label_color, const QString& shortcut, bool hovered, bool selected) const {
  // The returned end of the label varies with its text, so the check mark is placed from it and
  // not at a fixed x.
  const int label_end = paint_menu_row(painter, rect, icon, font(), label, label_color, shortcut, hovered,
                                       ThemeManager::instance().tokens());
  if (selected) paint_icon(painter, label_end + kCheckGap, rect, check_icon_);
}

void ZoomMenu::paint_divider(QPainter& painter, int y) const {
  painter.fillRect(QRect(kDividerLeft, y, kDividerRight - kDividerLeft, 1), ThemeManager::instance().tokens().border);
}

void ZoomMenu::paint_presets(QPainter& painter) const {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const int nearest = nearest_preset_index();
  painter.setFont(mono_font(kMonoPixels));
  for (int i = 0; i < static_cast<int>(kPresets.size()); ++i) {
    const QRect cell = preset_rect(i);
    // The nearest and the hovered preset share the fill and the stronger text; only the nearest
    // has an outline.
    const bool marked = i == nearest || i == hover_preset_;
    if (marked) {
      if (i == nearest)
        painter.setPen(QPen(tokens.border, 1));
      else
        painter.setPen(Qt::NoPen);
      painter.setBrush(tokens.hover);
      // The half-pixel inset puts the middle of the 1 px outline on pixel centres, so it stays
      // sharp under antialiasing and inside the cell.
      painter.drawRoundedRect(QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5), kPresetRadius, kPresetRadius);
    }
    // Set again for the text, which would be drawn in the border colour after an outline and not
    // at all after NoPen.
    painter.setPen(marked ? tokens.text : tokens.textDim);
    painter.drawText(cell, Qt::AlignCenter, QString::number(kPresets[i]));
  }
}

void ZoomMenu::paintEvent(QPaintEvent*) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  // The card covers the whole widget, so it has to be painted before everything else.
  paint_popup_card(painter, rect(), tokens);

  paint_row(painter, top_row_rect(0), command_icons_[0], tr("Zoom in"), tokens.text, QStringLiteral("Ctrl +"),
            hover_top_ == 0, false);
  paint_row(painter, top_row_rect(1), command_icons_[1], tr("Zoom out"), tokens.text, QStringLiteral("Ctrl \u2212"),
            hover_top_ == 1, false);
  paint_row(painter, top_row_rect(2), command_icons_[2], tr("Actual size"), tokens.text, QStringLiteral("Ctrl 0"),
            hover_top_ == 2, false);
  paint_divider(painter, div1_y());

  paint_presets(painter);
  paint_divider(painter, div2_y());

  // With FitMode::None both are false, and neither row gets the accent or a check mark.
  const bool width_fit = fit_ == FitMode::Width;
  const bool page_fit = fit_ == FitMode::Page;
  paint_row(painter, fit_row_rect(0), width_fit ? chosen_fit_icons_[0] : fit_icons_[0], tr("Fit width"),
            width_fit ? tokens.accent : tokens.text, QStringLiteral("Ctrl 1"), hover_fit_ == 0, width_fit);
  paint_row(painter, fit_row_rect(1), page_fit ? chosen_fit_icons_[1] : fit_icons_[1], tr("Whole page"),
            page_fit ? tokens.accent : tokens.text, QStringLiteral("Ctrl 2"), hover_fit_ == 1, page_fit);
  paint_divider(painter, div3_y());

  // The font is set again because the fit rows were painted after the presets had set it.
  painter.setFont(mono_font(kMonoPixels));
  painter.setPen(tokens.textFaint);
  painter.drawText(kFooterRect, Qt::AlignLeft | Qt::AlignVCenter,
                   // Split after the dash: lupdate would read "400" as more digits of its escape.
                   tr("Ctrl + wheel \u2014 smooth zoom \u00b7 50\u2013"
                      "400%"));
}

}  // namespace kiv_app
