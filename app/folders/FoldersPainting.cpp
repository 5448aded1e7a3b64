/*
 * Sizes and draws the rows of a folder tree with several roots, paints three small marks and
 * prepares compact tool buttons. Both sizeHint and paint take the main band's height from
 * row_height, so what is drawn fits the space asked for; a root that shows its path gets an extra
 * strip below that band. Row state is read from the model's roles and colours from the current
 * theme on each call, so nothing is cached here.
 */
#include "app/folders/FoldersPainting.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>
#include <QStyle>

#include <algorithm>

#include "app/folders/MultiRootFileModel.h"
#include "app/tabs/FileTypeMarks.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"
#include "app/widgets/MonoFont.h"

namespace kiv_app {

namespace {

using Model = MultiRootFileModel;

// Row heights of the comfortable and the dense look, px: root rows, then
// every other row.
constexpr int kRootRowHeight = 28;
constexpr int kRowHeight = 24;
constexpr int kDenseRootRowHeight = 24;
constexpr int kDenseRowHeight = 22;
// Room kept around the text of a row, px.
constexpr int kTextMargin = 8;
constexpr int kPathPixelSize = 10;
constexpr qreal kHoverAlpha = 0.06;
constexpr qreal kDotDiameter = 2.5;
constexpr qreal kDotGap = 4.5;

// Any density other than "dense" gives the comfortable look. A large font overrides the fixed
// height: with text 19 px high, an ordinary comfortable row gets max(24, 19 + 8) = 27.
int row_height(const QStyleOptionViewItem& option, bool root) {
  const bool dense = ThemeManager::instance().tokens().density == QLatin1String("dense");
  const int base = root ? (dense ? kDenseRootRowHeight : kRootRowHeight) : (dense ? kDenseRowHeight : kRowHeight);
  return std::max(base, QFontMetrics(option.font).height() + kTextMargin);
}

void paint_folder_glyph(QPainter& painter, int x, int top, int h, int cy, bool open, bool active,
                        const ThemeTokens& tokens) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(active ? tokens.accent : tokens.textFaint);
  const qreal cx = x + 7.0;
  const qreal middle = top + h / 2.0;
  // Open points down, closed points right.
  const QPolygonF triangle =
      open ? QPolygonF{{cx - 3.5, middle - 1.5}, {cx + 3.5, middle - 1.5}, {cx, middle + 2.5}}
           : QPolygonF{{cx - 1.5, middle - 3.5}, {cx + 2.5, middle}, {cx - 1.5, middle + 3.5}};
  painter.drawPolygon(triangle);
  painter.setBrush(active ? tokens.accent : tokens.textDim);
  // The tab ends at cy - 1.5 and the body starts at cy - 3, so they overlap and read as one folder
  // shape.
  painter.drawRoundedRect(QRectF(x + 18, cy - 5, 8.25, 3.5), 1.5, 1.5);
  painter.drawRoundedRect(QRectF(x + 18, cy - 3, 15, 9), 2, 2);
}

}  // namespace

QSize FoldersDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (index.data(Model::SeparatorRole).toBool() || index.data(Model::HeaderRole).toBool())
    return {option.rect.width(), kBandHeight};
  const bool root = index.data(Model::RootRole).toBool();
  const bool path_line = root && index.data(Model::ShowPathRole).toBool();
  return {option.rect.width(), row_height(option, root) + (path_line ? kPathLineHeight : 0)};
}

void FoldersDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // These rows stay blank here, though sizeHint still reserves kBandHeight for them.
  if (index.data(Model::SeparatorRole).toBool() || index.data(Model::HeaderRole).toBool()) return;
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const bool root = index.data(Model::RootRole).toBool();
  const bool active = root && index.data(Model::ActiveRole).toBool();
  const bool selected = option.state & QStyle::State_Selected;
  const QRect r = option.rect;
  // Not r.height(): a root with a path line is taller, and its name and glyph must stay centred in
  // the upper band.
  const int h = row_height(option, root);

  painter->save();
  // Selection and the active root look alike and take precedence over the hover tint.
  if (selected || active) {
    painter->fillRect(r, tokens.accentDim);
    painter->fillRect(QRect(r.left(), r.top(), 2, r.height()), tokens.accent);
  } else if (option.state & QStyle::State_MouseOver) {
    painter->fillRect(r, with_alpha(tokens.accent, kHoverAlpha));
  }

  // Each level indents by 14 px: depth 2 starts at left + 12 + 28 = left + 40.
  const int x = root ? r.left() + 8 : r.left() + 12 + 14 * index.data(Model::DepthRole).toInt();
  const int cy = r.top() + h / 2;
  int tx = 0;
  if (index.data(Model::DirRole).toBool()) {
    paint_folder_glyph(*painter, x, r.top(), h, cy, option.state & QStyle::State_Open, active, tokens);
    tx = x + 39;
  } else {
    painter->setRenderHint(QPainter::Antialiasing);
    draw_file_type_mark(*painter, x + 18, cy, index.data(Model::SuffixRole).toString(),
                        ThemeManager::instance().mode(), tokens);
    tx = x + 35;
  }

  QFont font = option.font;
  QColor colour;
  if (root) {
    // Changes a copy, so the view's font and the height measured from it stay as they were.
    font.setWeight(QFont::Bold);
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    // A missing root stays faint even while it is the active one.
    colour = index.data(Model::MissingRole).toBool() ? tokens.textFaint : active ? tokens.text : tokens.textDim;
  } else {
    colour = selected ? tokens.text : tokens.textDim;
  }
  // Clamped so that a very narrow column cannot give a negative width. In a row from 0 to 199 with
  // tx 47, w is 199 - 47 - 8 = 144.
  const int w = std::max(0, r.right() - tx - kTextMargin);
  painter->setFont(font);
  painter->setPen(colour);
  // QRect's corner points are inclusive, hence the - 1. Eliding measures with the changed font,
  // because bold capitals and letter spacing widen a root's name.
  painter->drawText(QRect(QPoint(tx, r.top()), QPoint(tx + w - 1, r.top() + h - 1)), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, w));

  if (root && index.data(Model::ShowPathRole).toBool()) {
    QFont mono;
    const QStringList families = font_families(tokens.mono);
    // Without a usable family the default font stays, still at the small pixel size.
    if (!families.isEmpty()) mono.setFamilies(families);
    mono.setPixelSize(kPathPixelSize);
    painter->setFont(mono);
    painter->setPen(tokens.textFaint);
    // Starts 2 px inside the main band to sit close under the name, and elides in the middle so
    // both ends of the path stay readable.
    painter->drawText(QRect(QPoint(tx, r.top() + h - 2), QPoint(tx + w - 1, r.bottom())),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(mono).elidedText(index.data(Model::PathRole).toString(), Qt::ElideMiddle, w));
  }
  painter->restore();
}

void DotsButton::paintEvent(QPaintEvent*) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(underMouse() ? tokens.textDim : tokens.textFaint);
  const QPointF middle(width() / 2.0, height() / 2.0);
  for (const qreal dx : {-kDotGap, 0.0, kDotGap})
    painter.drawEllipse(middle + QPointF(dx, 0), kDotDiameter / 2, kDotDiameter / 2);
}

void ProjectIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  draw_project_mark(painter, QRectF(0, 0, 14, 14), ThemeManager::instance().tokens().projectMark);
}

// A warning triangle in fixed coordinates for a 14 x 14 px widget; the stroke reaches 0.7 px
// beyond its corners, and nothing scales with the widget's size. The round cap turns the final
// point into the dot of the exclamation mark.
void UnsavedMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(ThemeManager::instance().tokens().warn, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPolygon(QPolygonF{{7, 2}, {13, 12.5}, {1, 12.5}});
  painter.drawLine(QPointF(7, 6), QPointF(7, 9));
  painter.drawPoint(QPointF(7, 10.8));
}

// The object name is shared by all buttons set up here, so it can select them for styling but not
// tell them apart. Without a focus policy, a click leaves the keyboard focus where it was.
void init_head_action(QToolButton* button, const QString& text, const QString& tool_tip) {
  button->setObjectName(QStringLiteral("foldersAction"));
  button->setText(text);
  button->setToolTip(tool_tip);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setFixedSize(kHeadActionSize, kHeadActionSize);
}

}  // namespace kiv_app
