// Theme documents for the theme tests, built as JSON objects so that a test
// can change one member: "paper", a slate-based theme captioned Paper with a
// Russian translation and the schemes "light" and "dark" (neither with a
// name or a kind, as shipped themes write them), each a full colour block
// with its own background and a complete syntax theme.
#pragma once

#include "app/theme/SyntaxTheme.h"
#include "app/theme/ThemeDocument.h"
#include "app/theme/ThemeTokens.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace theme_test {

inline constexpr char kPaperLightBg[] = "#fdf6e3";
inline constexpr char kPaperDarkBg[] = "#202830";
inline constexpr char kPaperKeyword[] = "#aa3300";

// A syntax theme that gives every class a colour.
inline QJsonObject complete_syn() {
  QJsonObject syn;
  for (const QLatin1StringView name : kiv_app::SyntaxTheme::kNames)
    syn.insert(name, QJsonObject{{QStringLiteral("color"), QStringLiteral("#405060")}});
  syn.insert(QStringLiteral("keyword"),
             QJsonObject{{QStringLiteral("color"), QLatin1StringView(kPaperKeyword)},
                         {QStringLiteral("bold"), true}});
  return syn;
}

// A scheme object with the 25 required colours (the background `bg`, the
// others mid grey) and complete_syn().
inline QJsonObject scheme_object(const QString& id, const QString& bg) {
  QJsonObject scheme;
  for (const auto& role : kiv_app::kRequiredColorRoles)
    scheme.insert(role.key, QStringLiteral("#808080"));
  scheme.insert(QStringLiteral("id"), id);
  scheme.insert(QStringLiteral("bg"), bg);
  scheme.insert(QStringLiteral("syn"), complete_syn());
  return scheme;
}

// A scheme object with a name and, unless `kind` is empty, a kind.
inline QJsonObject named_scheme(const QString& id, const QString& name, const QString& kind = {}) {
  QJsonObject scheme = scheme_object(id, QStringLiteral("#101010"));
  scheme.insert(QStringLiteral("name"), name);
  if (!kind.isEmpty())
    scheme.insert(QStringLiteral("kind"), kind);
  return scheme;
}

inline QJsonObject paper_document() {
  return QJsonObject{
      {QStringLiteral("id"), QStringLiteral("paper")},
      {QStringLiteral("name"), QStringLiteral("Paper")},
      {QStringLiteral("description"), QStringLiteral("warm parchment")},
      {QStringLiteral("base"), QStringLiteral("slate")},
      {QStringLiteral("i18n"),
       QJsonObject{
           {QStringLiteral("ru"),
            QJsonObject{{QStringLiteral("name"), QStringLiteral("Бумага")},
                        {QStringLiteral("description"), QStringLiteral("тёплый пергамент")}}}}},
      {QStringLiteral("schemes"),
       QJsonArray{scheme_object(QStringLiteral("light"), QLatin1StringView(kPaperLightBg)),
                  scheme_object(QStringLiteral("dark"), QLatin1StringView(kPaperDarkBg))}},
  };
}

// `document` with scheme `index` changed by `change`.
inline QJsonObject with_scheme(QJsonObject document, qsizetype index,
                               const std::function<void(QJsonObject&)>& change) {
  QJsonArray schemes = document.value(QStringLiteral("schemes")).toArray();
  QJsonObject scheme = schemes.at(index).toObject();
  change(scheme);
  schemes.replace(index, scheme);
  document.insert(QStringLiteral("schemes"), schemes);
  return document;
}

inline QJsonObject with_schemes(QJsonObject document, const QJsonArray& schemes) {
  document.insert(QStringLiteral("schemes"), schemes);
  return document;
}

inline QByteArray json_bytes(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The parsed document; a fixture that does not parse stops the program.
inline kiv_app::ThemeDocument parsed(const QJsonObject& document) {
  QString error;
  std::optional<kiv_app::ThemeDocument> theme =
      kiv_app::parse_theme_document(json_bytes(document), &error);
  if (!theme)
    qFatal("fixture theme rejected: %s", qUtf8Printable(error));
  return std::move(*theme);
}

}  // namespace theme_test
