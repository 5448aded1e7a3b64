#include "editor/encoding/Encoder.h"

#include <array>
#include <cstring>
#include <vector>

#include "editor/encoding/SingleByteTables.h"
#include "editor/encoding/Utf8Step.h"
#include "editor/encoding/Words.h"

namespace editor::encoding {
namespace {

inline char* put_unit(std::uint32_t unit, bool little, char* out) {
  const char low = static_cast<char>(unit & 0xFF);
  const char high = static_cast<char>(unit >> 8);
  out[0] = little ? low : high;
  out[1] = little ? high : low;
  return out + 2;
}

// Eight ASCII bytes as eight UTF-16 units in the target's byte order.
inline char* widen_eight(std::uint64_t bytes, bool little, char* out) {
  for (int half = 0; half < 2; ++half) {
    std::uint64_t lanes = (bytes >> (32 * half)) & 0xFFFFFFFFull;
    lanes = (lanes | (lanes << 16)) & 0x0000FFFF0000FFFFull;
    lanes = (lanes | (lanes << 8)) & 0x00FF00FF00FF00FFull;
    detail::store_le64(out + 8 * half, little ? lanes : lanes << 8);
  }
  return out + 16;
}

// Code point to byte of one single-byte target, built once from its reverse
// table so that the per-character lookup is two loads instead of a binary
// search (the search was most of the time of saving a Cyrillic document).
// Every code point of the three tables lies below U+10000; the map is paged
// by the high byte, and page 0 of `pages` is the empty page shared by every
// high byte without entries.
struct DirectMap {
  std::array<std::uint8_t, 256> page_of{};
  std::vector<std::array<std::int16_t, 256>> pages;

  explicit DirectMap(const detail::ReverseTable& table) {
    std::array<std::int16_t, 256> empty;
    empty.fill(-1);
    pages.push_back(empty);
    for (const detail::ReverseEntry& entry : table) {
      if (entry.code_point > 0xFFFF) continue;  // none exist; unmappable if one did
      std::uint8_t& page = page_of[entry.code_point >> 8];
      if (page == 0) {
        page = static_cast<std::uint8_t>(pages.size());
        pages.push_back(empty);
      }
      pages[page][entry.code_point & 0xFF] = entry.byte;
    }
  }

  // The byte of `code_point`, or -1 when the table has no such entry.
  int lookup(std::uint32_t code_point) const {
    if (code_point > 0xFFFF) return -1;
    return pages[page_of[code_point >> 8]][code_point & 0xFF];
  }
};

const DirectMap* direct_map(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Windows1251: {
      static const DirectMap map(*detail::reverse_table(encoding));
      return &map;
    }
    case TextEncoding::Cp866: {
      static const DirectMap map(*detail::reverse_table(encoding));
      return &map;
    }
    case TextEncoding::Windows1252: {
      static const DirectMap map(*detail::reverse_table(encoding));
      return &map;
    }
    default:
      return nullptr;
  }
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
  const DirectMap* reverse = utf16 ? nullptr : direct_map(target);

  // Every UTF-8 byte becomes at most two UTF-16 bytes (a four-byte sequence
  // gives a four-byte pair) or at most one single byte; the string is grown
  // to that bound, written through a pointer and cut back before returning.
  const std::size_t start = out.size();
  out.resize(start + (utf16 ? 2 * text.size() : text.size()));
  char* dst = out.data() + start;
  const auto finish_at = [&](char* at) { out.resize(static_cast<std::size_t>(at - out.data())); };

  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t q = 0; q < text.size();) {
    // ASCII is the same in every single-byte table, so runs of it are copied.
    if (text.size() - q >= 8) {
      const std::uint64_t word = detail::load_le64(data + q);
      if ((word & detail::kHighBits) == 0) {
        if (utf16) {
          dst = widen_eight(word, little, dst);
        } else {
          std::memcpy(dst, data + q, 8);
          dst += 8;
        }
        q += 8;
        continue;
      }
    }
    // Runs of two-byte characters (Cyrillic words) go straight through the
    // map; an unmappable one leaves the run and fails below.
    if (!utf16) {
      std::size_t r = q;
      while (text.size() - r >= 2 && data[r] >= 0xC2 && data[r] <= 0xDF &&
             (data[r + 1] & 0xC0) == 0x80) {
        const int mapped = reverse->lookup((std::uint32_t{data[r]} & 0x1F) << 6 | (data[r + 1] & 0x3Fu));
        if (mapped < 0) break;
        *dst++ = static_cast<char>(mapped);
        r += 2;
      }
      if (r != q) {
        q = r;
        continue;
      }
    }
    const unsigned char byte = data[q];
    if (byte < 0x80) {
      dst = utf16 ? put_unit(byte, little, dst) : (*dst = static_cast<char>(byte), dst + 1);
      ++q;
      continue;
    }
    // Two-byte sequences (Cyrillic and Latin letters) are the usual non-ASCII
    // characters; they are assembled here, as utf8_step would, without its
    // general checks.
    detail::Utf8Step step;
    if (byte >= 0xC2 && byte <= 0xDF && text.size() - q >= 2 && (data[q + 1] & 0xC0) == 0x80) {
      step = {detail::Utf8Status::Ok, (std::uint32_t{byte} & 0x1F) << 6 | (data[q + 1] & 0x3Fu), 2};
    } else {
      step = detail::utf8_step(text, q);
    }
    if (step.status == detail::Utf8Status::Invalid) {
      finish_at(dst);
      error = {base + q, byte, true};
      failed = true;
      return false;
    }
    if (step.status == detail::Utf8Status::Truncated) {
      finish_at(dst);
      pending.assign(text.substr(q));
      return true;
    }
    const std::uint32_t cp = step.code_point;
    if (utf16) {
      if (cp <= 0xFFFF) {
        dst = put_unit(cp, little, dst);
      } else {
        dst = put_unit(0xD800 + ((cp - 0x10000) >> 10), little, dst);
        dst = put_unit(0xDC00 + ((cp - 0x10000) & 0x3FF), little, dst);
      }
    } else {
      const int mapped = reverse->lookup(cp);
      if (mapped < 0) {
        finish_at(dst);
        error = {base + q, cp, false};
        failed = true;
        return false;
      }
      *dst++ = static_cast<char>(mapped);
    }
    q += step.length;
  }
  finish_at(dst);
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
