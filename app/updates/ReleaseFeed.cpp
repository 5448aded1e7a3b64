/*
 * Turns the feed's bytes into a Manifest, orders versions and builds the request. parse_manifest
 * checks from the outside in and stops at the first fault of the document, while read_asset and
 * is_acceptable judge each asset alone, so a bad one costs only itself. The two version tests
 * follow different rules: compare_versions finds "13.0" and "13.0.0" equal, os_meets_minimum does
 * not. No state is kept between calls.
 */
#include "app/updates/ReleaseFeed.h"

#include "app/shell/Version.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSysInfo>

#include <limits>

namespace kiv_app::updates {

namespace {

// The feed's faults end up in the update service's messages, in its context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(kiv_app::updates)
};

// Only ASCII digits count. Both cases pass, while Sha256::hex writes lower case, so comparing the
// two has to ignore case.
bool is_sha256_text(const QString& text) {
  if (text.size() != 64) return false;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    if (!hex) return false;
  }
  return true;
}

// An empty name passes here; is_acceptable has turned it away before the call.
bool is_bare_name(const QString& file) {
  return !file.contains(u'/') && file != u"." && file != u"..";
}

bool is_acceptable(const Asset& asset) {
  if (asset.platform.isEmpty() || asset.file.isEmpty() || asset.url.isEmpty()) return false;
  if (!is_bare_name(asset.file)) return false;
  if (asset.size <= 0) return false;
  if (!is_sha256_text(asset.sha256)) return false;
  const QUrl url(asset.url);
  if (!url.isValid() || url.isRelative()) return false;
  // The slash is part of the test: "kiv.zip" matches "/v2/kiv.zip" but not "/v2/old-kiv.zip", and
  // a query after the name fails too.
  return asset.url.endsWith(u'/' + asset.file, Qt::CaseSensitive);
}

Asset read_asset(const QJsonObject& object) {
  Asset asset;
  asset.platform = object.value(u"platform").toString();
  asset.file = object.value(u"file").toString();
  asset.url = object.value(u"url").toString();
  asset.sha256 = object.value(u"sha256").toString();
  // toInteger gives the fallback for a string, a fraction or a number past
  // 64 bits, so each of those reads as 0 and drops the asset.
  asset.size = object.value(u"size").toInteger(0);
  asset.minOs = object.value(u"minOs").toString();
  return asset;
}

// A component's value: all digits, saturating at the largest 64-bit value;
// anything else (empty, letters, a sign) is 0.
qint64 component_value(QStringView component) {
  if (component.isEmpty()) return 0;
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  qint64 value = 0;
  for (const QChar c : component) {
    if (c < u'0' || c > u'9') return 0;
    const int digit = c.unicode() - u'0';
    // The test comes before the multiplication because signed overflow is undefined. The largest
    // value ends in 7, so 922337203685477580 followed by 7 still fits exactly, and followed by 8
    // it saturates. Once there it stays, but a later non-digit still makes the result 0.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

}  // namespace

// The pointer leads into `assets`: it holds only while this Manifest lives and its list is
// unchanged.
const Asset* Manifest::asset_for(QStringView platform) const {
  for (const Asset& asset : assets) {
    if (asset.platform == platform) return &asset;
  }
  return nullptr;
}

std::optional<Manifest> parse_manifest(const QByteArray& bytes, QString* error) {
  const auto failure = [error](const QString& message) -> std::optional<Manifest> {
    if (error) *error = message;
    return std::nullopt;
  };
  QJsonParseError parse_error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse_error);
  if (parse_error.error != QJsonParseError::NoError) {
    return failure(Texts::tr("manifest is not valid JSON: %1").arg(parse_error.errorString()));
  }
  if (!document.isObject()) return failure(Texts::tr("manifest is not a JSON object"));
  const QJsonObject root = document.object();
  const QJsonValue version = root.value(u"version");
  if (!version.isString() || version.toString().isEmpty()) {
    return failure(Texts::tr("manifest has no version"));
  }
  const QJsonValue assets = root.value(u"assets");
  if (!assets.isArray()) return failure(Texts::tr("manifest has no assets array"));

  Manifest manifest;
  manifest.version = version.toString();
  for (const QJsonValue element : assets.toArray()) {
    if (!element.isObject()) continue;
    Asset asset = read_asset(element.toObject());
    if (is_acceptable(asset)) manifest.assets.append(std::move(asset));
  }
  // Reached even when no asset was accepted: an empty list is a success, and asset_for then gives
  // null.
  if (error && !error->isEmpty()) error->clear();
  return manifest;
}

int compare_versions(QStringView a, QStringView b) {
  const auto release_part = [](QStringView version) {
    for (qsizetype i = 0; i < version.size(); ++i) {
      if (version[i] == u'+' || version[i] == u'-') return version.first(i);
    }
    return version;
  };
  const QList<QStringView> left = release_part(a).split(u'.');
  const QList<QStringView> right = release_part(b).split(u'.');
  for (qsizetype i = 0; i < 4; ++i) {
    // A missing component counts as 0, so "1.2" equals "1.2.0". Components compare as numbers:
    // "1.10-rc1" against "1.9" gives 10 against 9, hence 1.
    const qint64 x = i < left.size() ? component_value(left[i]) : 0;
    const qint64 y = i < right.size() ? component_value(right[i]) : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool os_meets_minimum(QStringView minimum, const QVersionNumber& running) {
  // fromString stops at the first part that is not a number, so "13.x" asks for 13.
  const QVersionNumber wanted = QVersionNumber::fromString(minimum);
  return wanted.isNull() || running >= wanted;
}

QString current_platform_id() {
  // This is the processor the program runs on, which can differ from the one it was built for.
  const QString architecture = QSysInfo::currentCpuArchitecture();
  if (architecture == u"x86_64") return QStringLiteral("linux-x64");
  if (architecture == u"arm64") return QStringLiteral("linux-arm64");
  return QStringLiteral("linux-") + architecture;
}

QString user_agent() {
  // Both values go into one arg call, so a "%2" inside the first would not be replaced by the
  // second.
  return QStringLiteral("Kiv/%1 (%2)")
      .arg(QLatin1String(kApplicationVersion), current_platform_id());
}

QNetworkRequest feed_request(const QUrl& url) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, user_agent());
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  return request;
}

}  // namespace kiv_app::updates
