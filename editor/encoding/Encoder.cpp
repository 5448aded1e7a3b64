#include "editor/encoding/Encoder.h"

#include <algorithm>

#include "editor/encoding/SingleByteTables.h"
#include "editor/encoding/Utf8Step.h"

namespace editor::encoding {
namespace {

inline void put_unit(std::uint32_t unit, bool little, std::string& out) {
  const char low = static_cast<char>(unit & 0xFF);
  const char high = static_cast<char>(unit >> 8);
  if (little) {
    out.push_back(low);
    out.push_back(high);
  } else {
    out.push_back(high);
    out.push_back(low);
  }
}

// The byte of `code_point` in a reverse table, or -1.
inline int reverse_lookup(const detail::ReverseTable& table, std::uint32_t code_point) {
  const auto it = std::lower_bound(
      table.begin(), table.end(), code_point,
      [](const detail::ReverseEntry& entry, std::uint32_t cp) { return entry.code_point < cp; });
  if (it == table.end() || it->code_point != code_point) return -1;
  return it->byte;
}

}  // namespace

bool Encoder::feed(std::string_view slice, std::string& out) {
  if (failed) return false;
  if (!bom_written) {
    out.append(bom(target));
    bom_written = true;
  }
  if (target == TextEncoding::Utf8 || target == TextEncoding::Utf8Bom) {
    out.append(slice);
    consumed += slice.size();
    return true;
  }

  std::string work;
  std::string_view text = slice;
  const std::uint64_t base = consumed - pending.size();
  if (!pending.empty()) {
    work = std::move(pending);
    pending.clear();
    work.append(slice);
    text = work;
  }
  consumed += slice.size();

  const bool utf16 = is_utf16(target);
  const bool little = target == TextEncoding::Utf16Le;
  const detail::ReverseTable* reverse = utf16 ? nullptr : detail::reverse_table(target);
  out.reserve(out.size() + (utf16 ? 2 * text.size() : text.size()));

  // ASCII is the same in every single-byte table, so runs of it are copied.
  for (std::size_t q = 0; q < text.size();) {
    const auto byte = static_cast<unsigned char>(text[q]);
    if (byte < 0x80) {
      if (utf16) {
        put_unit(byte, little, out);
        ++q;
      } else {
        std::size_t run = q + 1;
        while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80) ++run;
        out.append(text.substr(q, run - q));
        q = run;
      }
      continue;
    }
    const detail::Utf8Step step = detail::utf8_step(text, q);
    if (step.status == detail::Utf8Status::Invalid) {
      error = {base + q, byte, true};
      failed = true;
      return false;
    }
    if (step.status == detail::Utf8Status::Truncated) {
      pending.assign(text.substr(q));
      return true;
    }
    const std::uint32_t cp = step.code_point;
    if (utf16) {
      if (cp <= 0xFFFF) {
        put_unit(cp, little, out);
      } else {
        put_unit(0xD800 + ((cp - 0x10000) >> 10), little, out);
        put_unit(0xDC00 + ((cp - 0x10000) & 0x3FF), little, out);
      }
    } else {
      const int mapped = reverse_lookup(*reverse, cp);
      if (mapped < 0) {
        error = {base + q, cp, false};
        failed = true;
        return false;
      }
      out.push_back(static_cast<char>(mapped));
    }
    q += step.length;
  }
  return true;
}

bool Encoder::finish(std::string& out) {
  if (failed) return false;
  if (!bom_written) {
    out.append(bom(target));
    bom_written = true;
  }
  if (!pending.empty()) {
    error = {consumed - pending.size(), static_cast<unsigned char>(pending[0]), true};
    failed = true;
    return false;
  }
  return true;
}

std::optional<Unmappable> find_unmappable(std::string_view text, TextEncoding encoding) {
  // Slices keep the discarded output small for documents of any size.
  constexpr std::size_t kSlice = std::size_t{1} << 20;
  Encoder encoder(encoding);
  std::string sink;
  for (std::size_t at = 0; at < text.size(); at += kSlice) {
    sink.clear();
    if (!encoder.feed(text.substr(at, kSlice), sink)) return encoder.error;
  }
  sink.clear();
  if (!encoder.finish(sink)) return encoder.error;
  return std::nullopt;
}

}  // namespace editor::encoding
