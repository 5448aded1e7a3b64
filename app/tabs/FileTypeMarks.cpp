/*
 * Turns a file extension into a small coloured mark. Two separate lookups feed it: a group index
 * picks the colour, from the theme's tokens or a fixed pair, and a glyph table picks the
 * character. draw_file_type_mark joins the two and paints them, except for project files, which it
 * hands to draw_project_mark. The tables are built on first use and not changed afterwards. An
 * extension can have a glyph of its own and still take the plain group's colour, as "py" does.
 */
#include "app/tabs/FileTypeMarks.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <array>
#include <utility>

#include "app/settings/FontManager.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app {

namespace {

// The members name the mode they are used in, not their own brightness: csv has the pale 82c489
// for dark and the deeper 2f8a3f for light.
struct FixedDotColors {
  QColor dark;
  QColor light;
};

// Used where the theme leaves a group's colour unset; in kFileDotKeys order.
const std::array<FixedDotColors, kFileDotKeys.size()>& fixed_dot_colors() {
  // A key added to kFileDotKeys without a row here still compiles and leaves an invalid colour at
  // the end.
  static const std::array<FixedDotColors, kFileDotKeys.size()> colors{{
      {QColor(0x82, 0xc4, 0x89), QColor(0x2f, 0x8a, 0x3f)},  // csv
      {QColor(0x6f, 0xb3, 0xe0), QColor(0x1f, 0x6f, 0xb0)},  // cpp
      {QColor(0xcf, 0x8b, 0xd0), QColor(0xa2, 0x3b, 0xa0)},  // h
      {QColor(0x9a, 0xa7, 0xe8), QColor(0x3f, 0x4f, 0xb0)},  // md
      {QColor(0xd9, 0xa5, 0x5b), QColor(0x9a, 0x6b, 0x1f)},  // log
      {QColor(0x9a, 0xa0, 0xaa), QColor(0x6b, 0x72, 0x80)},  // txt
      {QColor(0x5f, 0xc9, 0xc0), QColor(0x0f, 0x8a, 0x80)},  // fb2
      {QColor(0xb7, 0x94, 0xe6), QColor(0x7c, 0x3a, 0xed)},  // epub
      {QColor(0xe5, 0x8a, 0x8a), QColor(0xc0, 0x39, 0x2b)},  // pdf
      {QColor(0x7f, 0xb0, 0xe6), QColor(0x25, 0x63, 0xaa)},  // rtf
  }};
  return colors;
}

// The numbers index kFileDotKeys, the fixed colours and ThemeTokens::fileDots alike, so the three
// orders must change together. Group 5 has no entry because it is the fallback; "txt" gets it that
// way.
const QHash<QString, std::size_t>& group_table() {
  static const QHash<QString, std::size_t> table{
      {QStringLiteral("csv"), 0},  {QStringLiteral("cpp"), 1},      {QStringLiteral("cc"), 1},
      {QStringLiteral("cxx"), 1},  {QStringLiteral("h"), 2},        {QStringLiteral("hpp"), 2},
      {QStringLiteral("md"), 3},   {QStringLiteral("markdown"), 3}, {QStringLiteral("log"), 4},
      {QStringLiteral("json"), 4}, {QStringLiteral("fb2"), 6},      {QStringLiteral("epub"), 7},
      {QStringLiteral("pdf"), 8},  {QStringLiteral("rtf"), 9},
  };
  return table;
}

const QHash<QString, char16_t>& glyph_table() {
  static const QHash<QString, char16_t> table = [] {
    // Each row: a glyph and the extensions it marks, separated by spaces.
    const std::pair<char16_t, const char*> rows[] = {
        {u'\uE649', "c"},
        {u'\uE646', "cpp cc cxx h hpp hxx"},
        {u'\uE606', "py"},
        {u'\uE68B', "rs"},
        {u'\uE627', "go"},
        {u'\uE66D', "java"},
        {u'\uE634', "kt kts"},
        {u'\uE60C', "js mjs cjs"},
        {u'\uE628', "ts"},
        {u'\uE625', "jsx tsx"},
        {u'\uE605', "rb"},
        {u'\uE608', "php"},
        {u'\uE620', "lua"},
        {u'\uE699', "swift"},
        {u'\uE683', "ps1"},
        {u'\uE691', "sh bash zsh"},
        {u'\uE60E', "html htm"},
        {u'\uE614', "css"},
        {u'\uE603', "scss sass"},
        {u'\uE6A0', "vue"},
        {u'\uE697', "svelte"},
        {u'\uE60B', "json"},
        {u'\uE6A8', "yml yaml"},
        {u'\uE619', "xml"},
        {u'\uE64A', "csv"},
        {u'\uE64D', "sql db sqlite"},
        {u'\uE615', "toml ini conf cfg"},
        {u'\uE65D', "gitignore gitattributes"},
        {u'\uE672', "lock"},
        {u'\uE609', "md markdown"},
        {u'\uE67D', "pdf"},
        {u'\uE6A5', "doc docx rtf fb2 epub"},
        {u'\uE60D', "png jpg jpeg gif svg webp bmp ico"},
        {u'\uE6AA', "zip 7z tar gz rar"},
    };
    QHash<QString, char16_t> built;
    for (const auto& [glyph, extensions] : rows) {
      // The split keeps empty parts, so a doubled space in a row would give files without an
      // extension that row's glyph.
      for (const QString& extension : QString::fromLatin1(extensions).split(QLatin1Char(' ')))
        built.insert(extension, glyph);
    }
    return built;
  }();
  return table;
}

}  // namespace

std::size_t file_group(const QString& extension) {
  return group_table().value(extension.toLower(), kPlainFileGroup);
}

QColor file_dot_color(const QString& extension, ThemeMode mode, const ThemeTokens& tokens) {
  // An invalid colour in the tokens means the theme left this group unset.
  const QColor& themed = tokens.fileDots[file_group(extension)];
  return themed.isValid() ? themed : file_dot_color(extension, mode);
}

QColor file_dot_color(const QString& extension, ThemeMode mode) {
  const FixedDotColors& fixed = fixed_dot_colors()[file_group(extension)];
  return mode == ThemeMode::dark ? fixed.dark : fixed.light;
}

// Only the tokens come from the manager; the caller's mode matters just for groups the theme
// leaves unset.
QColor tab_dot_color(const QString& extension, ThemeMode mode) {
  return file_dot_color(extension, mode, ThemeManager::instance().tokens());
}

// "a.tar.gz" gives "gz" and ".gitignore" gives "gitignore", which is how dot files find their
// glyph row. Pass a bare file name: a dot in a folder name would count too.
QString mark_extension_of(const QString& file_name) {
  const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : file_name.mid(dot + 1);
}

QString file_type_glyph(const QString& extension) {
  return QString(QChar(glyph_table().value(extension.toLower(), kDefaultFileGlyph)));
}

void draw_file_type_mark(QPainter& painter, int x, int center_y, const QString& extension,
                         ThemeMode mode, const ThemeTokens& tokens) {
  if (extension.compare(kProjectFileExtension, Qt::CaseInsensitive) == 0) {
    // The cube follows the size of the text beside it, within what the
    // mark's column holds.
    int side = QFontMetrics(painter.font()).ascent();
    // This clamps the ascent to 11 to 14: 9 becomes 11, 12 stays and 20 becomes 14.
    if (side < 12)
      side = 11;
    else if (side > 14)
      side = 14;
    // Dividing by 2.0 keeps half pixels: a side of 11 starts at x + 0.5, and one of 14 at x - 1,
    // one pixel past the column on both sides.
    const QRectF box(x + (kFileMarkWidth - side) / 2.0, center_y - side / 2.0, side, side);
    draw_project_mark(painter, box, tokens.projectMark);
    return;
  }
  painter.save();
  QFont font = painter.font();
  font.setFamilies({QString(kSymbolFallbackFamily)});
  // A font sized in pixels reports -1 here and keeps its size; a 10 pt font becomes 12.5 pt.
  if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * 1.25);
  painter.setFont(font);
  painter.setPen(file_dot_color(extension, mode, tokens));
  // Measured with the enlarged symbol font, so the rectangle is as tall as the glyph's own line.
  const int height = QFontMetrics(font).height();
  const QRect column(x, center_y - height / 2, kFileMarkWidth, height);
  painter.drawText(column, Qt::AlignCenter, file_type_glyph(extension));
  painter.restore();
}

void draw_project_mark(QPainter& painter, const QRectF& box, const QColor& color) {
  QPainterPath cube;
  cube.moveTo(8, 1.5);
  cube.lineTo(13.5, 4.5);
  cube.lineTo(13.5, 11.5);
  cube.lineTo(8, 14.5);
  cube.lineTo(2.5, 11.5);
  cube.lineTo(2.5, 4.5);
  cube.closeSubpath();
  // The closed hexagon is the outline; these open strokes add the three inner edges that meet at
  // (8, 7.5).
  cube.moveTo(2.5, 4.5);
  cube.lineTo(8, 7.5);
  cube.lineTo(13.5, 4.5);
  cube.moveTo(8, 7.5);
  cube.lineTo(8, 14.5);

  painter.save();
  // Translating first keeps the offset in the caller's units; after the scale it would shrink or
  // grow with the box.
  painter.translate(box.topLeft());
  painter.scale(box.width() / 16.0, box.height() / 16.0);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  // The pen width is scaled as well: in a box 12 wide the factor is 0.75, so 1.5 paints as 1.125.
  painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(cube);
  painter.restore();
}

}  // namespace kiv_app
