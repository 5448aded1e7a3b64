/*
 * Shows a press target of fixed height: an icon and two texts centred over a striped box with a
 * dashed border. The labels let the mouse through, so a press on them also reaches the zone and
 * runs on_browse. Theme colours take two routes: apply_theme puts them into the labels, while
 * paintEvent reads the tokens afresh for stripes and border.
 */
#include "app/viewers/ImageDropZone.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/theme/ThemeManager.h"
#include "app/viewers/DocIcon.h"
#include "app/widgets/MonoFont.h"

namespace kiv_app {

namespace {

constexpr int kHeight = 108;
constexpr int kIcon = 20;
constexpr qreal kStripe = 10;
// Half the width of the 1.5 border pen. The stroke is centred on the box's edge, so this inset
// keeps its outer half inside the widget.
constexpr qreal kInset = 0.75;

QLabel* centred_label(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setAlignment(Qt::AlignCenter);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

}  // namespace

ImageDropZone::ImageDropZone(QWidget* parent)
    : QWidget(parent), icon_label_(centred_label(this)), text_label_(centred_label(this)),
      hint_label_(centred_label(this)) {
  setFixedHeight(kHeight);
  setCursor(Qt::PointingHandCursor);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  text_label_->setTextFormat(Qt::RichText);
  QFont text_font = text_label_->font();
  text_font.setPixelSize(12);
  text_label_->setFont(text_font);
  hint_label_->setFont(mono_font(11));
  // The hint is wider than the zone in most monospaced faces.
  hint_label_->setWordWrap(true);
  column->addStretch(1);
  column->addWidget(icon_label_);
  column->addWidget(text_label_);
  column->addWidget(hint_label_);
  column->addStretch(1);
  apply_theme();
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &ImageDropZone::apply_theme);
}

void ImageDropZone::apply_theme() {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  icon_label_->setPixmap(doc_icon(DocGlyph::Image, tokens.textFaint, kIcon).pixmap(kIcon, kIcon));
  // One arg call fills all four places at once, so a percent sign and digit in a translated text
  // are not taken for a placeholder.
  text_label_->setText(QStringLiteral("<span style='color:%1'>%2 </span><span style='color:%3'>%4</span>")
                           .arg(tokens.textDim.name(), tr("Drag a file here or"), tokens.accent.name(),
                                tr("browse for one")));
  hint_label_->setStyleSheet(QStringLiteral("color:%1;").arg(tokens.textFaint.name()));
  hint_label_->setText(tr("png \u00b7 jpeg \u00b7 webp \u00b7 svg \u2014 embedded in the file (fb2 base64 / epub resource)"));
  update();
}

void ImageDropZone::mousePressEvent(QMouseEvent*) {
  if (on_browse) on_browse();
}

void ImageDropZone::paintEvent(QPaintEvent*) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
  const qreal radius = tokens.radius - 1;
  QPainterPath outline;
  outline.addRoundedRect(box, radius, radius);

  painter.save();
  painter.setClipPath(outline);
  painter.translate(box.center());
  painter.rotate(45);
  painter.setPen(Qt::NoPen);
  // Half the side of the striped square, measured from the centre. Width plus height exceeds half
  // the diagonal, so no corner stays bare after the rotation: a 300 by 100 box gets 400, where
  // about 158 would do.
  const qreal extent = box.width() + box.height();
  bool first = true;
  for (qreal x = -extent; x < extent; x += kStripe, first = !first)
    painter.fillRect(QRectF(x, -extent, kStripe, 2 * extent),
                     first ? tokens.placeholderStripe : tokens.placeholderStripeAlt);
  // Drops the clip and the rotation, which would otherwise turn the border and cut off its outer
  // half.
  painter.restore();

  QPen dashed(tokens.border, 1.5);
  dashed.setDashPattern({4, 3});
  painter.setPen(dashed);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(box, radius, radius);
}

}  // namespace kiv_app
