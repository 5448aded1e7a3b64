/*
 * Draws a diff side by side, old text on the left and new on the right, with a band of buttons
 * where a hunk begins. rebuild_layout flattens the model into items_, and painting, the scroll
 * range and hunk_at all walk that list with the same heights. It does not touch the scroll range,
 * so update_scrollbars has to follow it. Painting records button rectangles in hits_, which the
 * mouse handlers then search. Laid-out texts and blended fills are cached between paints and
 * renewed when the rows, width, font or colours they depend on change. Actions leave through
 * hunk_action unless blocked is set.
 */
#include "app/vcs/DiffBody.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
#include <QTextLayout>
#include <QtMath>
#include <QToolTip>
#include <algorithm>
#include <vector>

#include "app/shell/Modal.h"
#include "app/theme/ThemeManager.h"
#include "app/vcs/DiffIcons.h"

namespace kiv_app {

namespace {

// Column geometry of a side, px from its left edge.
constexpr int kNumberRight = 35;
constexpr int kGutterLine = 48;
constexpr int kSignRight = 63;
constexpr int kTextLeft = 64;
constexpr int kTextRightMargin = 11;
// Band geometry.
constexpr int kBandTextLeft = 14;
constexpr int kButtonGap = 6;
constexpr int kButtonsRightMargin = 14;
constexpr int kPillRadius = 9;
// The warning pill's tint, by theme mode.
constexpr double kPillAlphaDark = 0.12;
constexpr double kPillAlphaLight = 0.10;
// A highlight's outline alpha, of 255.
constexpr int kSpanOutlineAlpha = 85;
// The context label is drawn only with more room than this, px.
constexpr int kMinContextRoom = 10;
// Laid-out texts kept between paints at the most; scrolling far starts over.
constexpr qsizetype kMaxCachedTexts = 4096;

// The first hunk, in list order, whose range on one side holds a line. A
// hunk list whose ranges ascend without overlapping (the provider's usual
// answer) is searched by halves, which gives the same hunk since at most
// one range holds a line; any other list is searched in order.
class HunkFinder {
 public:
  // Collects the hunks as half-open ranges and notes on the way whether they ascend. Hunks with no
  // lines on this side, such as the old side of a pure insertion, are left out, so each range
  // keeps its hunk's index instead of relying on its own position.
  HunkFinder(const QList<DiffHunk>& hunks, bool new_side) {
    for (qsizetype i = 0; i < hunks.size(); ++i) {
      const DiffHunk& hunk = hunks[i];
      const std::int64_t start = new_side ? hunk.new_start : hunk.old_start;
      const std::int64_t count = new_side ? hunk.new_count : hunk.old_count;
      if (count <= 0) continue;
      // Ranges may touch: [3, 7) followed by [7, 9) still counts as ascending. One start below the
      // previous end switches find to the linear search for good.
      if (!ranges_.empty() && start < ranges_.back().end) ascending_ = false;
      ranges_.push_back({start, start + count, static_cast<int>(i)});
    }
  }

  int find(std::int64_t line) const {
    if (ascending_) {
      auto after = std::upper_bound(ranges_.begin(), ranges_.end(), line,
                                    [](std::int64_t value, const Range& range) { return value < range.start; });
      if (after == ranges_.begin()) return -1;
      --after;
      return line < after->end ? after->hunk : -1;
    }
    for (const Range& range : ranges_)
      if (range.start <= line && line < range.end) return range.hunk;
    return -1;
  }

 private:
  struct Range {
    std::int64_t start;
    std::int64_t end;
    int hunk;
  };
  std::vector<Range> ranges_;
  bool ascending_ = true;
};

QFont fixed_font(int pixel_size) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(pixel_size);
  return font;
}

// `top` painted over `base`, as the raster engine blends it.
QColor painted_over(const QColor& top, const QColor& base) {
  // An invalid colour stands for no tint, so the base shows unchanged.
  if (!top.isValid()) return base;
  QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
  pixel.fill(base);
  QPainter painter(&pixel);
  painter.fillRect(pixel.rect(), top);
  painter.end();
  return pixel.pixelColor(0, 0);
}

// Both corners are inclusive, unlike the width and height form of QRect. Callers with an exclusive
// edge therefore pass it minus 1.
QRect span(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right, bottom)); }

// The part of `text` that can show in `width` px: a very long line is cut
// to what fits, so painting never lays out more than the eye sees.
QString visible_part(const QString& text, const QFontMetrics& metrics, int width) {
  // Counts characters at half the average width, so text narrower than average is not cut too
  // early. At 800 px and an average of 8 px, that is 800 / 4 + 1 = 201 characters. The inner
  // maximum prevents a division by zero when the average is 1 px or less.
  const qsizetype fits = width / std::max(1, metrics.averageCharWidth() / 2) + 1;
  return text.size() > fits ? text.left(fits) : text;
}

// The body is a pointer to the string that the icon function returns by reference, so that string
// has to outlive the list.
struct ButtonSpec {
  int op;
  const QString* body;
  bool destructive;
};

// The band buttons of `model`, left to right.
QList<ButtonSpec> band_buttons(const DiffModel& model) {
  // contextMenuEvent makes the same choice by staged and untracked for its entries, so a change
  // here belongs there too.
  if (model.staged) return {{DiffBody::kUnstage, &diff_icons::unstage(), false}};
  QList<ButtonSpec> buttons{{DiffBody::kStage, &diff_icons::stage(), false}};
  if (!model.untracked) buttons.append({DiffBody::kDiscard, &diff_icons::discard(), true});
  return buttons;
}

}  // namespace

// The model is read through this pointer at every paint, so it must outlive the widget. After its
// rows or hunks change, rebuild_layout has to run before the next paint, since items_ holds
// indexes into them.
DiffBody::DiffBody(const DiffModel* model, QWidget* parent) : QAbstractScrollArea(parent), model_(model) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // paintEvent covers the whole viewport itself, so an automatic background fill would only be
  // painted over.
  viewport()->setAutoFillBackground(false);
  // Without tracking, Qt reports moves only while a button is held, and the hover state and
  // tooltips would not work.
  viewport()->setMouseTracking(true);
}

void DiffBody::rebuild_layout() {
  // Cached texts are keyed by row index, so they would show the wrong line once the rows have
  // changed.
  row_texts_.clear();
  items_.clear();
  row_hunk_.clear();
  const HunkFinder by_new(model_->hunks, true);
  const HunkFinder by_old(model_->hunks, false);
  row_hunk_.reserve(model_->rows.size());
  items_.reserve(model_->rows.size() + model_->hunks.size());
  int last_band = -1;
  for (qsizetype i = 0; i < model_->rows.size(); ++i) {
    const DiffRow& row = model_->rows[i];
    int hunk = -1;
    // A row with a new line number is looked up on the new side. Only a row without one, such as a
    // removed line, uses its old number. A row with neither keeps -1 and belongs to no hunk.
    if (row.new_line >= 1)
      hunk = by_new.find(row.new_line);
    else if (row.old_line >= 1)
      hunk = by_old.find(row.old_line);
    row_hunk_.append(hunk);
    // A band goes in when the hunk differs from the last one that got a band. Rows outside hunks
    // do not reset last_band, so rows in hunks 0, -1, 0, 1 give band 0, three rows, band 1 and one
    // row.
    if (hunk >= 0 && hunk != last_band) {
      items_.append({Item::kBand, hunk});
      last_band = hunk;
    }
    items_.append({Item::kRow, static_cast<std::int32_t>(i)});
  }
}

// Sums the same item heights that paintEvent and hunk_at step by. If the three disagreed, the
// scroll range would end in the wrong place and a right click could pick the wrong hunk.
int DiffBody::content_height() const {
  const int row_height = ThemeManager::instance().tokens().rowH;
  int total = 0;
  for (const Item& item : items_) total += item.kind == Item::kBand ? kBandHeight : row_height;
  return total;
}

void DiffBody::update_scrollbars() {
  const int height = viewport()->height();
  // The range is the part that does not fit: content of 1000 px in a 400 px viewport scrolls from
  // 0 to 600. Content shorter than the viewport gives 0 to 0, not a negative maximum.
  verticalScrollBar()->setRange(0, std::max(0, content_height() - height));
  verticalScrollBar()->setPageStep(height);
  verticalScrollBar()->setSingleStep(ThemeManager::instance().tokens().rowH);
}

void DiffBody::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  row_texts_.clear();  // cut to the old width
  update_scrollbars();
}

void DiffBody::paintEvent(QPaintEvent*) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  QPainter painter(viewport());
  const int width = viewport()->width();
  const int height = viewport()->height();
  // Filled again by each band drawn below, so only bands reached by the latest paint can be
  // clicked, and the empty state has no buttons.
  hits_.clear();
  if (!model_->has_changes()) {
    painter.fillRect(viewport()->rect(), tokens.bg);
    paint_empty_state(painter, tokens);
    return;
  }
  const QFont row_font = fixed_font(std::max(11, static_cast<int>(tokens.fontSize)));
  // The flag covers the first paint, when row_font_ could already equal the wanted font although
  // no digits or signs have been prepared.
  if (row_font != row_font_ || !row_font_prepared_) {
    prepare_texts(row_font);
    row_font_prepared_ = true;
  }
  painter.setFont(row_font);
  const QFontMetrics metrics(row_font);
  prepare_fills(tokens);
  const int row_height = tokens.rowH;
  const int half = width / 2;
  // Items are placed from the scrolled-off top, so y starts negative. Those ending above the
  // viewport only advance y, and the loop stops at the first one below it.
  int y = -verticalScrollBar()->value();
  for (const Item& item : items_) {
    if (y >= height) break;
    const int item_height = item.kind == Item::kBand ? kBandHeight : row_height;
    if (y + item_height >= 1) {
      if (item.kind == Item::kBand) {
        paint_band(painter, tokens, item.index, y, width);
      } else {
        // The background row by row: a fill this low stays on this thread,
        // where one of the whole viewport is split over the pool's.
        painter.fillRect(QRect(0, y, width, row_height), tokens.bg);
        paint_side(painter, metrics, tokens, item.index, true, 0, half, y, row_height);
        paint_side(painter, metrics, tokens, item.index, false, half, width, y, row_height);
        // The divider comes after both sides, because the right side's fill starts at the same x
        // and would cover it.
        painter.setPen(tokens.border);
        painter.drawLine(half, y, half, y + row_height);
      }
    }
    y += item_height;
  }
  // Fills what is left under the last item, as nothing else clears that area.
  if (y < height) painter.fillRect(QRect(0, y, width, height - y), tokens.bg);
}

void DiffBody::paint_empty_state(QPainter& painter, const ThemeTokens& tokens) {
  const int width = viewport()->width();
  const int cx = (width - 1) / 2;
  const int cy = (viewport()->height() - 1) / 2;
  // The inclusive corners span exactly the 26 px of the pixmap, from cx - 13 to cx + 12, so it is
  // not scaled.
  painter.drawPixmap(span(cx - 13, cy - 34, cx + 12, cy - 9), diff_icon_pixmap(diff_icons::branch(), tokens.textFaint, 26));
  QFont font = this->font();
  font.setPixelSize(13);
  painter.setFont(font);
  painter.setPen(tokens.textDim);
  painter.drawText(span(0, cy - 4, width - 1, cy + 13), Qt::AlignHCenter | Qt::AlignTop, tr("No changes"));
  font.setPixelSize(11);
  painter.setFont(font);
  painter.setPen(tokens.textFaint);
  painter.drawText(span(0, cy + 16, width - 1, cy + 33), Qt::AlignHCenter | Qt::AlignTop,
                   model_->staged ? tr("Index matches HEAD") : tr("Working tree matches the index"));
}

// Paints one half of a row, with x0 inclusive and x1 exclusive. The order matters: fill, gutter
// line, number, sign, highlights, then the text on top.
void DiffBody::paint_side(QPainter& painter, const QFontMetrics& metrics, const ThemeTokens& tokens, int index,
                          bool left, int x0, int x1, int y, int height) const {
  const DiffRow& row = model_->rows[index];
  const bool added = row.kind == DiffRow::kAdded;
  const bool removed = row.kind == DiffRow::kRemoved;
  // An added line has no old counterpart, so its left half is filler, and a removed line's right
  // half likewise. A row of any other kind is neither filler nor marked and shows its text on both
  // sides.
  const bool filler = (added && left) || (removed && !left);
  const bool marked = (added && !left) || (removed && left);  // the side the change shows on
  const QColor* background = nullptr;
  if (filler)
    background = &fills_.filler;
  else if (marked)
    background = added ? &fills_.added : &fills_.removed;
  if (background != nullptr && background->isValid() && background->alpha() != 0)
    painter.fillRect(span(x0, y, x1 - 1, y + height - 1), *background);

  painter.setPen(tokens.border);
  painter.drawLine(x0 + kGutterLine, y, x0 + kGutterLine, y + height);

  const int top = y + (height - metrics.height()) / 2;  // of a line of the row font
  const int number = left ? row.old_line : row.new_line;
  if (number >= 1) {
    painter.setPen(tokens.gutter);
    // paint_number takes an exclusive right edge, so the 1 added here makes the last digit end on
    // the kNumberRight column.
    paint_number(painter, number, x0 + kNumberRight + 1, top);
  }
  if (filler) return;

  if (marked) {
    const QStaticText& sign = removed ? minus_sign_ : plus_sign_;
    painter.setPen(removed ? tokens.del : tokens.add);
    // Centres the sign in the inclusive columns 48 to 63, which are 16 px. A sign 8 px wide is
    // moved by (16 - 8) / 2 = 4 and starts at x0 + 52.
    painter.drawStaticText(x0 + kGutterLine + (kSignRight - kGutterLine + 1 - qRound(sign.size().width())) / 2, top,
                           sign);
  }

  const int tx = x0 + kTextLeft;
  const int text_right = x1 - kTextRightMargin;
  // The reference points into the cache, which a later row_text call may clear, so it must not be
  // kept beyond this row.
  const RowText& shown = row_text(index);
  if (marked) {
    const QColor& fill = removed ? fills_.removed_span : fills_.added_span;
    QColor outline = removed ? tokens.del : tokens.add;
    outline.setAlpha(kSpanOutlineAlpha);
    for (const auto& [before, inside] : shown.highlights) {
      const QRect box = span(tx + before, y + 2, tx + before + inside - 1, y + height - 3);
      if (fill.isValid()) painter.fillRect(box, fill);
      painter.setPen(QPen(outline, 1));
      painter.setBrush(Qt::NoBrush);
      // A 1 px pen draws the right and bottom edges one pixel outside the rectangle, so it is
      // shrunk to keep the outline on the filled box.
      painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
  }
  painter.setPen(tokens.text);
  // Only a text wider than its column needs the clip.
  const bool clipped = tx + shown.width > text_right + 1;
  if (clipped) painter.setClipRect(span(tx, y, text_right, y + height - 1));
  shown.layout->draw(&painter, QPointF(tx, top));
  if (clipped) painter.setClipping(false);
}

// Places prepared digits from right to left, which aligns numbers of different lengths. With 7 px
// digits and right at 36, the number 128 puts 8 at x 29, 2 at 22 and 1 at 15. The number must not
// be negative, as a minus sign has no entry in digits_; paint_side passes values from 1 up.
void DiffBody::paint_number(QPainter& painter, int number, int right, int top) const {
  const QString digits = QString::number(number);
  int x = right;
  for (qsizetype i = digits.size() - 1; i >= 0; --i) {
    const QStaticText& digit = digits_[digits[i].unicode() - u'0'];
    x -= qRound(digit.size().width());
    painter.drawStaticText(x, top, digit);
  }
}

const DiffBody::RowText& DiffBody::row_text(int index) const {
  // Laying out text is the costly step, so a row is shaped once and both of its sides, as well as
  // later paints, reuse the result.
  if (const auto found = row_texts_.find(index); found != row_texts_.end()) return found->second;
  if (row_texts_.size() >= kMaxCachedTexts) row_texts_.clear();
  const DiffRow& row = model_->rows[index];
  RowText shown;
  const QString text = visible_part(row.text, QFontMetrics(row_font_), viewport()->width());
  shown.layout = std::make_unique<QTextLayout>(text, row_font_);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  shown.layout->setTextOption(option);
  shown.layout->beginLayout();
  QTextLine line = shown.layout->createLine();
  shown.layout->endLayout();
  if (line.isValid()) {
    shown.width = qCeil(line.naturalTextWidth());
    for (const DiffSpan& highlight : row.spans) {
      // A highlight that starts in the part cut off is skipped. In an uncut text, one starting
      // past the end is clamped to the end instead, gets no width and is dropped below.
      if (highlight.start >= text.size() && text.size() < row.text.size()) continue;  // past what shows
      // Both ends are kept inside the text, as cursorToX is asked about them. In a text of 10
      // characters, a highlight at 8 with length 5 becomes 8 to 10, and a negative length becomes
      // an empty one.
      const int from = std::clamp<int>(highlight.start, 0, static_cast<int>(text.size()));
      const int to = std::clamp<int>(from + std::max(0, highlight.length), from, static_cast<int>(text.size()));
      const int before = qRound(line.cursorToX(from));
      // The width is the difference of two rounded positions, not a rounded width, so highlights
      // that touch in the text also touch on screen without a gap or overlap.
      const int inside = qRound(line.cursorToX(to)) - before;
      if (inside > 0) shown.highlights.append({before, inside});
    }
  }
  return row_texts_.emplace(index, std::move(shown)).first->second;
}

void DiffBody::prepare_fills(const ThemeTokens& tokens) {
  // An invalid QColor still reports an rgba value, so the last entry packs the three validity
  // flags as bits 1, 2 and 4. Without it, a tint turning invalid could match the old key and leave
  // stale fills.
  const std::array<QRgb, 5> key{tokens.bg.rgba(), tokens.addBg.rgba(), tokens.delBg.rgba(), tokens.diffFiller.rgba(),
                                static_cast<QRgb>(tokens.addBg.isValid() | tokens.delBg.isValid() << 1 |
                                                  tokens.diffFiller.isValid() << 2)};
  if (fills_.key == key) return;
  fills_.key = key;
  // Over the opaque background the tints are filled as the opaque colours
  // they blend to, which costs the raster engine far less per pixel.
  const bool opaque = tokens.bg.isValid() && tokens.bg.alpha() == 255;
  const auto flat = [&](const QColor& tint, const QColor& under) {
    return opaque && tint.isValid() ? painted_over(tint, under) : tint;
  };
  fills_.added = flat(tokens.addBg, tokens.bg);
  fills_.removed = flat(tokens.delBg, tokens.bg);
  fills_.filler = flat(tokens.diffFiller, tokens.bg);
  // The span's tint goes over the already tinted row, so the same theme colour is applied twice
  // and the changed words stand out from their line.
  fills_.added_span = flat(tokens.addBg, fills_.added);
  fills_.removed_span = flat(tokens.delBg, fills_.removed);
}

void DiffBody::prepare_texts(const QFont& font) {
  // row_text lays out with row_font_, and the cached layouts belong to the previous font, so both
  // change together.
  row_font_ = font;
  row_texts_.clear();
  const auto prepared = [&font](const QString& text) {
    QStaticText result(text);
    result.setTextFormat(Qt::PlainText);
    // Prepared with the font that paintEvent sets on the painter; drawing with another one would
    // force the layout to be done again.
    result.prepare(QTransform(), font);
    return result;
  };
  for (int digit = 0; digit < 10; ++digit) digits_[digit] = prepared(QString::number(digit));
  minus_sign_ = prepared(QStringLiteral("\u2212"));
  plus_sign_ = prepared(QStringLiteral("+"));
}

void DiffBody::paint_band(QPainter& painter, const ThemeTokens& tokens, int hunk, int y, int width) {
  // The band sets fonts of its own, while the rows after it draw their digits and signs with the
  // painter's font, so that one is put back at the end.
  const QFont saved = painter.font();
  painter.fillRect(span(0, y, width - 1, y + kBandHeight - 1), tokens.chrome2);
  painter.setPen(tokens.border);
  painter.drawLine(0, y, width, y);
  painter.drawLine(0, y + kBandHeight - 1, width, y + kBandHeight - 1);

  const auto [range, context] = split_header(hunk < model_->hunks.size() ? model_->hunks[hunk].header : QString());
  const QFont band_font = fixed_font(11);
  const QFontMetrics band_metrics(band_font);
  painter.setFont(band_font);
  painter.setPen(tokens.textDim);
  const int baseline = y + 12 + band_metrics.ascent() / 2;
  painter.drawText(kBandTextLeft, baseline, range);
  const int range_width = band_metrics.horizontalAdvance(range);

  int right = width - kButtonsRightMargin;
  const QList<ButtonSpec> buttons = band_buttons(*model_);
  // Buttons are placed from the right edge inwards, so the list is walked backwards to make its
  // order read left to right on screen.
  for (auto button = buttons.rbegin(); button != buttons.rend(); ++button) {
    BtnState state = BtnState::Normal;
    if (blocked)
      state = BtnState::Disabled;
    else if (hunk == hover_hunk_ && button->op == hover_op_)
      state = BtnState::Hover;
    const QRect rect =
        paint_icon_button(painter, tokens, *button->body, right - kIconButtonWidth, y + 2, button->destructive, state);
    // Disabled buttons are recorded as well, so the mouse handlers have to test blocked
    // themselves.
    hits_.append({rect, button->op, hunk});
    right = rect.left() - kButtonGap;
  }

  if (blocked && !blocked_message.isEmpty()) {
    QFont pill_font = this->font();
    pill_font.setPixelSize(11);
    const int message_width = QFontMetrics(pill_font).horizontalAdvance(blocked_message);
    // The 41 px hold the icon, the paddings and a gap to the buttons. With right at 700 and a
    // message of 100 px, the pill starts at 559, its icon covers 567 to 578, the text 584 to 687,
    // and the pill ends at 691.
    const int pill = right - message_width - 41;
    QColor tint = tokens.warn;
    tint.setAlphaF(ThemeManager::instance().mode() == ThemeMode::dark ? kPillAlphaDark : kPillAlphaLight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRect(pill, y + 4, (right - 9) - pill + 1, 18), kPillRadius, kPillRadius);
    painter.restore();
    painter.drawPixmap(span(pill + 8, y + 7, pill + 19, y + 18), diff_icon_pixmap(diff_icons::warning(), tokens.warn, 12));
    painter.setFont(pill_font);
    painter.setPen(tokens.warn);
    painter.drawText(span(pill + 25, y + 4, right - 13, y + 21), Qt::AlignLeft | Qt::AlignVCenter, blocked_message);
    painter.setFont(band_font);
    // The context label now has to stop before the pill instead of the buttons.
    right = pill;
  }

  // The label starts at range_width + 24 and stops 8 px before right. With a range of 120 px and
  // right at 500, the room is 348 and the text runs from 144 to at most 492.
  const int room = right - range_width - 32;
  if (!context.isEmpty() && room > kMinContextRoom) {
    painter.setPen(tokens.textFaint);
    painter.drawText(range_width + 24, baseline, band_metrics.elidedText(context, Qt::ElideRight, room));
  }
  painter.setFont(saved);
}

// Splits after the second "@@": "@@ -1,4 +1,5 @@ int main()" gives the range "@@ -1,4 +1,5 @@" and
// the context "int main()". With fewer than two marks the whole header becomes the range and the
// context stays empty.
DiffBody::HeaderLabels DiffBody::split_header(const QString& header) {
  const QLatin1StringView marks("@@");
  const qsizetype first = header.indexOf(marks);
  if (first < 0) return {header, {}};
  const qsizetype second = header.indexOf(marks, first + marks.size());
  if (second < 0) return {header.trimmed(), {}};
  return {header.left(second + marks.size()).trimmed(), header.mid(second + marks.size()).trimmed()};
}

// Searches the rectangles of the last paint, in viewport coordinates. The result points into hits_
// and is valid only until the next paint clears it.
const DiffBody::ChipHit* DiffBody::hit_at(const QPoint& point) const {
  for (const ChipHit& hit : hits_)
    if (hit.rect.contains(point)) return &hit;
  return nullptr;
}

void DiffBody::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || blocked) return;
  if (const ChipHit* hit = hit_at(event->position().toPoint()); hit != nullptr && hunk_action)
    hunk_action(hit->op, hit->hunk);
}

void DiffBody::mouseMoveEvent(QMouseEvent* event) {
  const ChipHit* hit = hit_at(event->position().toPoint());
  const int hunk = hit ? hit->hunk : -1;
  const int op = hit ? hit->op : -1;
  // Moves arrive far more often than the hovered button changes, so a repaint is requested only
  // when it does.
  if (hunk != hover_hunk_ || op != hover_op_) {
    hover_hunk_ = hunk;
    hover_op_ = op;
    viewport()->update();
  }
  // The hover fields are updated even while blocked, but the hand cursor and the tooltip appear
  // only when a click would act.
  const bool active = hit != nullptr && !blocked;
  viewport()->setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (active) {
    const QString tip = op == kStage ? tr("Stage hunk") : op == kUnstage ? tr("Unstage hunk") : tr("Discard hunk");
    QToolTip::showText(event->globalPosition().toPoint(), tip, viewport());
  } else {
    QToolTip::hideText();
  }
}

// Walks the items as paintEvent does, from the scrolled-off top. A band answers with its own hunk
// and a row with the one rebuild_layout found for it. The result is -1 for rows outside hunks and
// for the space below the last item.
int DiffBody::hunk_at(int y) const {
  const int row_height = ThemeManager::instance().tokens().rowH;
  int top = -verticalScrollBar()->value();
  for (const Item& item : items_) {
    const int item_height = item.kind == Item::kBand ? kBandHeight : row_height;
    if (y >= top && y < top + item_height) {
      if (item.kind == Item::kBand) return item.index;
      return item.index < row_hunk_.size() ? row_hunk_[item.index] : -1;
    }
    top += item_height;
  }
  return -1;
}

void DiffBody::contextMenuEvent(QContextMenuEvent* event) {
  const int hunk = hunk_at(event->pos().y());
  if (hunk < 0) return;
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  QMenu menu(this);
  const auto entry = [&](const QString& text, const QString& body, const QColor& color, int op) {
    QAction* action = menu.addAction(QIcon(diff_icon_pixmap(body, color, kIconButtonIcon)), text);
    // The operation travels with the menu entry, so the chosen action alone tells which one to
    // run.
    action->setData(op);
    action->setEnabled(!blocked);
  };
  if (model_->staged) {
    entry(tr("Unstage Hunk"), diff_icons::unstage(), tokens.accent, kUnstage);
  } else {
    entry(tr("Stage Hunk"), diff_icons::stage(), tokens.accent, kStage);
    if (!model_->untracked) entry(tr("Discard Hunk"), diff_icons::discard(), tokens.del, kDiscard);
  }
  QAction* chosen = modal::exec_menu(menu, event->globalPos());
  // The hunk was found before the menu opened, so scrolling or pointer moves in the meantime do
  // not change the target. A null result runs nothing.
  if (chosen != nullptr && chosen->isEnabled() && hunk_action) hunk_action(chosen->data().toInt(), hunk);
}

}  // namespace kiv_app
