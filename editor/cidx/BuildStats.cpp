/*
 * Turns one root's build statistics into key=value text and back, and adds up the sizes of its
 * open segments. Encoding and decoding both walk kRootCounts, so a counter entered in that table
 * is written and parsed without a change here. Saving encodes first and hands the text to the
 * atomic writer; loading reads the file under a size limit and passes the text to the decoder. A
 * failure on the loading path comes back as an empty optional.
 */
#include "editor/cidx/BuildStats.h"

#include "editor/cidx/SmallFile.h"
#include "editor/io/AtomicFileWriter.h"

namespace editor::cidx {

namespace {

constexpr std::string_view kVersionKey = "version";
constexpr std::string_view kVersionValue = "1";
constexpr std::string_view kOutcomeKey = "outcome";

// Decimal digits only, at least one, within 64 bits.
std::optional<std::uint64_t> parse_count(std::string_view value) {
  if (value.empty()) return std::nullopt;
  std::uint64_t result = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so the result cannot wrap. With 1844674407370955161 read so far, a
    // final 5 gives the largest 64-bit value and passes, while a final 6 is refused.
    if (result > (~std::uint64_t{0} - digit) / 10) return std::nullopt;
    result = result * 10 + digit;
  }
  return result;
}

}  // namespace

std::string encode_stats(const RootStats& stats) {
  std::string text;
  text += kVersionKey;
  text += '=';
  text += kVersionValue;
  text += '\n';
  text += kOutcomeKey;
  text += '=';
  // Without a LF, find returns npos and substr keeps the whole text.
  text += std::string_view(stats.outcome).substr(0, stats.outcome.find('\n'));
  text += '\n';
  for (const RootCount& count : kRootCounts) {
    text += count.name;
    text += '=';
    text += std::to_string(stats.*count.member);
    text += '\n';
  }
  return text;
}

std::optional<RootStats> decode_stats(std::string_view text) {
  if (text.empty()) return std::nullopt;
  RootStats stats;
  bool has_version = false;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    const std::string_view line = text.substr(0, newline);
    // npos + 1 would wrap to 0 and the loop would never end, so a last line without LF consumes
    // the rest.
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (line.empty()) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (key == kVersionKey) {
      if (value != kVersionValue) return std::nullopt;
      has_version = true;
    } else if (key == kOutcomeKey) {
      stats.outcome = std::string(value);
    } else {
      // A key that matches no counter falls through the loop and is ignored. If a key occurs
      // twice, the later line wins.
      for (const RootCount& count : kRootCounts) {
        if (count.name != key) continue;
        const auto parsed = parse_count(value);
        if (!parsed) return std::nullopt;
        stats.*count.member = *parsed;
        break;
      }
    }
  }
  if (!has_version) return std::nullopt;
  return stats;
}

bool save_stats(const std::filesystem::path& folder, const RootStats& stats) {
  AtomicFileWriter writer;
  if (!writer.open(folder / kStatsFileName)) return false;
  if (!writer.write(encode_stats(stats))) {
    writer.abort();
    return false;
  }
  return writer.commit();
}

std::optional<RootStats> load_stats(const std::filesystem::path& folder) {
  const auto text = read_small_file(folder / kStatsFileName, kStatsReadLimit);
  if (!text) return std::nullopt;
  return decode_stats(*text);
}

void fill_sizes(std::span<const SegmentView> views, RootStats& stats) {
  // The sums start again from zero, so calling this twice on the same stats does not double them;
  // the other counters stay as they were.
  stats.segments = views.size();
  stats.pairs = 0;
  stats.dictionary_bytes = 0;
  stats.lists_bytes = 0;
  stats.files_bytes = 0;
  stats.disk_bytes = 0;
  for (const SegmentView& view : views) {
    const SegmentSizes sizes = view.sizes();
    stats.pairs += view.posting_count();
    stats.dictionary_bytes += sizes.dictionary;
    stats.lists_bytes += sizes.lists;
    stats.files_bytes += sizes.files;
    stats.disk_bytes += sizes.disk;
  }
}

}  // namespace editor::cidx
