// The release feed: the one JSON document that tells the update service
// which version is newest and where its files are, the request that fetches
// it, and the two version comparisons the service makes with it. Free
// functions and plain values; nothing here keeps state or touches the disk.
//
//   QString error;
//   const auto manifest = parse_manifest(reply_bytes, &error);
//   if (!manifest) return fail(error);
//   if (compare_versions(manifest->version, kApplicationVersion) < 1) return up_to_date();
//   const Asset* asset = manifest->asset_for(current_platform_id());
//   if (asset && os_meets_minimum(asset->minOs, running_system_version())) offer(*asset);
#pragma once

#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <QVersionNumber>

#include <optional>

namespace kiv_app::updates {

// The path of the feed on its host.
inline constexpr char kFeedPath[] = "/releases.json";

// One downloadable release file. Only assets that passed every check of
// parse_manifest exist: platform, file and url non-empty, file a bare name
// that url ends with, sha256 64 hexadecimal digits, size above 0.
struct Asset {
  QString platform;  // compared exactly with current_platform_id()
  QString file;      // bare file name, also the name it is stored under
  QString url;       // absolute address of the file
  QString sha256;    // 64 hexadecimal digits, either case
  qint64 size = 0;   // exact size in bytes
  QString minOs;     // lowest system version that runs it; empty: none
};

// The parsed feed.
struct Manifest {
  QString version;      // the newest release, spelt as the feed spells it
  QList<Asset> assets;  // the accepted assets, in feed order

  // The first asset whose platform equals `platform` exactly, or null.
  const Asset* asset_for(QStringView platform) const;
};

// Reads the feed. On failure: no value, and the message ("manifest is not
// valid JSON: …", "manifest is not a JSON object", "manifest has no version",
// "manifest has no assets array") in `error` when given; on success a given
// `error` is cleared. An asset that fails a check is dropped silently; a
// value of the wrong JSON type reads as "" or 0, so a size written as a
// string or as a fraction drops its asset.
std::optional<Manifest> parse_manifest(const QByteArray& bytes, QString* error = nullptr);

// -1, 0 or 1 as `a` is older than, equal to or newer than `b`. Only the part
// before the first '+' or '-' counts, and of that only the first four
// dot-separated components; a component that is not all digits counts as 0,
// one too large for 64 bits as the largest 64-bit value.
int compare_versions(QStringView a, QStringView b);

// Whether a system of version `running` meets the minimum `minimum` (an
// asset's minOs). A minimum without a leading number is met by any system;
// otherwise QVersionNumber's order decides (13.0.0 meets 13.0, not 13.0.0.0).
bool os_meets_minimum(QStringView minimum, const QVersionNumber& running);

// "linux-x64" on x86_64, "linux-arm64" on 64-bit ARM, else "linux-" and the
// processor architecture Qt reports.
QString current_platform_id();

// "Kiv/<application version> (<platform id>)": the User-Agent of the feed
// request and of every update download.
QString user_agent();

// The GET request for the feed at `url`: the User-Agent above and an answer
// from the network, never from a cache; nothing else.
QNetworkRequest feed_request(const QUrl& url);

}  // namespace kiv_app::updates
