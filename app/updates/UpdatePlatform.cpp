/*
 * Tells the updater what this build and system allow. Checking needs a release key and a feed
 * host; installing also needs a bundle the user may write to. Addresses are put together from the
 * build settings.
 */
#include "app/updates/UpdatePlatform.h"

#include "app/updates/ReleaseFeed.h"
#include "app/updates/ReleaseSignature.h"
#include "app/updates/UpdateBuildSettings.h"
#include "app/updates/UpdateBundle.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <gnu/libc-version.h>
#include <unistd.h>

namespace kiv_app::updates {

namespace {

QUrl https_url(std::string_view host, const char* path) {
  // An empty host gives an empty QUrl, which callers can test with isEmpty, rather than an address
  // without a host.
  if (host.empty()) return {};
  return QUrl(QStringLiteral("https://") + QString::fromUtf8(host.data(), qsizetype(host.size())) +
              QLatin1String(path));
}

}  // namespace

bool updates_supported() {
  return release_key().has_value() && !update_build_settings().feed_host.empty();
}

bool can_install() {
  if (!updates_supported()) return false;
  const std::optional<QString> bundle = find_bundle(QCoreApplication::applicationFilePath());
  // The same two write tests as in launch_installer, so an installation is not offered only to be
  // refused there.
  return bundle && is_writable(*bundle) && is_writable(QFileInfo(*bundle).path());
}

void register_for_restart() {}

bool installer_restarts_app() { return true; }

bool wait_for_installer() { return false; }

QUrl feed_url() { return https_url(update_build_settings().feed_host, kFeedPath); }

QUrl download_page_url() { return https_url(update_build_settings().download_host, "/download/"); }

bool is_writable(const QString& path) {
  return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

QVersionNumber running_system_version() {
  // Parsed into numbers so that 2.9 sorts below 2.35, which a text comparison would reverse.
  return QVersionNumber::fromString(QLatin1String(gnu_get_libc_version()));
}

}  // namespace kiv_app::updates
