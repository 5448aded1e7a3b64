// The syntax colour theme: a style per token class of the highlighter spans
// (EDITOR_TOKEN_* in editor/PluginAPI.h), and the one active theme of the
// process that the text view paints with. The theme manager replaces the
// active theme whenever a UI theme is applied.
//
//   const SyntaxTheme::Style style = SyntaxTheme::style_for(span.token_class, palette());
//   painter.setPen(style.color);
//
// Syntax-theme JSON is one object keyed by class name ("keyword", ...); each
// value may give "color" (a QColor::fromString text: "#" and hex digits or a
// colour name) and the booleans "bold", "italic" and "underline". Classes it
// does not name keep the built-in dark style. Failures come back as values;
// nothing here logs. GUI thread only: the active theme has no lock.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QLatin1StringView>
#include <QPalette>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace kiv_app {

inline constexpr char kDarkSyntaxThemeResource[] = ":/themes/dark.json";
inline constexpr char kLightSyntaxThemeResource[] = ":/themes/light.json";

class SyntaxTheme {
 public:
  SyntaxTheme() = delete;

  // The JSON key of each token class; the index is the class number.
  static constexpr std::array<QLatin1StringView, 16> kNames{
      QLatin1StringView("plain"),       QLatin1StringView("comment"),
      QLatin1StringView("keyword"),     QLatin1StringView("type"),
      QLatin1StringView("string"),      QLatin1StringView("number"),
      QLatin1StringView("operator"),    QLatin1StringView("function"),
      QLatin1StringView("variable"),    QLatin1StringView("punctuation"),
      QLatin1StringView("heading"),     QLatin1StringView("link"),
      QLatin1StringView("emphasis"),    QLatin1StringView("strong"),
      QLatin1StringView("code_inline"), QLatin1StringView("table_header")};

  // What a painter uses for one span; `color` is always a valid colour.
  struct Style {
    QColor color;
    bool bold = false;
    bool italic = false;
    bool underline = false;
  };

  class Theme {
   public:
    struct Entry {
      // Absent: the widget's text colour. Present but invalid when the JSON
      // gave a "color" that does not read as one; painters still get the
      // text colour then.
      std::optional<QColor> color;
      bool bold = false;
      bool italic = false;
      bool underline = false;

      friend bool operator==(const Entry&, const Entry&) = default;
    };

    // The 16 classes in their built-in dark style.
    static Theme builtin_dark();

    // builtin_dark() with the classes `json` names restyled. Empty on a JSON
    // parse error (the parser's message) or a root that is not an object
    // ("theme root is not a JSON object"); the text goes to `error` when it
    // is not null.
    static std::optional<Theme> from_json(const QByteArray& json, QString* error = nullptr);

    // The entry's style, its colour replaced by the Text colour of
    // `palette`'s current group when absent or invalid; a class without an
    // entry gets that colour and no flags. One hash lookup, no allocation.
    Style style_for(std::uint32_t token_class, const QPalette& palette) const;

    friend bool operator==(const Theme&, const Theme&) = default;

    QHash<std::uint32_t, Entry> entries;  // class number to style
  };

  // Whether `json` is an object that gives each of the 16 classes a "color"
  // string that reads as a valid colour; the flags are not required.
  static bool is_complete_theme_json(const QByteArray& json);

  // The active theme: builtin_dark() until first replaced.
  static const Theme& active();
  static void set_active(Theme theme);

  // Replaces the active theme from the JSON file at `path`. On failure
  // ("cannot open <path>" or a from_json text, to `error` when it is not
  // null) the active theme stays as it was.
  static bool load_active(const QString& path, QString* error = nullptr);

  // active().style_for(token_class, palette).
  static Style style_for(std::uint32_t token_class, const QPalette& palette);
};

}  // namespace kiv_app
