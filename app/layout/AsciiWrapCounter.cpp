#include "app/layout/AsciiWrapCounter.h"

#include <QFontMetricsF>
#include <QString>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

#include "app/layout/FontTraits.h"

namespace kiv_app {
namespace {

// Qt lays text out in fixed point of 1/64 px.
constexpr double kUnitsPerPixel = 64.0;
// Rows narrower than this many of the widest characters are left to the shaper.
constexpr std::int64_t kNarrowestRowCharacters = 2;

std::int64_t units(double pixels) { return std::llround(pixels * kUnitsPerPixel); }

bool printable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// Every printable character beside others, and the pairs that fonts kern or
// join: laid out in one row, its width is the sum of the advances when the
// font lays ASCII out by its advances alone.
QString calibration_text() {
  QString text;
  for (char c = 0x21; c < 0x7F; ++c) text += QLatin1Char(c);
  text += QLatin1Char(' ');
  for (char c = 0x7E; c > 0x20; --c) text += QLatin1Char(c);
  text += QStringLiteral(" AV To Ta Wa fi fl ff ffi -> => == != <= >= :: // /* */ www ... || && <!-- 0x1f");
  return text;
}

// For each pair of printable characters, whether Qt may break between them
// when they stand next to each other: asked of Qt once. Qt breaks in fewer
// places than this (it reads numbers, for one, as a whole), never in more,
// so a word without such a pair holds no break opportunity.
class BreakPairs {
 public:
  static const BreakPairs& instance() {
    static const BreakPairs pairs;
    return pairs;
  }
  bool may_break(unsigned char before, unsigned char after) const { return may_break_[before][after]; }

 private:
  BreakPairs() {
    for (int a = 0x21; a < 0x7F; ++a) {
      for (int b = 0x21; b < 0x7F; ++b) {
        const char pair[] = {static_cast<char>(a), static_cast<char>(b)};
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, QString::fromLatin1(pair, 2));
        finder.setPosition(1);
        may_break_[a][b] = finder.isAtBoundary();
      }
    }
  }
  bool may_break_[128][128] = {};
};

}  // namespace

AsciiWrapCounter::AsciiWrapCounter(const QFont& font, int tab_width) : font_(font) {
  if (!is_monospace(font_)) return;
  const QFontMetricsF metrics(font_);
  for (int c = 0x20; c < 0x7F; ++c) {
    const QLatin1Char character(static_cast<char>(c));
    advance_[static_cast<std::size_t>(c)] = units(metrics.horizontalAdvance(character));
    widest_ = std::max(widest_, advance_[static_cast<std::size_t>(c)]);
    margin_ = std::max(margin_, static_cast<std::int64_t>(std::ceil(-metrics.rightBearing(character) * kUnitsPerPixel)) + 1);
  }
  tab_stop_ = units(tab_width * metrics.horizontalAdvance(QLatin1Char(' ')));
  const QString text = calibration_text();
  QTextLayout layout(text, font_);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  std::int64_t sum = 0;
  for (QChar unit : text) sum += advance_[unit.unicode()];
  usable_ = tab_stop_ > 0 && line.isValid() && units(line.naturalTextWidth()) == sum;
}

// The rows being filled: Qt's line breaking, word by word.
struct AsciiWrapCounter::Fill {
  const AsciiWrapCounter& counter;
  std::string_view text;
  std::int64_t width;      // of the current row
  std::int64_t continued;  // of the rows after the first
  int rows = 1;
  std::int64_t committed = 0;  // the row's width up to its last word, the spaces before that included
  std::int64_t pending = 0;    // the spaces after it
  bool broken_tail = false;    // the row holds the end of a word broken between characters

  unsigned char at(std::size_t i) const { return static_cast<unsigned char>(text[i]); }
  std::int64_t advance(std::size_t i) const { return counter.advance_[at(i)]; }
  bool close(std::int64_t slack) const { return slack < counter.margin_ && slack > -counter.margin_; }
  void next_row() {
    ++rows;
    width = continued;
    committed = 0;
    pending = 0;
    broken_tail = false;
  }

  // The characters [begin, characters_end), between two break
  // opportunities, then the spaces up to `end`. False when the shaper must
  // decide.
  bool place(std::size_t begin, std::size_t characters_end, std::size_t end) {
    std::int64_t word = 0;
    for (std::size_t i = begin; i < characters_end; ++i) word += advance(i);
    if (close(width - (committed + pending + word))) return false;
    if (committed > 0 && committed + pending + word > width) {
      next_row();
      if (close(width - word)) return false;
    }
    if (pending >= width) return false;  // spaces alone fill the row
    std::int64_t x = committed + pending;
    broken_tail = word > width - x;
    if (broken_tail) {
      // Wider than what is left of an empty row: broken between characters,
      // each row taking at least one, after whatever spaces start it.
      bool placed = false;
      for (std::size_t i = begin; i < characters_end; ++i) {
        if (close(width - (x + advance(i)))) return false;
        if (placed && x + advance(i) > width) {
          next_row();
          x = 0;
          broken_tail = true;
        }
        x += advance(i);
        placed = true;
      }
    } else {
      x += word;
    }
    committed = x;
    for (std::size_t i = characters_end; i < end; ++i) x += advance(i);
    pending = x - committed;
    return true;
  }

  // A tab advances to the next stop from where it stands: on an empty row,
  // or where it fits, it takes room like a word; else one tab that starts
  // inside the row hangs past its end, and any other starts the next row.
  bool tab() {
    // Tabs wider than a row, or after a broken word: the shaper decides.
    if (broken_tail || counter.tab_stop_ >= std::min(width, continued)) return false;
    const std::int64_t x = committed + pending;
    const std::int64_t after = counter.tab_after(x);
    if (close(width - after) || close(width - x)) return false;
    if (committed == 0 && pending == 0) {
      committed = after;
    } else if (after <= width) {
      committed = after;
      pending = 0;
    } else if (committed == 0) {
      return false;  // spaces, then a tab past the end
    } else if (x <= width) {
      pending = after - committed;
    } else {
      next_row();
      committed = counter.tab_stop_;
    }
    return true;
  }
};

std::int64_t AsciiWrapCounter::tab_after(std::int64_t x) const { return (x / tab_stop_ + 1) * tab_stop_; }

std::optional<int> AsciiWrapCounter::rows(std::string_view text, float wrap_width, float indent) const {
  if (!usable_) return std::nullopt;
  std::int64_t total = 0;
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == '\t') {
      total = tab_after(total);
    } else if (printable(c)) {
      total += advance_[c];
    } else {
      return std::nullopt;
    }
  }
  const std::int64_t width = units(wrap_width);
  if (total + margin_ <= width) return 1;
  const std::int64_t continued = units(wrap_width - indent);
  // Rows narrower than a few characters, or none: the shaper decides.
  if (std::min(width, continued) < kNarrowestRowCharacters * widest_) return std::nullopt;

  // Rows break after spaces and at Qt's break opportunities inside a word
  // (a run of characters between spaces and tabs). A word that fits where
  // it stands is placed whole; Qt's opportunities are read only for one that
  // does not, and only when it holds a pair of characters Qt may break
  // between (BreakPairs).
  const BreakPairs& pairs = BreakPairs::instance();
  Fill fill{*this, text, width, continued};
  const std::size_t size = text.size();
  QString string;
  std::optional<QTextBoundaryFinder> breaks;
  std::size_t i = 0;
  while (i < size) {
    if (fill.at(i) == '\t') {
      if (!fill.tab()) return std::nullopt;
      ++i;
      continue;
    }
    std::size_t characters_end = i;
    std::int64_t word = 0;
    bool unbreakable = true;
    for (; characters_end < size && fill.at(characters_end) != ' ' && fill.at(characters_end) != '\t';
         ++characters_end) {
      word += advance_[fill.at(characters_end)];
      if (characters_end > i) unbreakable = unbreakable && !pairs.may_break(fill.at(characters_end - 1), fill.at(characters_end));
    }
    std::size_t end = characters_end;
    std::int64_t spaces = 0;
    for (; end < size && fill.at(end) == ' '; ++end) spaces += advance_[' '];
    if (fill.committed + fill.pending + word + margin_ <= fill.width) {
      fill.committed += fill.pending + word;
      fill.pending = spaces;
      fill.broken_tail = false;
    } else if (unbreakable) {
      if (!fill.place(i, characters_end, end)) return std::nullopt;
    } else {
      // Qt's break opportunities of the whole line, read once, on the first
      // word that needs them: they depend on more than the word itself.
      if (!breaks) {
        string = QString::fromLatin1(text.data(), static_cast<qsizetype>(size));
        breaks.emplace(QTextBoundaryFinder::Line, string);
      }
      breaks->setPosition(static_cast<qsizetype>(i));
      std::size_t from = i;
      for (qsizetype next = breaks->toNextBoundary(); next != -1 && static_cast<std::size_t>(next) < characters_end;
           next = breaks->toNextBoundary()) {
        const auto to = static_cast<std::size_t>(next);
        if (!fill.place(from, to, to)) return std::nullopt;
        from = to;
      }
      if (!fill.place(from, characters_end, end)) return std::nullopt;
    }
    i = end;
  }
  return fill.rows;
}

}  // namespace kiv_app
