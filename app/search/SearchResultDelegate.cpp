/*
 * Paints the rows of the search results: file headers and, below them, the matching lines. The
 * model's KindRole decides in both sizeHint and paint which of the two a row is, so height and
 * drawing agree. Both row painters work from the right edge inwards where there is a badge:
 * draw_badge returns its left edge, and the text gets the room that remains. The fonts come from a
 * cache in fonts_for, shared by both kinds of row. Colours are read from the current theme at each
 * paint, so they are not part of that cache.
 */
#include "app/search/SearchResultDelegate.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "app/find/FindIcon.h"
#include "app/search/SearchResultModel.h"
#include "app/settings/FontManager.h"
#include "app/tabs/FileTypeMarks.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"

namespace kiv_app {

namespace {

// The KindRole value of a line row; a row with any other value is sized and painted as a header.
constexpr int kLineKind = 1;
// The line number's column: x = left .. left + 21, right-aligned.
constexpr int kNumberWidth = 22;
// The header's chevron square and the left edge of its name.
constexpr int kChevronLeft = 10;
constexpr int kChevronSize = 13;
constexpr int kMarkLeft = 28;
constexpr int kNameLeft = 44;
// A line is laid out as one line this wide; the clip cuts it.
constexpr qreal kLayoutWidth = 100000;

// `font` at `pixels` and `weight`; a font that has them already is shared,
// not copied, so its resolved engine is kept.
QFont sized(QFont font, int pixels, QFont::Weight weight) {
  if (font.pixelSize() != pixels) font.setPixelSize(pixels);
  if (font.weight() != weight) font.setWeight(weight);
  return font;
}

}  // namespace

SearchResultDelegate::SearchResultDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const bool line = index.data(SearchResultModel::KindRole).toInt() == kLineKind;
  return {option.rect.width(), line ? kLineRowHeight : kHeaderRowHeight};
}

QFont SearchResultDelegate::line_font() {
  QFont font = font_from_spec(ThemeManager::instance().tokens().mono, 0, true);
  // The pixel size set here replaces whatever size the font came with.
  font.setPixelSize(12);
  return font;
}

// The cache is keyed by the theme's mono setting and the view's font, so a change of either
// rebuilds all the fonts on the next paint. The reference is overwritten by such a rebuild and
// should not be kept beyond one paint.
const SearchResultDelegate::Fonts& SearchResultDelegate::fonts_for(const QFont& view) const {
  const QString& mono = ThemeManager::instance().tokens().mono;
  if (fonts_ && fonts_->mono == mono && fonts_->view == view) return *fonts_;
  QFont folder = view;
  folder.setPixelSize(11);
  fonts_ = Fonts{mono, view, line_font(), sized(view, 10, QFont::DemiBold), sized(view, 13, QFont::Medium), folder};
  return *fonts_;
}

QString SearchResultDelegate::count_badge(int count) {
  // A single match needs no badge, so a count below 2 gives an empty text.
  return count >= 2 ? QStringLiteral("×%1").arg(count) : QString();
}

bool SearchResultDelegate::hits_chevron(const QRect& rect, const QPoint& point) {
  // Accepts x from left + 6 to left + 26 over the row's whole height. The drawn square covers left
  // + 10 to left + 22, which leaves 4 pixels of tolerance on either side.
  return rect.contains(point) && point.x() >= rect.left() + 6 && point.x() < rect.left() + 27;
}

int SearchResultDelegate::draw_badge(QPainter& painter, const QFont& font, const QString& text, int right,
                                     int centre_y, const QColor& fill, const QColor& text_color) {
  const QFont badge_font = sized(font, 10, QFont::DemiBold);
  // The minimum of 8 makes a badge with one narrow digit at least 18 wide, a little more than its
  // height of 16. A text 14 wide with `right` at 390 gives a badge 24 wide, and 366 is returned.
  const int width = std::max(QFontMetrics(badge_font).horizontalAdvance(text), 8);
  const QRect badge(right - width - 10, centre_y - 8, width + 10, 16);
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(badge, 8, 8);
  painter.setFont(badge_font);
  painter.setPen(text_color);
  painter.drawText(badge, Qt::AlignCenter, text);
  painter.restore();
  return badge.left();
}

QRectF SearchResultDelegate::skeleton_bar(const QRect& rect, int row) {
  const int x0 = rect.left() + kTextLeft;
  const int right = rect.left() + rect.width();
  // Between 45 and 84 percent of the room for text: rows 0, 1 and 2 get 45, 82 and 79. It depends
  // on the row alone, so a bar keeps its length from one repaint to the next.
  const int percent = (row * 37) % 40 + 45;
  const qreal width = std::max(0, right - 10 - x0) * percent / 100.0;
  const int middle = rect.top() + rect.height() / 2;
  return {qreal(x0), qreal(middle - 3), width, 6};
}

void SearchResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  // The row painters change the font, the pen and the clip without putting them back; the restore
  // at the end keeps that from reaching the next row.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // Filled first, so that it lies under everything else in the row.
  if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, ThemeManager::instance().tokens().accentDim);
  if (index.data(SearchResultModel::KindRole).toInt() == kLineKind)
    paint_line(*painter, option, index);
  else
    paint_header(*painter, option, index);
  painter->restore();
}

void SearchResultDelegate::paint_line(QPainter& painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const QRect& rect = option.rect;
  const int left = rect.left();
  const int right = left + rect.width();
  const int middle = rect.top() + rect.height() / 2;
  const Fonts& fonts = fonts_for(option.font);
  const QFont& font = fonts.line;

  painter.setFont(font);
  painter.setPen(tokens.gutter);
  // The model counts lines from 0, the reader from 1.
  painter.drawText(QRect(left, rect.top(), kNumberWidth, rect.height()), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(index.data(SearchResultModel::LineNumberRole).toInt() + 1));

  const int x0 = left + kTextLeft;
  // The text has not arrived yet: the number is already known and drawn, and a bar takes the place
  // of the line.
  if (!index.data(SearchResultModel::LoadedRole).toBool()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(with_alpha(tokens.textFaint, 0.18));
    painter.drawRoundedRect(skeleton_bar(rect, index.row()), 3, 3);
    return;
  }

  const QString text = index.data(SearchResultModel::LineTextRole).toString();
  const QList<int> starts = index.data(SearchResultModel::MatchStartsRole).value<QList<int>>();
  const QList<int> lengths = index.data(SearchResultModel::MatchLengthsRole).value<QList<int>>();
  // Where the text is cut on the right. With a badge it is 7 pixels before the badge's left edge,
  // so a badge starting at 366 ends the text at 359.
  int limit = right - 11;
  if (starts.size() >= 2) {
    limit = draw_badge(painter, fonts.badge, count_badge(int(starts.size())), right - 10, middle,
                       with_alpha(tokens.textFaint, 0.15), tokens.textDim) -
            7;
  }

  QTextCharFormat match;
  match.setBackground(tokens.match);
  match.setForeground(tokens.text);
  QList<QTextLayout::FormatRange> ranges;
  // Stops at the shorter list, so a start without a length is ignored. The sum is taken in
  // qsizetype, where two large ints cannot overflow.
  for (qsizetype at = 0; at < std::min(starts.size(), lengths.size()); ++at) {
    const int start = starts[at];
    const int length = lengths[at];
    // Positions from a text that changed since the search may not fit.
    if (length <= 0 || start < 0 || qsizetype(start) + length > text.size()) continue;
    ranges.append({start, length, match});
  }
  QTextLayout layout(text, font);
  // Drawn right after laying out: keeping the shaped glyphs saves shaping again.
  layout.setCacheEnabled(true);
  layout.setFormats(ranges);
  layout.beginLayout();
  // Only one line is ever created, so a long text runs on to the right and does not wrap.
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setLineWidth(kLayoutWidth);
  layout.endLayout();
  if (!line.isValid()) return;
  // A row too narrow for any text gets an empty clip instead of a negative width.
  painter.setClipRect(QRect(x0, rect.top(), std::max(0, limit - x0), rect.height()));
  // For the text outside the matches; the match format brings its own foreground.
  painter.setPen(tokens.textFaint);
  layout.draw(&painter, QPointF(x0, middle - line.height() / 2));
}

void SearchResultDelegate::paint_header(QPainter& painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
  const ThemeManager& theme = ThemeManager::instance();
  const ThemeTokens& tokens = theme.tokens();
  const QRect& rect = option.rect;
  const int left = rect.left();
  const int right = left + rect.width();
  const int centre = rect.top() + rect.height() / 2;

  const QRect chevron(left + kChevronLeft, centre - kChevronSize / 2, kChevronSize, kChevronSize);
  // Confines the rotation to the chevron; the mark, name and badge after it are drawn upright.
  painter.save();
  if (index.data(SearchResultModel::CollapsedRole).toBool()) {
    // Pointing right instead of down.
    const QPointF middle = QRectF(chevron).center();
    // Moves the origin to the chevron's centre, turns, and moves back, so it rotates in place and
    // not around the painter's origin.
    painter.translate(middle);
    painter.rotate(-90);
    painter.translate(-middle);
  }
  find_icon(FindGlyph::Chevron, tokens.textFaint, kChevronSize).paint(&painter, chevron);
  painter.restore();

  draw_file_type_mark(painter, left + kMarkLeft, centre, index.data(SearchResultModel::SuffixRole).toString(),
                      theme.mode(), tokens);

  const Fonts& fonts = fonts_for(option.font);
  // Drawn before the name, because the name and the folder have to fit to the left of it.
  const int badge_left = draw_badge(painter, fonts.badge,
                                    QString::number(index.data(SearchResultModel::LineCountRole).toInt()),
                                    right - 10, centre, tokens.accentDim, tokens.accent);
  const int gap = badge_left - 8;

  // Fractional metrics: an advance rounded down would elide a name that fits.
  const QFont& name_font = fonts.name;
  const QFontMetricsF name_metrics(name_font);
  const QString name = index.data(SearchResultModel::FileNameRole).toString();
  const int name_left = left + kNameLeft;
  const int advance = int(std::ceil(name_metrics.horizontalAdvance(name)));
  // The name comes first and takes what it needs, up to the gap. With the row at 0, a gap of 200
  // and an advance of 120, the name covers 44 to 164 and the folder gets the 30 pixels from 170.
  const int name_width = std::max(0, std::min(advance, gap - name_left));
  painter.setFont(name_font);
  painter.setPen(tokens.text);
  painter.drawText(QRect(name_left, rect.top(), name_width, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   name_metrics.elidedText(name, Qt::ElideRight, name_width));

  const QString folder = index.data(SearchResultModel::DirRole).toString();
  const int folder_left = name_left + name_width + 6;
  // A name that fills all the room puts folder_left 6 pixels past the gap, and the folder is then
  // left out entirely.
  if (folder.isEmpty() || folder_left >= gap) return;
  const QFont& folder_font = fonts.folder;
  painter.setFont(folder_font);
  painter.setPen(tokens.textFaint);
  painter.drawText(QRect(folder_left, rect.top(), gap - folder_left, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(folder_font).elidedText(folder, Qt::ElideRight, gap - folder_left));
}

}  // namespace kiv_app
