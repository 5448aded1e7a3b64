#include "app/updates/UpdateSwapScript.h"

namespace kiv_app::updates {

namespace {

// Every "$variable" stands in double quotes: a bundle path with a space must
// never split into two words, least of all under rm -rf. The alert texts sit
// in single quotes and are unescaped by the script itself (a backslash
// always escapes the character after it), so notify-send shows them as given.
constexpr char kScriptTemplate[] = R"SCRIPT(#!/bin/sh
# Kiv update installer, written by app/updates/UpdateSwapScript and rewritten
# on every install. Arguments: the process to wait for, the staged bundle,
# the installed bundle, the log file.
pid="$1"
staged="$2"
target="$3"
log="$4"
staging="$(dirname "$staged")"
exec >>"$log" 2>&1

echo "=== $(date -u '+%Y-%m-%dT%H:%M:%SZ') $staged -> $target (waiting for pid $pid)"

# Removes a folder tree, also below folders the archive made read-only.
remove_tree() {
  if [ -d "$1" ] && [ ! -L "$1" ]; then
    chmod -R u+w "$1" 2>/dev/null
  fi
  rm -rf "$1"
}

cleanup() {
  remove_tree "$staging"
}

start_target() {
  [ -x "$target/bin/kiv" ] || return 1
  nohup "$target/bin/kiv" </dev/null >/dev/null 2>&1 &
}

unescape() {
  printf '%s' "$1" | sed 's/\\\(.\)/\1/g'
}

alert() {
  if command -v notify-send >/dev/null 2>&1; then
    notify-send -- "$(unescape '@ALERT_TITLE@')" "$(unescape '@ALERT_MESSAGE@')" >/dev/null 2>&1
  fi
}

abort() {
  echo "ERROR: $1"
  cleanup
  if [ -d "$target" ]; then
    start_target
  fi
  alert
  exit 1
}

tries=0
while kill -0 "$pid" 2>/dev/null; do
  tries=$((tries + 1))
  if [ "$tries" -ge 600 ]; then
    echo "ERROR: pid $pid still alive after 60s - not swapping"
    cleanup
    exit 1
  fi
  sleep 0.1
done

old="$target.old-$$"
remove_tree "$old"
mv -T "$target" "$old" || abort "cannot move $target aside"
if ! mv -T "$staged" "$target"; then
  mv -T "$old" "$target"
  abort "cannot move $staged into place - rolled back"
fi
remove_tree "$old"

cleanup
echo "OK: $target replaced"
start_target || echo "ERROR: open $target failed"
exit 0
)SCRIPT";

}  // namespace

QString escape_for_osascript_in_shell(const QString& text) {
  QString escaped = text;
  escaped.replace(u'\r', u' ');
  escaped.replace(u'\n', u' ');
  escaped.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
  escaped.replace(QStringLiteral("\""), QStringLiteral("\\\""));
  escaped.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
  return escaped;
}

QString swap_script_text(const QString& title, const QString& message) {
  QString script = QString::fromUtf8(kScriptTemplate);
  script.replace(QStringLiteral("@ALERT_TITLE@"), escape_for_osascript_in_shell(title));
  script.replace(QStringLiteral("@ALERT_MESSAGE@"), escape_for_osascript_in_shell(message));
  return script;
}

}  // namespace kiv_app::updates
