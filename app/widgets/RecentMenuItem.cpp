/*
 * Paints a menu row by hand from facts gathered in the constructor, so painting never touches the
 * disk. The name's advance drives the layout: folder_room derives the space left for the folder,
 * folder_drawn decides whether it is shown, and folder_text elides it to fit. Hovering only flips
 * a flag and repaints, and a release inside the row emits triggered().
 */
#include "app/widgets/RecentMenuItem.h"

#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "app/tabs/FileTypeMarks.h"
#include "app/theme/ThemeManager.h"
#include "app/widgets/MonoFont.h"

namespace kiv_app {

namespace {

constexpr char16_t kWarningSign = u'\u26A0';
// From the end of the name to the folder's box, and from the box to the
// row's right edge, px.
constexpr int kFolderGap = 70;
constexpr int kFolderRightMargin = 11;
// The hover fill's inset from the row's edges, px.
constexpr int kHoverInsetX = 2;
constexpr int kHoverInsetY = 1;
// sizeHint's room besides the name and the folder, px.
constexpr int kHintChrome = 80;

QString missing_text() { return RecentMenuItem::tr("Missing on disk"); }

}  // namespace

// The path's existence is tested here once; a file that disappears later keeps its normal look
// until the row is made anew.
RecentMenuItem::RecentMenuItem(const QString& path_, int index_, bool ambiguous_, QWidget* parent)
    : QWidget(parent),
      path(path_),
      name(QFileInfo(path_).fileName()),
      suffix(QFileInfo(path_).suffix()),
      folder(QDir::toNativeSeparators(QFileInfo(path_).absolutePath())),
      index(index_),
      missing(!QFileInfo::exists(path_)),
      ambiguous(ambiguous_) {
  setMouseTracking(true);
  setToolTip(path);
  const bool dense = ThemeManager::instance().tokens().density == QLatin1StringView("dense");
  setFixedHeight(dense ? kDenseHeight : kHeight);
}

// Only the name and folder change: the tooltip, the file-type mark and the missing state still
// come from the path given to the constructor. The name's length affects the size hint, hence the
// geometry update.
void RecentMenuItem::show_project(const QString& project_name, const QString& project_folder) {
  name = project_name;
  folder = QDir::toNativeSeparators(project_folder);
  updateGeometry();
  update();
}

QFont RecentMenuItem::mono_font() {
  QFont font;
  const QStringList families = font_families(ThemeManager::instance().tokens().mono);
  // With no family in the theme's list the font keeps the application's default family.
  if (!families.isEmpty()) font.setFamilies(families);
  font.setPixelSize(kMonoPixelSize);
  return font;
}

QFont RecentMenuItem::name_font() const {
  QFont font = this->font();
  font.setPixelSize(kNamePixelSize);
  return font;
}

int RecentMenuItem::folder_room(int width) const {
  // For a width of 400 and a name 100 px wide this gives 399 - 100 - 69 = 230. The right margin is
  // still included; folder_text takes it off.
  return (width - 1) - QFontMetrics(name_font()).horizontalAdvance(name) - (kFolderGap - 1);
}

// At the least room of 11 px, the text box left after the margin is 1 px wide.
bool RecentMenuItem::folder_drawn(int width) const { return folder_room(width) >= kLeastFolderRoom; }

QString RecentMenuItem::folder_text(int width) const {
  if (missing) return missing_text();
  const int room = folder_room(width);
  // A row whose name another row shows too keeps the end of its folder,
  // where the two differ.
  return QFontMetrics(mono_font()).elidedText(folder, ambiguous ? Qt::ElideLeft : Qt::ElideMiddle,
                                              room - (kFolderRightMargin - 1));
}

QSize RecentMenuItem::sizeHint() const {
  // The folder's share is capped, so a deep path cannot stretch the menu: a 500 px folder beside a
  // 100 px name asks for 100 + 320 + 80 = 500 px, and painting elides the rest.
  const int folder_width =
      std::min(kFolderHintWidth, QFontMetrics(mono_font()).horizontalAdvance(missing ? missing_text() : folder));
  return {fontMetrics().horizontalAdvance(name) + folder_width + kHintChrome, height()};
}

void RecentMenuItem::paintEvent(QPaintEvent*) {
  const ThemeManager& theme = ThemeManager::instance();
  const ThemeTokens& tokens = theme.tokens();
  const int w = width();
  const int h = height();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  if (hovered) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(tokens.accentDim);
    painter.drawRoundedRect(QRect(kHoverInsetX, kHoverInsetY, w - 2 * kHoverInsetX, h - 2 * kHoverInsetY),
                            tokens.radius - 1, tokens.radius - 1);
  }

  const QFont mono = mono_font();
  // Indexes 0 to 8 show the digits 1 to 9; later rows leave the column blank, so their names still
  // line up.
  if (index <= kLastDigitIndex) {
    QFont digit_font = mono;
    digit_font.setUnderline(true);
    painter.setFont(digit_font);
    painter.setPen(hovered ? tokens.accent : tokens.textFaint);
    painter.drawText(QRect(kDigitLeft, 0, kDigitWidth, h), Qt::AlignCenter, QString::number(index + 1));
  }

  const QFont text_font = name_font();
  if (missing) {
    painter.setFont(text_font);
    painter.setPen(tokens.warn);
    painter.drawText(QRect(kMarkLeft, 0, kMarkWidth, h), Qt::AlignCenter, QString(QChar(kWarningSign)));
  } else {
    painter.setFont(font());
    draw_file_type_mark(painter, kMarkLeft, h / 2, suffix, theme.mode(), tokens);
  }

  QFont shown_name = text_font;
  shown_name.setStrikeOut(missing);
  painter.setFont(shown_name);
  painter.setPen(missing ? tokens.textDim : tokens.text);
  // Measured in the same font as in folder_room, so the box drawn below matches the room the
  // folder was elided to.
  const int advance = QFontMetrics(text_font).horizontalAdvance(name);
  painter.drawText(QRect(kNameLeft, 0, advance + 2, h), Qt::AlignLeft | Qt::AlignVCenter, name);

  if (!folder_drawn(w)) return;
  painter.setFont(mono);
  painter.setPen(tokens.textFaint);
  // Both corners are inside the box. With w 400 and an advance of 100 it spans x 170 to 389, which
  // is 220 px, the same width folder_text elides to (230 - 10).
  painter.drawText(QRect(QPoint(advance + kFolderGap, 0), QPoint(w - kFolderRightMargin, h - 1)),
                   Qt::AlignRight | Qt::AlignVCenter, folder_text(w));
}

void RecentMenuItem::enterEvent(QEnterEvent*) {
  hovered = true;
  update();
}

void RecentMenuItem::leaveEvent(QEvent*) {
  hovered = false;
  update();
}

void RecentMenuItem::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that took the press even when the pointer has left it, so
  // dragging off the row before letting go cancels the click.
  if (rect().contains(event->position().toPoint())) emit triggered();
}

}  // namespace kiv_app
