/*
 * Switches ligatures off through font features or, on older Qt, through letter spacing, and judges
 * a font monospaced by measuring three characters.
 */
#include "app/layout/FontTraits.h"

#include <QFont>
#include <QFontMetricsF>
#include <QtGlobal>

#include <cmath>

namespace kiv_app {
namespace {

constexpr double kMonospaceTolerance = 0.01;
// In per cent: the advances stay as the font has them.
constexpr double kUnchangedPercentSpacing = 100.0;

}  // namespace

void disable_ligatures(QFont& font) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
  for (QFont::Tag tag : {QFont::Tag("liga"), QFont::Tag("clig"), QFont::Tag("calt"), QFont::Tag("dlig")})
    font.setFeature(tag, 0);
#else
  font.setLetterSpacing(QFont::PercentageSpacing, kUnchangedPercentSpacing);
#endif
}

bool is_monospace(const QFont& font) {
  const QFontMetricsF metrics(font);
  const double narrow = metrics.horizontalAdvance(QLatin1Char('i'));
  const double wide = metrics.horizontalAdvance(QLatin1Char('W'));
  const double space = metrics.horizontalAdvance(QLatin1Char(' '));
  // Both are compared with the narrow letter, so they may differ from each other by nearly 0.02
  // px: 8.000, 8.009 and 7.991 pass.
  return std::abs(narrow - wide) < kMonospaceTolerance && std::abs(narrow - space) < kMonospaceTolerance;
}

}  // namespace kiv_app
