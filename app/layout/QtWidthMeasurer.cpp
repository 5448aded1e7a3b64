/*
 * Widths come from a table of the ASCII characters filled up front and a map that advance fills on
 * demand. Both belong to the current font, so set_font refills one and empties the other.
 */
#include "app/layout/QtWidthMeasurer.h"

#include <QString>

namespace kiv_app {

QtWidthMeasurer::QtWidthMeasurer(const QFont& font) : font_(font), metrics_(font_) { measure_ascii(); }

void QtWidthMeasurer::set_font(const QFont& font) {
  font_ = font;
  // Must precede measure_ascii, which reads metrics_ and would otherwise refill the table with the
  // old font's widths.
  metrics_ = QFontMetricsF(font_);
  ++generation_;
  measure_ascii();
  cache_.clear();
}

void QtWidthMeasurer::measure_ascii() {
  for (std::size_t code = 0; code < ascii_advance_.size(); ++code)
    ascii_advance_[code] = static_cast<float>(metrics_.horizontalAdvance(QChar(static_cast<char16_t>(code))));
  space_advance_ = ascii_advance_[' '];
}

float QtWidthMeasurer::advance(std::string_view cluster) const {
  if (cluster.size() == 1 && static_cast<unsigned char>(cluster[0]) < 0x80)
    return ascii_advance_[static_cast<unsigned char>(cluster[0])];
  if (auto hit = cache_.find(cluster); hit != cache_.end()) return hit->second;
  const auto width = static_cast<float>(
      metrics_.horizontalAdvance(QString::fromUtf8(cluster.data(), static_cast<qsizetype>(cluster.size()))));
  if (cache_.size() < kAdvanceCacheCapacity) cache_.emplace(cluster, width);
  return width;
}

}  // namespace kiv_app
