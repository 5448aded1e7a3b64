// Diagnostics on standard error, one line each: "[LEVEL][source] message\n".
// The plug-in host routes plug-ins' log calls through the same function, so
// every line of the process has one form.
#pragma once

#include <string_view>

namespace editor {

enum class LogLevel { Debug, Info, Warn, Error };

// "DEBUG", "INFO", "WARN" or "ERROR".
const char* log_level_name(LogLevel level);

// Writes one line atomically with respect to other log_line calls.
void log_line(LogLevel level, std::string_view source, std::string_view message);

}  // namespace editor
