/*
 * Compares the Qt version named in a JSON file beside a plug-in library with the running one.
 * decide_plugin_load finds and reads the file, and plugin_manifest_decision parses its bytes.
 * Every early exit answers load, so a skip needs a version that was read and differs.
 */
#include "app/plugins/PluginGate.h"

#include "app/io/FsPath.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <system_error>

namespace kiv_app {

int plugin_manifest_decision(const QByteArray& sidecar, const QVersionNumber& running) {
  if (sidecar.isEmpty()) return kLoadPlugin;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(sidecar, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return kLoadPlugin;
  const QJsonValue qt = document.object().value(QLatin1String("qt"));
  if (!qt.isObject()) return kLoadPlugin;
  // toString gives an empty string for a missing key or a JSON number, so only a quoted version is
  // compared.
  const QString text = qt.toObject().value(QLatin1String("version")).toString();
  if (text.isEmpty()) return kLoadPlugin;
  const QVersionNumber built = QVersionNumber::fromString(text);
  if (built.isNull()) return kLoadPlugin;
  // segmentAt answers 0 past the last segment, which is the rule for a
  // missing minor.
  if (built.majorVersion() != running.majorVersion()) return kSkipPlugin;
  // With "6.4" against a running 6.5.1 the majors agree but 4 differs from 5, so the plug-in is
  // skipped.
  return built.minorVersion() != running.minorVersion() ? kSkipPlugin : kLoadPlugin;
}

std::filesystem::path plugin_sidecar_path(const std::filesystem::path& library) {
  return std::filesystem::path(library).replace_extension(".json");
}

int decide_plugin_load(const std::filesystem::path& library, const QVersionNumber& running) {
  const std::filesystem::path sidecar = plugin_sidecar_path(library);
  std::error_code error;
  // The error_code overload reports a failed lookup as false instead of throwing.
  if (!std::filesystem::is_regular_file(sidecar, error)) return kLoadPlugin;
  QFile file(to_qstring(sidecar));
  if (!file.open(QIODevice::ReadOnly)) return kLoadPlugin;
  return plugin_manifest_decision(file.readAll(), running);
}

}  // namespace kiv_app
