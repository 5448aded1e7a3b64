/*
 * Formats each diagnostic as a single stderr line under one process-wide mutex, so concurrent
 * callers cannot interleave.
 */
#include "editor/util/Log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace editor {

const char* log_level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Info: return "INFO";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Error: return "ERROR";
  }
  return "INFO";
}

void log_line(LogLevel level, std::string_view source, std::string_view message) {
  static std::mutex mutex;
  // Copied because %s needs a terminating null, which a string_view may lack; an embedded null
  // ends the printed text early.
  const std::string src(source);
  const std::string msg(message);
  std::lock_guard lock(mutex);
  std::fprintf(stderr, "[%s][%s] %s\n", log_level_name(level), src.c_str(), msg.c_str());
}

}  // namespace editor
