// The binary gate: whether the first bytes of a file look like binary data,
// and what the open path does about it.
//
//   switch (editor::binary_gate_action(restoring, forced_text, claimed, head)) { ... }
//
// Binary means a NUL among the first kBinarySniffBytes bytes, unless the file
// starts with a Unicode byte-order mark (UTF-16 and UTF-32 text holds NULs).
// Find in files and the content index call looks_binary and has_text_bom on
// what they read; the main window reads kBinarySniffBytes and asks
// binary_gate_action. Pure functions.
#pragma once

#include <cstddef>
#include <string_view>

namespace editor {

// How many leading bytes the gate looks at.
inline constexpr std::size_t kBinarySniffBytes = 8192;

enum class BinaryGateAction : int {
  Open = 0,  // open as text without asking
  Ask = 1,   // ask the user
  Skip = 2,  // do not open
};

// True when a NUL byte occurs among the first min(kBinarySniffBytes, size) bytes.
bool looks_binary(std::string_view bytes);

// True when `bytes` start with a UTF-32 LE/BE (FF FE 00 00, 00 00 FE FF),
// UTF-8 (EF BB BF) or UTF-16 (FF FE, FE FF) byte-order mark.
bool has_text_bom(std::string_view bytes);

// False when the user forced text, a format plug-in claims the file or the
// bytes carry a mark; otherwise looks_binary.
bool should_ask_binary(bool forced_text, bool claimed, std::string_view bytes);

// Open unless should_ask_binary; then Skip while the session is being
// restored (no one to ask) and Ask otherwise.
BinaryGateAction binary_gate_action(bool restoring, bool forced_text, bool claimed,
                                    std::string_view bytes);

}  // namespace editor
