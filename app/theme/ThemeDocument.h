// Theme documents: a whole UI theme in one JSON text, as colour-theme
// plug-ins offer it. A document has an id, a translatable name and
// description, the built-in direction whose metrics it borrows ("base") and
// one or more colour schemes. Each scheme object is a colour block of
// UI-theme JSON (UiTheme.h) in which any string may be an alias, "{path}",
// naming another value of the same scheme object ("{bg}",
// "{syn.keyword.color}").
//
//   QString error;
//   if (std::optional<ThemeDocument> theme = parse_theme_document(bytes, &error))
//     themes.push_back(std::move(*theme));
//
// A rejected document comes back empty with one fixed error text; nothing
// here logs.
#pragma once

#include "app/theme/ThemeTokens.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

namespace kiv_app {

inline constexpr int kThemeNameMaxLength = 32;         // UTF-16 code units
inline constexpr int kThemeDescriptionMaxLength = 80;  // UTF-16 code units
// The longest chain of aliases one value may follow.
inline constexpr int kMaxAliasLookups = 8;

// A text with its translations by language code ("ru", "es"); a
// translation is never empty.
struct LocalizedText {
  QString text;
  QHash<QString, QString> translations;
};

struct ThemeScheme {
  QString id;  // non-empty, unique within its document
  ThemeMode kind = ThemeMode::dark;
  LocalizedText name;  // empty only when the id is "light" or "dark"
  // Colours, rainbow, file dots, roles and syn with the defaults of `kind`
  // filled; the metrics are the record defaults until the scheme is applied
  // with its base direction's metrics.
  ThemeTokens tokens;
};

struct ThemeDocument {
  QString id;                 // non-empty
  LocalizedText name;         // 1 to kThemeNameMaxLength, translations too
  LocalizedText description;  // up to kThemeDescriptionMaxLength, translations too
  ThemeDirection base = ThemeDirection::slate;
  std::vector<ThemeScheme> schemes;  // at least one, in document order
};

// Reads and checks a theme document. On rejection writes the reason to
// `error` when it is not null and returns nothing.
std::optional<ThemeDocument> parse_theme_document(const QByteArray& bytes,
                                                  QString* error = nullptr);

// `object`'s string member `key` (empty when missing or not a string), with
// the non-empty strings `object`["i18n"][<language>][`key`] as translations.
LocalizedText localized(const QJsonObject& object, const QString& key);

// Replaces every alias in `value` (recursively through objects and arrays)
// by the string it leads to, walking each path from `scheme` as written and
// following at most kMaxAliasLookups links per value. Fails, with the path
// of the failing lookup in `error` when it is not null, when a path leads
// nowhere or to something that is not a string, or the chain is too long.
bool resolve_aliases(const QJsonObject& scheme, QJsonValue* value, QString* error);

// The path between the braces when `value` is a string of at least three
// characters that starts with "{" and ends with "}", else "".
QString alias_target(const QJsonValue& value);

}  // namespace kiv_app
