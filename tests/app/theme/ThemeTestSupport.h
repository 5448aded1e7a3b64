// Field-by-field views of ThemeTokens for the theme tests: every colour with
// its name, and the names of the fields in which two records differ, so a
// failing comparison says which field it was. Also the bytes of a resource
// and the JSON parser's message for a text.
#pragma once

#include "app/theme/ThemeTokens.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace theme_test {

// The whole file or resource at `path`; one that cannot be read stops the
// program.
inline QByteArray resource(const char* path) {
  QFile file(QString::fromLatin1(path));
  if (!file.open(QIODevice::ReadOnly))
    qFatal("cannot open %s", path);
  return file.readAll();
}

// The message QJsonDocument's parser gives for `bytes`.
inline QString json_parse_error(const QByteArray& bytes) {
  QJsonParseError error;
  QJsonDocument::fromJson(bytes, &error);
  return error.errorString();
}

inline QString color_text(const QColor& color) {
  return color.isValid() ? color.name(QColor::HexArgb) : QStringLiteral("unset");
}

// All 55 colours of the record, named by their JSON key ("rainbow[2]",
// "fileDots.md").
inline QList<QPair<QString, QColor>> named_colors(const kiv_app::ThemeTokens& tokens) {
  QList<QPair<QString, QColor>> colors;
  for (const auto& role : kiv_app::kRequiredColorRoles)
    colors.append({QString(role.key), tokens.*role.field});
  for (std::size_t i = 0; i < tokens.rainbow.size(); ++i)
    colors.append({QStringLiteral("rainbow[%1]").arg(i), tokens.rainbow[i]});
  for (const auto& role : kiv_app::kOptionalColorRoles)
    colors.append({QString(role.key), tokens.*role.field});
  for (std::size_t i = 0; i < tokens.fileDots.size(); ++i)
    colors.append({QStringLiteral("fileDots.") + kiv_app::kFileDotKeys[i], tokens.fileDots[i]});
  return colors;
}

// "field: left != right" for every field in which the records differ.
inline QStringList differences(const kiv_app::ThemeTokens& left, const kiv_app::ThemeTokens& right) {
  QStringList found;
  const auto left_colors = named_colors(left);
  const auto right_colors = named_colors(right);
  for (qsizetype i = 0; i < left_colors.size(); ++i) {
    if (left_colors[i].second != right_colors[i].second)
      found << QStringLiteral("%1: %2 != %3")
                   .arg(left_colors[i].first, color_text(left_colors[i].second),
                        color_text(right_colors[i].second));
  }
  const auto compare = [&found](const char* name, const auto& a, const auto& b) {
    if (!(a == b))
      found << QStringLiteral("%1: %2 != %3").arg(QLatin1String(name), QVariant(a).toString(),
                                                  QVariant(b).toString());
  };
  compare("syn", left.syn, right.syn);
  compare("rowH", left.rowH, right.rowH);
  compare("fontSize", left.fontSize, right.fontSize);
  compare("uiFont", left.uiFont, right.uiFont);
  compare("tabH", left.tabH, right.tabH);
  compare("radius", left.radius, right.radius);
  compare("railW", left.railW, right.railW);
  compare("railIcon", left.railIcon, right.railIcon);
  compare("statusH", left.statusH, right.statusH);
  compare("density", left.density, right.density);
  compare("mono", left.mono, right.mono);
  compare("chromeKind", left.chromeKind, right.chromeKind);
  return found;
}

}  // namespace theme_test
