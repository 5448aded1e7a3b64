#include "plugins/engineproj_config/ClangdBlock.h"

#include <algorithm>

#include "editor/encoding/Utf8Step.h"

namespace ue {
namespace {

constexpr std::string_view kErrorLimit = "-ferror-limit=0";
constexpr std::string_view kForcedIncludeOption = "/FI";
constexpr std::string_view kIncludeOption = "/I";
constexpr std::string_view kItemPrefix = "    - '";

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

bool has_control_character(std::string_view value) {
  return std::any_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < kFirstPrintable || byte == kDelete;
  });
}

// `text` in UTF-8, which YAML and clangd require: each byte that is no part
// of a well-formed sequence (a folder named in Latin-1, C:\J\xfcrgen) becomes
// U+FFFD. Which code page such a byte came from cannot be told from a path.
std::string as_utf8(std::string_view text) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const editor::encoding::detail::Utf8Step step = editor::encoding::detail::utf8_step(text, at);
    if (step.status == editor::encoding::detail::Utf8Status::Ok) {
      out += text.substr(at, step.length);
      at += step.length;
    } else {
      out += kReplacement;
      ++at;
    }
  }
  return out;
}

void add_item(std::string& out, std::string_view option, std::string_view raw_value) {
  const std::string value = as_utf8(raw_value);
  if (has_control_character(option) || has_control_character(value)) return;
  out += kItemPrefix;
  for (const std::string_view part : {option, std::string_view(value)}) {
    for (const char c : part) {
      if (c == '\\') {
        out += '/';
      } else if (c == '\'') {
        out += "''";
      } else {
        out += c;
      }
    }
  }
  out += "'\n";
}

// The first end marker after `from` that is a line of its own (a CR may
// end it, in a file saved with CRLF); an item holding the marker's text is
// no end of the block.
std::size_t end_marker_line(std::string_view text, std::size_t from) {
  for (std::size_t at = text.find(kBlockEnd, from); at != std::string_view::npos; at = text.find(kBlockEnd, at + 1)) {
    const std::size_t after = at + kBlockEnd.size();
    const bool line_start = at > 0 && text[at - 1] == '\n';
    const bool line_end = after == text.size() || text[after] == '\n' || text[after] == '\r';
    if (line_start && line_end) return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::string render_block(const CompileModel& model, std::uint64_t stamp) {
  std::string out;
  out += kBlockBegin;
  out += " (generated; ";
  out += kStampKey;
  out += std::to_string(stamp);
  out += ") \u2014 do not edit\n";
  out += "---\nCompileFlags:\n  Compiler: clang-cl\n  Add:\n";
  add_item(out, kErrorLimit, {});
  for (const std::string& flag : model.flags) add_item(out, flag, {});
  if (!model.forced_include.empty()) add_item(out, kForcedIncludeOption, model.forced_include);
  for (const std::string& include : model.includes) add_item(out, kIncludeOption, include);
  out += kBlockEnd;
  out += '\n';
  return out;
}

std::string merge_block(std::string_view existing, std::string_view block) {
  const std::size_t begin = existing.find(kBlockBegin);
  if (begin != std::string_view::npos) {
    std::size_t after = existing.size();
    if (const std::size_t end = end_marker_line(existing, begin); end != std::string_view::npos) {
      after = end + kBlockEnd.size();
      if (after < existing.size() && existing[after] == '\n') ++after;
    }
    std::string out(existing.substr(0, begin));
    out += block;
    out += existing.substr(after);
    return out;
  }
  std::string out(existing);
  if (!out.empty() && out.back() != '\n') out += '\n';
  if (!out.empty()) out += '\n';
  out += block;
  return out;
}

std::uint64_t extract_stamp(std::string_view text) {
  const std::size_t begin = text.find(kBlockBegin);
  if (begin == std::string_view::npos) return 0;
  const std::size_t key = text.find(kStampKey, begin);
  if (key == std::string_view::npos) return 0;
  std::uint64_t stamp = 0;
  for (std::size_t at = key + kStampKey.size(); at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    stamp = stamp * 10 + static_cast<std::uint64_t>(text[at] - '0');
  }
  return stamp;
}

}  // namespace ue
