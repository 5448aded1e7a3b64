/*
 * Holds the process-wide syntax theme and builds themes from JSON. Each parsed theme starts as the
 * built-in dark table and JSON overwrites only what it names, so no class is left without an
 * entry. load_active reads, parses and only then swaps the theme in. Missing or invalid colours
 * are settled in style_for, at lookup time, so they follow the palette of the widget being
 * painted. is_complete_theme_json is a stricter check that leaves the active theme alone.
 */
#include "app/theme/SyntaxTheme.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>

namespace kiv_app {

namespace {

struct BuiltinEntry {
  const char* color;  // null: the widget's text colour
  bool bold;
  bool italic;
  bool underline;
};

// The dark style of each class, in class order.
constexpr std::array<BuiltinEntry, SyntaxTheme::kNames.size()> kBuiltinDark{{
    {nullptr, false, false, false},    // plain
    {"#6a9955", false, true, false},   // comment
    {"#569cd6", true, false, false},   // keyword
    {"#4ec9b0", false, false, false},  // type
    {"#ce9178", false, false, false},  // string
    {"#b5cea8", false, false, false},  // number
    {"#d4d4d4", false, false, false},  // operator
    {"#dcdcaa", false, false, false},  // function
    {"#9cdcfe", false, false, false},  // variable
    {"#b4b4b4", false, false, false},  // punctuation
    {"#569cd6", true, false, false},   // heading
    {"#569cd6", false, false, true},   // link
    {nullptr, false, true, false},     // emphasis
    {nullptr, true, false, false},     // strong
    {"#ce9178", false, false, false},  // code_inline
    {"#dcdcaa", true, false, false},   // table_header
}};

// One object lives for the whole process and set_active assigns into it, so a reference from
// active() stays valid but shows the new theme after a change.
SyntaxTheme::Theme& active_theme() {
  static SyntaxTheme::Theme theme = SyntaxTheme::Theme::builtin_dark();
  return theme;
}

// A missing key or a value that is not a boolean, such as 1, leaves the built-in flag. Calling
// toBool alone would turn it into false and, for example, strip the bold from "keyword".
void read_flag(const QJsonObject& style, QLatin1StringView key, bool* flag) {
  const QJsonValue value = style.value(key);
  if (value.isBool())
    *flag = value.toBool();
}

}  // namespace

SyntaxTheme::Theme SyntaxTheme::Theme::builtin_dark() {
  Theme theme;
  for (std::uint32_t token_class = 0; token_class < kBuiltinDark.size(); ++token_class) {
    const BuiltinEntry& builtin = kBuiltinDark[token_class];
    Entry entry;
    // A null colour leaves the optional empty, which style_for reads as the palette's text colour.
    if (builtin.color)
      entry.color = QColor::fromString(QLatin1StringView(builtin.color));
    entry.bold = builtin.bold;
    entry.italic = builtin.italic;
    entry.underline = builtin.underline;
    theme.entries.insert(token_class, entry);
  }
  return theme;
}

std::optional<SyntaxTheme::Theme> SyntaxTheme::Theme::from_json(const QByteArray& json,
                                                                QString* error) {
  QJsonParseError parse_error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &parse_error);
  if (parse_error.error != QJsonParseError::NoError || !document.isObject()) {
    if (error)
      *error = parse_error.error != QJsonParseError::NoError
                   ? parse_error.errorString()
                   : QStringLiteral("theme root is not a JSON object");
    return std::nullopt;
  }

  Theme theme = builtin_dark();
  const QJsonObject root = document.object();
  for (auto member = root.begin(); member != root.end(); ++member) {
    // The position in kNames is the class number, so "keyword" gives 2. Unknown names are skipped
    // rather than rejected.
    const auto name = std::find(kNames.begin(), kNames.end(), member.key());
    if (name == kNames.end())
      continue;
    // A value that is not an object reads as an empty one and so changes nothing.
    const QJsonObject style = member.value().toObject();
    Entry& entry = theme.entries[std::uint32_t(name - kNames.begin())];
    const QLatin1StringView color_key("color");
    // The contains test separates two cases: without "color" the built-in colour stays, while an
    // unreadable one is stored as invalid and ends up as the palette's text colour.
    if (style.contains(color_key))
      entry.color = QColor::fromString(style.value(color_key).toString());
    read_flag(style, QLatin1StringView("bold"), &entry.bold);
    read_flag(style, QLatin1StringView("italic"), &entry.italic);
    read_flag(style, QLatin1StringView("underline"), &entry.underline);
  }
  return theme;
}

SyntaxTheme::Style SyntaxTheme::Theme::style_for(std::uint32_t token_class,
                                                 const QPalette& palette) const {
  const auto found = entries.constFind(token_class);
  if (found == entries.cend())
    return Style{palette.color(QPalette::Text)};
  const Entry& entry = found.value();
  // An invalid colour would paint black, so it reads as absent here.
  const bool has_color = entry.color && entry.color->isValid();
  // The flags still apply when the colour is replaced, so emphasis stays italic in the text
  // colour.
  return Style{has_color ? *entry.color : palette.color(QPalette::Text), entry.bold, entry.italic,
               entry.underline};
}

// from_json would fill a gap with the built-in dark style, which may not suit a light scheme; this
// lets a caller refuse such JSON beforehand. A parse error gives a document that is not an object,
// so it fails the first test.
bool SyntaxTheme::is_complete_theme_json(const QByteArray& json) {
  const QJsonDocument document = QJsonDocument::fromJson(json);
  if (!document.isObject())
    return false;
  const QJsonObject root = document.object();
  for (const QLatin1StringView name : kNames) {
    const QJsonValue style = root.value(name);
    if (!style.isObject())
      return false;
    const QJsonValue color = style.toObject().value(QLatin1StringView("color"));
    if (!color.isString() || !QColor::fromString(color.toString()).isValid())
      return false;
  }
  return true;
}

const SyntaxTheme::Theme& SyntaxTheme::active() { return active_theme(); }

// Nothing is repainted from here; ThemeManager::apply emits themeChanged after the swap.
void SyntaxTheme::set_active(Theme theme) { active_theme() = std::move(theme); }

bool SyntaxTheme::load_active(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error)
      *error = QStringLiteral("cannot open %1").arg(path);
    return false;
  }
  std::optional<Theme> theme = Theme::from_json(file.readAll(), error);
  if (!theme)
    return false;
  // Reached only with a fully parsed theme, which is what keeps the old one in place on failure.
  set_active(std::move(*theme));
  return true;
}

SyntaxTheme::Style SyntaxTheme::style_for(std::uint32_t token_class, const QPalette& palette) {
  return active_theme().style_for(token_class, palette);
}

}  // namespace kiv_app
