/*
 * Chooses how to open a file from its leading bytes, letting the caller's flags or a byte-order
 * mark settle the matter before the NUL search runs.
 */
#include "editor/encoding/BinaryGate.h"

#include <algorithm>
#include <cstring>

namespace editor {

bool looks_binary(std::string_view bytes) {
  const std::size_t count = std::min(bytes.size(), kBinarySniffBytes);
  // Empty input counts as text, and the size test keeps a null data() out of memchr.
  return count > 0 && std::memchr(bytes.data(), '\0', count) != nullptr;
}

bool has_text_bom(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (bytes.size() >= 4) {
    const std::string_view head = bytes.substr(0, 4);
    // The sv suffix keeps the embedded NULs; a plain literal would end at the first.
    if (head == "\xFF\xFE\x00\x00"sv || head == "\x00\x00\xFE\xFF"sv) return true;
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF"sv) return true;
  if (bytes.size() >= 2) {
    const std::string_view head = bytes.substr(0, 2);
    if (head == "\xFF\xFE"sv || head == "\xFE\xFF"sv) return true;
  }
  return false;
}

bool should_ask_binary(bool forced_text, bool claimed, std::string_view bytes) {
  // UTF-16 "A" is FF FE 41 00: its mark returns false here before its NUL counts.
  if (forced_text || claimed || has_text_bom(bytes)) return false;
  return looks_binary(bytes);
}

BinaryGateAction binary_gate_action(bool restoring, bool forced_text, bool claimed,
                                    std::string_view bytes) {
  if (!should_ask_binary(forced_text, claimed, bytes)) return BinaryGateAction::Open;
  return restoring ? BinaryGateAction::Skip : BinaryGateAction::Ask;
}

}  // namespace editor
