/*
 * Decodes a file piece by piece into UTF-8 and picks single lines out of that flow. A buffer of
 * undecoded file bytes is shared along the way: each round decodes its front, hands the text to
 * the callback, drops what was decoded and refills from the stream. When decoding fails, the
 * stream is rewound once and a second pass starts under another encoding, so a callback must drop
 * its state whenever a part is marked first. The line fetcher is such a callback.
 */
#include "editor/search/TextParts.h"

#include <algorithm>
#include <fstream>
#include <limits>

#include "editor/encoding/BinaryGate.h"
#include "editor/encoding/Decoding.h"
#include "editor/encoding/Detection.h"
#include "editor/encoding/Utf8Step.h"
#include "editor/search/ScratchString.h"

namespace editor {
namespace {

using encoding::TextEncoding;

// The first read of a growing buffer; later reads double what it holds, so a
// small file never costs a whole part's storage.
constexpr std::size_t kFirstReadBytes = 65536;

// Keeps n + 1 representable and far below any real allocation limit.
constexpr std::uint64_t kMaxPartBytes = std::numeric_limits<std::uint64_t>::max() / 4;

// Needs cut to be at least 2, since it looks at the code unit that ends there. The mask keeps the
// top six bits, so D8 to DB match: D83D is a high surrogate, DC00 is not.
bool is_high_surrogate_end(std::string_view bytes, std::size_t cut, bool little_endian) {
  const auto high_byte = static_cast<unsigned char>(little_endian ? bytes[cut - 1] : bytes[cut - 2]);
  return (high_byte & 0xFC) == 0xD8;
}

// Expects the buffer to hold the first bytes already and the stream state to tell whether they
// were the last. May return Undecodable after some parts have been handed over.
ReadTextCode read_pass(std::istream& in, std::string& buffer, std::uint64_t part_bytes,
                       TextEncoding enc, std::uint64_t& read_bytes, const TextPartCallback& on_part) {
  const std::string_view mark = encoding::bom(enc);
  const bool utf16 = encoding::is_utf16(enc);
  const bool decoded_form = static_cast<std::uint32_t>(enc) > 1;
  std::size_t skip = utf16 ? 0 : mark.size();
  std::uint64_t pass_bytes = buffer.size();
  bool first = true;

  thread_local detail::ScratchSlot slot;
  detail::ScratchString scratch(slot);
  std::string& decoded = scratch.get();
  decoded.clear();

  for (;;) {
    // A short read leaves the stream not good, so this buffer holds the last bytes and nothing is
    // held back from decoding. After a read that fits exactly, the end shows only on the next
    // round, whose part may be empty.
    const bool end = !in.good();
    std::size_t cut = buffer.size();
    if (utf16 && !end) {
      // Decode whole code units only, and never split a surrogate pair: the
      // carried bytes go to the next part behind a fresh mark.
      if (cut >= mark.size()) cut -= (cut - mark.size()) % 2;
      // With a 2-byte mark and 7 more bytes, cut is 8 here; if bytes 6 and 7 form a high surrogate
      // it drops to 6, and 3 bytes are carried over.
      if (cut >= mark.size() + 2 && is_high_surrogate_end(buffer, cut, enc == TextEncoding::Utf16Le))
        cut -= 2;
    }

    std::string_view text;
    if (decoded_form) {
      if (!encoding::decode_into(std::string_view(buffer).substr(0, cut), enc, decoded))
        return ReadTextCode::Undecodable;
      text = std::string_view(decoded).substr(std::min(skip, decoded.size()));
    } else {
      text = std::string_view(buffer).substr(std::min(skip, buffer.size()));
    }

    const bool go_on = on_part(TextPart{text, pass_bytes, read_bytes, first, enc});
    // Tested before the callback's answer: once the last part is out the read is Done, even if the
    // callback returned false.
    if (end) return ReadTextCode::Done;
    if (!go_on) return ReadTextCode::Stopped;

    buffer.erase(0, cut);
    if (utf16) buffer.insert(0, mark);

    // Measured after the carried bytes and the fresh mark are in place, so the two counters grow
    // only by bytes newly read from the file.
    const std::size_t before = buffer.size();
    if (!detail::read_more(in, buffer, before + part_bytes)) return ReadTextCode::Failed;
    pass_bytes += buffer.size() - before;
    read_bytes += buffer.size() - before;
    skip = 0;
    first = false;
  }
}

}  // namespace

ReadTextCode read_text_parts(const std::filesystem::path& path, std::uint64_t part_bytes,
                             const TextPartCallback& on_part) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return ReadTextCode::Failed;
  std::string buffer;
  if (!detail::read_more(in, buffer, kTextHeadBytes)) return ReadTextCode::Failed;
  if (!has_text_bom(buffer) && looks_binary(buffer)) return ReadTextCode::Binary;
  return read_text_parts(in, buffer, part_bytes, on_part);
}

ReadTextCode read_text_parts(std::istream& in, std::string& buffer, std::uint64_t part_bytes,
                             const TextPartCallback& on_part) {
  const std::uint64_t n = detail::effective_part_bytes(part_bytes);
  // The extra byte makes a file of exactly n bytes hit its end in this first read, giving one part
  // instead of a full one and an empty one. A buffer that already holds more is used whole.
  if (buffer.size() < n + 1 && !detail::read_more(in, buffer, n + 1)) return ReadTextCode::Failed;

  const std::string_view head = std::string_view(buffer).substr(0, kDetectPrefixBytes);
  std::uint64_t read_bytes = buffer.size();
  const ReadTextCode code = read_pass(in, buffer, n, encoding::detect_prefix(head), read_bytes, on_part);
  if (code != ReadTextCode::Undecodable) return code;

  // The guess was wrong (an unpaired surrogate, an odd UTF-16 length): read
  // once more from the start, detecting on an odd number of bytes, which
  // never yields UTF-16.
  in.clear();
  // A short read sets the fail bit, and seekg does nothing on a failed stream, hence the clear
  // before it.
  in.seekg(0);
  if (!in) return ReadTextCode::Failed;
  buffer.clear();
  if (!detail::read_more(in, buffer, n + 1)) return ReadTextCode::Failed;
  // Adds to the first pass's count, while the second pass counts its own bytes from zero.
  read_bytes += buffer.size();
  const std::size_t odd_length = buffer.size() % 2 == 1 || buffer.empty() ? buffer.size() : buffer.size() - 1;
  const TextEncoding second = encoding::detect(std::string_view(buffer).substr(0, odd_length));
  return read_pass(in, buffer, n, second, read_bytes, on_part);
}

std::optional<std::vector<std::optional<std::string>>> read_text_lines(
    const std::filesystem::path& path, std::uint64_t part_bytes, std::span<const std::uint32_t> lines) {
  using Lines = std::vector<std::optional<std::string>>;
  // Returns before the file is opened, so an empty request succeeds whatever the path.
  if (lines.empty()) return Lines{};

  Lines out(lines.size());
  std::size_t next = 0;
  std::uint64_t line = 0;  // wider than the requested numbers, so it never wraps onto them
  std::string text;
  bool after_cr = false;

  const auto wanted = [&] { return next < lines.size() && lines[next] == line; };
  const auto end_line = [&] {
    while (wanted()) out[next++] = text;
    text.clear();
    ++line;
  };

  const ReadTextCode code = read_text_parts(path, part_bytes, [&](const TextPart& part) {
    if (part.first) {
      // A second pass decodes differently, so lines filled by the first are thrown away.
      out.assign(lines.size(), std::nullopt);
      next = 0;
      line = 0;
      text.clear();
      after_cr = false;
    }
    std::string_view rest = part.text;
    while (!rest.empty()) {
      // An LF that completes a CR LF whose CR ended the previous line, maybe
      // in the previous part.
      if (after_cr && rest.front() == '\n') rest.remove_prefix(1);
      after_cr = false;
      if (rest.empty()) break;
      const std::size_t brk = rest.find_first_of("\r\n");
      // Only requested lines are copied. One that runs across parts is gathered piece by piece, as
      // text is cleared only at a break.
      if (wanted()) text.append(rest.substr(0, brk));
      if (brk == std::string_view::npos) break;
      // The line ends at the CR without waiting for an LF, so "a\r" followed by a part "\nb" gives
      // the lines "a" and "b" with no empty one between.
      after_cr = rest[brk] == '\r';
      end_line();
      if (next >= lines.size()) return false;
      rest.remove_prefix(brk + 1);
    }
    return true;
  });

  if (code == ReadTextCode::Stopped) return out;
  if (code != ReadTextCode::Done) return std::nullopt;
  end_line();
  return out;
}

std::string path_to_utf8_generic(const std::filesystem::path& path) { return path.generic_string(); }

namespace detail {

std::optional<std::string> file_name_utf8(const std::filesystem::path& path) {
  std::string name = path.filename().native();
  if (!encoding::detail::is_well_formed_utf8(name)) return std::nullopt;
  return name;
}

// Works on the path text alone and resolves no links: root "/r" with dir "/r/a" and name "f" gives
// "a/f".
std::string root_relative(const std::filesystem::path& root, const std::string& dir,
                          const std::string& name) {
  std::string rel = dir;
  if (std::filesystem::path(dir).has_root_directory())
    rel = path_to_utf8_generic(std::filesystem::path(dir).lexically_relative(root));
  if (rel == ".") rel.clear();
  if (!rel.empty()) rel += '/';
  return rel + name;
}

std::uint64_t effective_part_bytes(std::uint64_t part_bytes) {
  return std::clamp<std::uint64_t>(part_bytes, 1, kMaxPartBytes);
}

bool read_more(std::istream& stream, std::string& s, std::uint64_t target) {
  while (s.size() < target) {
    const std::size_t have = s.size();
    std::uint64_t want = target - have;
    // Without enough storage each read at most doubles the content: 65536 bytes, then 65536 more,
    // then 131072. With enough storage the rest is read in one go.
    if (s.capacity() < target) want = std::min<std::uint64_t>(want, std::max(kFirstReadBytes, have));
    s.resize(have + want);
    stream.read(s.data() + have, static_cast<std::streamsize>(want));
    const auto got = static_cast<std::size_t>(stream.gcount());
    s.resize(have + got);
    if (stream.bad()) return false;
    if (got < want) break;
  }
  return true;
}

}  // namespace detail
}  // namespace editor
