// A stand-in language server for the session's tests: it plays a script
// and logs every message body it receives, one per line, so a test can make
// the server do what clangd never does (split answers, early notifications,
// ignoring exit, dying) and see exactly what the client wrote.
//
// Command line: --compile-commands-dir=<dir>; it reads <dir>/script and
// appends to <dir>/log. Script lines:
//   expect METHOD   read (and log) messages up to one whose method is METHOD
//   frame JSON      add the JSON, framed, to the output buffer
//   flush [N]       write the first N buffered bytes (all without N) in one write
//   pause MS        sleep
//   drain MS        read (and log) whatever arrives within MS milliseconds
//   mark TEXT       log TEXT as a line of its own
//   exit CODE       exit at once
//   ignore-exit     do not end on the exit notification
// After the script it logs everything until end of input and exits 0 on the
// exit notification.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace {

constexpr std::string_view kDirArgument = "--compile-commands-dir=";

std::FILE* g_log = nullptr;
std::string g_input;
bool g_input_ended = false;

void log_line(const std::string& line) {
  std::fprintf(g_log, "%s\n", line.c_str());
  std::fflush(g_log);
}

// The next body already in the input, removed from it.
std::optional<std::string> take_body() {
  const std::size_t header_end = g_input.find("\r\n\r\n");
  if (header_end == std::string::npos) return std::nullopt;
  const std::size_t field = g_input.find("Content-Length: ");
  if (field == std::string::npos || field > header_end) std::abort();
  const std::size_t length = std::stoul(g_input.substr(field + 16, header_end - field - 16));
  const std::size_t body_start = header_end + 4;
  if (g_input.size() - body_start < length) return std::nullopt;
  std::string body = g_input.substr(body_start, length);
  g_input.erase(0, body_start + length);
  return body;
}

// The next body, waiting at most timeout_ms (forever when negative); logged.
std::optional<std::string> read_body(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (std::optional<std::string> body = take_body()) {
      log_line(*body);
      return body;
    }
    if (g_input_ended) return std::nullopt;
    int wait = -1;
    if (timeout_ms >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      wait = static_cast<int>(left.count());
    }
    pollfd input{0, POLLIN, 0};
    if (::poll(&input, 1, wait) <= 0) continue;
    char chunk[65536];
    const ssize_t got = ::read(0, chunk, sizeof chunk);
    if (got <= 0) {
      g_input_ended = true;
    } else {
      g_input.append(chunk, static_cast<std::size_t>(got));
    }
  }
}

bool has_method(const std::string& body, const std::string& method) {
  return body.find("\"method\":\"" + method + "\"") != std::string::npos;
}

void write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(1, bytes.data(), bytes.size());
    if (wrote <= 0) std::exit(2);
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string_view(argv[1]).substr(0, kDirArgument.size()) != kDirArgument) return 64;
  const std::string dir(argv[1] + kDirArgument.size());
  g_log = std::fopen((dir + "/log").c_str(), "a");
  std::ifstream script(dir + "/script");
  if (!g_log || !script) return 66;

  std::string output;
  bool ignore_exit = false;
  for (std::string line; std::getline(script, line);) {
    const std::size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (command == "expect") {
      for (;;) {
        const std::optional<std::string> body = read_body(-1);
        if (!body) return 3;
        if (has_method(*body, argument)) break;
      }
    } else if (command == "frame") {
      output += "Content-Length: " + std::to_string(argument.size()) + "\r\n\r\n" + argument;
    } else if (command == "flush") {
      const std::size_t count = argument.empty() ? output.size() : std::stoul(argument);
      write_all(std::string_view(output).substr(0, count));
      output.erase(0, count);
    } else if (command == "pause") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argument)));
    } else if (command == "drain") {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stoi(argument));
      for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !read_body(static_cast<int>(left.count()))) break;
      }
    } else if (command == "mark") {
      log_line(argument);
    } else if (command == "exit") {
      return std::stoi(argument);
    } else if (command == "ignore-exit") {
      ignore_exit = true;
    } else if (!command.empty()) {
      return 65;
    }
  }
  while (const std::optional<std::string> body = read_body(-1)) {
    if (has_method(*body, "exit") && !ignore_exit) return 0;
  }
  return 0;
}
