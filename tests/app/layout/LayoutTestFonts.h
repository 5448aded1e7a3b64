// The fonts the layout tests measure with, all from Debian packages that
// scripts/deps.sh installs: DejaVu Sans and DejaVu Sans Mono
// (fonts-dejavu-core) and, for CJK glyphs, Droid Sans Fallback
// (fonts-droid-fallback).
#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QString>

namespace layout_test {

inline constexpr int kPixelSize = 14;
inline const QString kMonoFamily = QStringLiteral("DejaVu Sans Mono");
inline const QString kSansFamily = QStringLiteral("DejaVu Sans");
inline const QString kCjkFamily = QStringLiteral("Droid Sans Fallback");

inline QFont font_of(const QString& family) {
  QFont font(family);
  font.setPixelSize(kPixelSize);
  return font;
}

// Empty when every family is installed, else what is missing.
inline QString missing_families() {
  QString missing;
  for (const QString& family : {kMonoFamily, kSansFamily, kCjkFamily})
    if (!QFontDatabase::families().contains(family)) missing += family + QStringLiteral("; ");
  return missing;
}

}  // namespace layout_test
