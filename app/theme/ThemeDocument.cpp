/*
 * Turns theme JSON into a checked ThemeDocument or a single error text. parse_theme_document
 * checks the header fields, then hands the schemes to read_scheme one by one, along with those
 * already accepted so that repeated ids are found. Within a scheme, aliases are resolved on a copy
 * of the whole object before the colours are parsed. The first failure ends the work, so a caller
 * does not receive a partly read document.
 */
#include "app/theme/ThemeDocument.h"

#include "app/theme/UiTheme.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>

#include <algorithm>

namespace kiv_app {

namespace {

// Returning nullopt_t lets one return statement serve functions with different optional types.
std::nullopt_t reject(QString* error, const QString& text) {
  if (error)
    *error = text;
  return std::nullopt;
}

// The limit itself is allowed: with 32, a text of 32 units passes and one of 33 fails. A single
// long translation is enough to reject the text.
bool too_long(const LocalizedText& text, int limit) {
  if (text.text.size() > limit)
    return true;
  return std::any_of(text.translations.cbegin(), text.translations.cend(),
                     [limit](const QString& translation) { return translation.size() > limit; });
}

bool is_mode_id(const QString& id) { return id == u"light" || id == u"dark"; }

// The value `path` names inside `scheme`, one object level per name.
std::optional<QJsonValue> walk(const QJsonObject& scheme, const QString& path) {
  // "syn.keyword.color" steps through "syn", then "keyword", then "color". Arrays cannot be
  // entered, and a key that contains a dot cannot be reached.
  QJsonValue current = scheme;
  for (const QString& name : path.split(u'.')) {
    if (!current.isObject())
      return std::nullopt;
    // The object needs a name of its own because the iterator below points into it.
    const QJsonObject object = current.toObject();
    const auto member = object.constFind(name);
    if (member == object.constEnd())
      return std::nullopt;
    current = member.value();
  }
  return current;
}

// Reads one element of "schemes"; `earlier` holds the schemes read before it.
std::optional<ThemeScheme> read_scheme(const QJsonObject& object,
                                       const std::vector<ThemeScheme>& earlier, QString* error) {
  ThemeScheme scheme;
  scheme.id = object.value(QLatin1StringView("id")).toString();
  scheme.name = localized(object, QStringLiteral("name"));
  const QJsonValue kind_value = object.value(QLatin1StringView("kind"));
  // Without a string "kind" the id stands in for it, so a scheme with the id "light" needs none,
  // while one called "dawn" is rejected below.
  const QString kind = kind_value.isString() ? kind_value.toString() : scheme.id;

  if (scheme.id.isEmpty() || (!is_mode_id(scheme.id) && scheme.name.text.isEmpty()) ||
      too_long(scheme.name, kThemeNameMaxLength))
    return reject(error, QStringLiteral("a scheme needs an id, and a name of at most %1 "
                                        "characters unless its id is light or dark")
                             .arg(kThemeNameMaxLength));
  if (!is_mode_id(kind))
    return reject(error, QStringLiteral("scheme '%1' needs kind light or dark").arg(scheme.id));
  scheme.kind = kind == u"light" ? ThemeMode::light : ThemeMode::dark;
  const bool repeated =
      std::any_of(earlier.begin(), earlier.end(),
                  [&scheme](const ThemeScheme& other) { return other.id == scheme.id; });
  if (repeated)
    return reject(error, QStringLiteral("scheme id '%1' is used twice").arg(scheme.id));

  // Lookups go to the untouched object and results into the copy, so the order of members does not
  // matter. Names and translations are resolved too: a name written "{x}" must lead to a string,
  // although scheme.name keeps the text as written.
  QJsonValue resolved = object;
  QString reason;
  if (!resolve_aliases(object, &resolved, &reason) ||
      !parse_scheme_colors(resolved.toObject(), scheme.kind, &scheme.tokens, &reason))
    return reject(error, QStringLiteral("scheme '%1': %2").arg(scheme.id, reason));
  return scheme;
}

}  // namespace

// With "name" set to "Dusk" and i18n.es.name to "Ocaso", the text is "Dusk" and "es" maps to
// "Ocaso". Empty translations are dropped so that a lookup by language falls back to the text.
LocalizedText localized(const QJsonObject& object, const QString& key) {
  LocalizedText result;
  result.text = object.value(key).toString();
  const QJsonObject languages = object.value(QLatin1StringView("i18n")).toObject();
  for (auto language = languages.begin(); language != languages.end(); ++language) {
    const QString translation = language.value().toObject().value(key).toString();
    if (!translation.isEmpty())
      result.translations.insert(language.key(), translation);
  }
  return result;
}

QString alias_target(const QJsonValue& value) {
  if (!value.isString())
    return {};
  const QString text = value.toString();
  // "{}" is too short and stays a plain string; "{bg}" gives "bg".
  if (text.size() < 3 || !text.startsWith(u'{') || !text.endsWith(u'}'))
    return {};
  return text.mid(1, text.size() - 2);
}

bool resolve_aliases(const QJsonObject& scheme, QJsonValue* value, QString* error) {
  if (value->isObject()) {
    // Results collect in a local copy that replaces the value only at the end, so an object or
    // array is unchanged on failure.
    QJsonObject object = value->toObject();
    for (auto member = object.begin(); member != object.end(); ++member) {
      QJsonValue resolved = member.value();
      if (!resolve_aliases(scheme, &resolved, error))
        return false;
      member.value() = resolved;
    }
    *value = object;
    return true;
  }
  if (value->isArray()) {
    QJsonArray array = value->toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
      QJsonValue resolved = array.at(i);
      if (!resolve_aliases(scheme, &resolved, error))
        return false;
      array.replace(i, resolved);
    }
    *value = array;
    return true;
  }
  int lookups = 0;
  // The count also ends cycles: if "a" holds "{a}", eight lookups succeed and the ninth fails. A
  // number or an object at the end of a path fails as well.
  for (QString path = alias_target(*value); !path.isEmpty(); path = alias_target(*value)) {
    ++lookups;
    const std::optional<QJsonValue> target =
        lookups <= kMaxAliasLookups ? walk(scheme, path) : std::nullopt;
    if (!target || !target->isString()) {
      if (error)
        *error = QStringLiteral("alias {%1} does not lead to a colour").arg(path);
      return false;
    }
    *value = *target;
  }
  return true;
}

std::optional<ThemeDocument> parse_theme_document(const QByteArray& bytes, QString* error) {
  QJsonParseError parse_error;
  const QJsonDocument json = QJsonDocument::fromJson(bytes, &parse_error);
  if (parse_error.error != QJsonParseError::NoError || !json.isObject())
    return reject(
        error,
        QStringLiteral("theme document is not a JSON object (%1)").arg(parse_error.errorString()));
  const QJsonObject root = json.object();

  ThemeDocument document;
  document.id = root.value(QLatin1StringView("id")).toString();
  document.name = localized(root, QStringLiteral("name"));
  document.description = localized(root, QStringLiteral("description"));
  const QString base = root.value(QLatin1StringView("base")).toString();

  if (document.id.isEmpty() || document.name.text.isEmpty() ||
      too_long(document.name, kThemeNameMaxLength) ||
      too_long(document.description, kThemeDescriptionMaxLength))
    return reject(error, QStringLiteral("a theme needs an id, a name of at most %1 characters "
                                        "and a description of at most %2")
                             .arg(kThemeNameMaxLength)
                             .arg(kThemeDescriptionMaxLength));
  // The base has no default in JSON; a missing one is rejected here.
  if (base != u"slate" && base != u"graphite")
    return reject(error, QStringLiteral("theme base must be slate or graphite"));
  document.base = base == u"graphite" ? ThemeDirection::graphite : ThemeDirection::slate;

  // A missing or non-array "schemes" reads as empty and gets the same message.
  const QJsonArray schemes = root.value(QLatin1StringView("schemes")).toArray();
  if (schemes.isEmpty())
    return reject(error, QStringLiteral("a theme needs at least one scheme"));
  for (const QJsonValue element : schemes) {
    // An element that is not an object becomes an empty one and is rejected for its missing id.
    std::optional<ThemeScheme> scheme = read_scheme(element.toObject(), document.schemes, error);
    if (!scheme)
      return std::nullopt;
    document.schemes.push_back(std::move(*scheme));
  }
  return document;
}

}  // namespace kiv_app
