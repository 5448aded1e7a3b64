/*
 * Turns the bar's state into a list of coloured segments and paints them side by side.
 * build_segments decides which segments exist and in what order, segment_width measures them and
 * layout_segments places them. Painting and the encoding hit test run the same chain, so clicks
 * and tooltips land on what is drawn. Setters that alter the picture end in changed(), which
 * refreshes both size and pixels.
 */
#include "app/widgets/EditorStatusBar.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QToolTip>
#include <cmath>

#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"
#include "app/widgets/VectorIcon.h"

namespace kiv_app {

namespace {

const QString kBranchIconBody = QStringLiteral(
    "<path d='M6 4v10'/><path d='M6 20a2 2 0 1 0 0-4 2 2 0 0 0 0 4z'/>"
    "<path d='M6 6a2 2 0 1 0 0-4 2 2 0 0 0 0 4z'/>"
    "<path d='M18 10a2 2 0 1 0 0-4 2 2 0 0 0 0 4z'/><path d='M18 8c0 4-5 4-12 6'/>");

QString size_text(const QSize& size) {
  return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
}

}  // namespace

EditorStatusBar::EditorStatusBar(QWidget* parent) : QWidget(parent) {
  // Connected to changed rather than a bare update, because the theme also supplies the height in
  // sizeHint.
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &EditorStatusBar::changed);
}

// Both calls are needed: the first makes the parent layout ask for sizeHint again, as a new text
// alters the width, and the second repaints even when the size stays the same.
void EditorStatusBar::changed() {
  updateGeometry();
  update();
}

void EditorStatusBar::setFormat(const QString& text) {
  format_text = text;
  changed();
}

void EditorStatusBar::setEol(const QString& text) {
  eol_text = text;
  changed();
}

void EditorStatusBar::setEncoding(const QString& text) {
  encoding_text = text;
  changed();
}

void EditorStatusBar::setLargeText(bool on, const QString& mode) {
  large_text = on;
  mode_text = mode;
  changed();
}

void EditorStatusBar::setReadOnly(bool on, const QString& reason) {
  read_only = on;
  read_only_reason = reason;
  // Turning read-only off, or giving no reason, removes an earlier tooltip.
  setToolTip(on && !reason.isEmpty() ? reason : QString());
  changed();
}

void EditorStatusBar::setLineCol(int line, int column) {
  line_col = std::pair(line, column);
  changed();
}

void EditorStatusBar::clearLineCol() {
  line_col.reset();
  changed();
}

void EditorStatusBar::setWords(int count) {
  words = count;
  changed();
}

void EditorStatusBar::clearWords() {
  words.reset();
  changed();
}

void EditorStatusBar::setPageInfo(int current, int page_count) {
  page = std::pair(current, page_count);
  changed();
}

void EditorStatusBar::clearPageInfo() {
  page.reset();
  changed();
}

void EditorStatusBar::setImageInfo(const QSize& own_size, const QSize& shown_size) {
  image_sizes = std::pair(own_size, shown_size);
  changed();
}

void EditorStatusBar::clearImageInfo() {
  image_sizes.reset();
  changed();
}

void EditorStatusBar::setBranch(const QString& name) {
  if (name.isEmpty()) {
    // An empty name is never stored, so build_segments needs to test only whether branch holds a
    // value.
    branch.reset();
  } else {
    branch = name;
  }
  changed();
}

void EditorStatusBar::clearBranch() {
  branch.reset();
  changed();
}

// Resets the fields directly instead of calling the individual clear methods, so one changed()
// covers them all. A new state field must be reset here too, or it would survive into the next use
// of the bar.
void EditorStatusBar::clear() {
  format_text.clear();
  eol_text.clear();
  encoding_text.clear();
  mode_text.clear();
  read_only_reason.clear();
  large_text = false;
  read_only = false;
  line_col.reset();
  words.reset();
  page.reset();
  image_sizes.reset();
  branch.reset();
  encoding_interactive = false;
  setToolTip(QString());
  changed();
}

// Needs no changed(): build_segments does not read this flag, so nothing painted depends on it.
void EditorStatusBar::setEncodingInteractive(bool on) { encoding_interactive = on; }

// The order of the appends is the order on screen, left to right. Optional values are tested for
// presence, not for zero, so a word count of 0 still gets a segment.
QList<EditorStatusBar::Seg> EditorStatusBar::build_segments() const {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  // Leaves bg and dot as default colours, which are invalid; segment_width and paintEvent take
  // that as absent.
  const auto plain = [](const QString& text, const QColor& fg) {
    Seg segment;
    segment.text = text;
    segment.fg = fg;
    return segment;
  };
  const auto dim = [&](const QString& text) { return plain(text, tokens.textDim); };
  QList<Seg> segments;
  if (read_only) {
    Seg segment = plain(tr("read-only"), tokens.warn);
    segment.lock = true;
    segments.append(segment);
  }
  if (large_text) {
    Seg segment = plain(mode_text.isEmpty() ? QStringLiteral("LargeText") : mode_text, tokens.warn);
    segment.dot = tokens.warn;
    segment.bg = with_alpha(tokens.warn, 0.1);
    segments.append(segment);
  }
  if (branch) {
    Seg segment = plain(*branch, tokens.text);
    segment.icon = kBranchIconBody;
    segments.append(segment);
  }
  if (line_col)
    segments.append(dim(tr("Ln %1, Col %2").arg(line_col->first).arg(line_col->second)));
  // The count goes in as the number argument of tr(), so a translation can choose the plural form.
  if (words) segments.append(dim(tr("%n words", nullptr, *words)));
  if (page) segments.append(dim(tr("Page %1 / %2").arg(page->first).arg(page->second)));
  if (image_sizes) {
    const auto& [own, shown] = *image_sizes;
    // An image shown at its own size gives one size; otherwise both appear, as in "800 × 600 → 400
    // × 300".
    segments.append(dim(own == shown ? size_text(own)
                                     : size_text(own) + QStringLiteral(" → ") + size_text(shown)));
  }
  if (!encoding_text.isEmpty()) {
    Seg segment = dim(encoding_text);
    // Marks the segment for encodingSegmentRect, since its index depends on which segments come
    // before it.
    segment.is_encoding = true;
    segments.append(segment);
  }
  if (!eol_text.isEmpty()) segments.append(dim(eol_text));
  if (!format_text.isEmpty()) {
    Seg segment = plain(format_text, tokens.accent);
    segment.dot = tokens.accent;
    segments.append(segment);
  }
  return segments;
}

// The columns added here must match the steps by which paintEvent moves x. A text of 40.3 px gives
// 41 + 18 = 59 without extras, 70 with a dot and 75 with a padlock.
int EditorStatusBar::segment_width(const Seg& segment) const {
  // Rounded up, so a text with a fractional advance never runs into the
  // padding after it.
  int width = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(segment.text))) +
              2 * kPadding + kDotColumn;
  if (!segment.dot.isValid()) width -= kDotColumn;
  if (segment.lock) width += kLockColumn;
  if (!segment.icon.isEmpty()) width += kIconColumn;
  return width;
}

QList<QRect> EditorStatusBar::layout_segments(const QList<Seg>& segments) const {
  int total = 0;
  QList<int> widths;
  for (const Seg& segment : segments) {
    widths.append(segment_width(segment));
    total += widths.back();
  }
  QList<QRect> rects;
  // Widths of 60 and 80 in a 300 px bar start at 160 and 220 and end at 300. When the total
  // exceeds the bar, left is negative and the leftmost segments are cut off first.
  int left = width() - total;
  for (const int segment_width : widths) {
    rects.append(QRect(left, 0, segment_width, height()));
    left += segment_width;
  }
  return rects;
}

QRect EditorStatusBar::encodingSegmentRect() const {
  const QList<Seg> segments = build_segments();
  const QList<QRect> rects = layout_segments(segments);
  for (qsizetype index = 0; index < segments.size(); ++index) {
    if (segments[index].is_encoding) return rects[index];
  }
  // An empty rectangle contains no point, so callers can hit-test the result without checking it.
  return {};
}

QSize EditorStatusBar::sizeHint() const {
  int total = 0;
  for (const Seg& segment : build_segments()) total += segment_width(segment);
  return {total, ThemeManager::instance().tokens().statusH};
}

void EditorStatusBar::paintEvent(QPaintEvent*) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), tokens.chrome);
  painter.setPen(QPen(tokens.border, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  painter.drawLine(QPoint(0, 0), QPoint(width() - 1, 0));
  painter.setFont(font());

  const int middle = height() / 2;
  const QList<Seg> segments = build_segments();
  const QList<QRect> rects = layout_segments(segments);
  for (qsizetype index = 0; index < segments.size(); ++index) {
    const Seg& segment = segments[index];
    const QRect& area = rects[index];
    // x runs through the segment: each mark is drawn at x and then moves it on by its column,
    // leaving it where the text starts.
    int x = area.left() + kPadding;
    // Paired with the restore below, so the pen and brush of one segment do not carry over into
    // the next.
    painter.save();
    if (segment.bg.isValid()) painter.fillRect(area, segment.bg);
    if (segment.dot.isValid()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(segment.dot);
      painter.drawEllipse(QRect(x, middle - kDotSize / 2, kDotSize, kDotSize));
      x += kDotColumn;
    }
    if (segment.lock) {
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(segment.fg, 1.2));
      painter.drawRect(QRect(x, middle - 2, 8, 6));
      // Angles are in sixteenths of a degree, so this is the upper half of an ellipse. Its centre
      // lies at middle - 6 + 4 = middle - 2, the top edge of the body, where the shackle's ends
      // meet it.
      painter.drawArc(QRect(x + 1, middle - 6, 6, 8), 0, 180 * 16);
      x += kLockColumn;
    }
    if (!segment.icon.isEmpty()) {
      vector_icon(segment.icon, segment.fg, kIconSize)
          .paint(&painter, QRect(x, (height() - kIconSize) / 2, kIconSize, kIconSize));
      x += kIconColumn;
    }
    painter.setPen(segment.fg);
    // QRect::right() is left + width - 1, hence the + 1. For a plain segment at 160 that is 59
    // wide, x is 169 and the text gets 218 + 1 - 9 - 169 = 41 px, the rounded-up advance.
    painter.drawText(QRect(x, 0, area.right() + 1 - kPadding - x, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, segment.text);
    painter.restore();
  }
}

void EditorStatusBar::mousePressEvent(QMouseEvent* event) {
  const QPoint position = event->position().toPoint();
  // The flag and button are tested first, as encodingSegmentRect rebuilds and measures the
  // segments.
  if (encoding_interactive && event->button() == Qt::LeftButton &&
      encodingSegmentRect().contains(position)) {
    emit encodingClicked(mapToGlobal(position));
    return;
  }
  QWidget::mousePressEvent(event);
}

bool EditorStatusBar::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && encoding_interactive) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QRect encoding = encodingSegmentRect();
    if (encoding.contains(help->pos())) {
      // Takes precedence over the read-only tooltip, which the base class still shows elsewhere on
      // the bar. Passing the rectangle makes Qt hide this text once the cursor leaves the segment.
      QToolTip::showText(help->globalPos(), tr("Encoding: %1. Click to change.").arg(encoding_text),
                         this, encoding);
      return true;
    }
  }
  return QWidget::event(event);
}

void EditorStatusBar::changeEvent(QEvent* event) {
  // Segment widths are measured in the widget's font, so a new font changes the size hint as well
  // as the picture.
  if (event->type() == QEvent::FontChange) changed();
  QWidget::changeEvent(event);
}

}  // namespace kiv_app
