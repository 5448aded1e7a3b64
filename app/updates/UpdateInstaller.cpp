/*
 * Takes a downloaded archive through a fixed chain of steps, each of which may end the attempt
 * with a message. launch_installer finds the bundle, tests write access, verifies the signature,
 * unpacks into a new staging folder, checks the result, writes the script and starts it. The order
 * matters: the cheap tests come before anything is created, and unpacking comes after
 * verification. A Staging object owns the folder until the script has started, so each early
 * return cleans up.
 */
#include "app/updates/UpdateInstaller.h"

#include "app/io/FsPath.h"
#include "app/updates/ReleaseSignature.h"
#include "app/updates/UpdateBundle.h"
#include "app/updates/UpdatePlatform.h"
#include "app/updates/UpdateSwapScript.h"
#include "editor/io/AtomicFileWriter.h"
#include "editor/io/MappedFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace kiv_app::updates {

namespace {

// The installer's texts share the update service's translation context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(kiv_app::updates)
};

QString cache_file(const char* name) {
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u'/' +
         QLatin1String(name);
}

// Removes the staging folder with everything in it, also below folders an
// archive made read-only.
void remove_staging(const QString& staging) {
  const std::filesystem::path root = to_fs_path(staging);
  std::error_code ignored;
  // The root comes first, since without read and search permission on it the walk could not begin.
  std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // A folder's permissions are widened before the iterator steps into it, so one with mode 0500
    // becomes 0700 in time to be listed and emptied. Links are passed over because setting
    // permissions follows them and would change a target outside the staging folder.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(root, ignored);
}

// The staging folder of one attempt, removed again unless the script took it.
class Staging {
 public:
  explicit Staging(QString path) : path_(std::move(path)) {}
  ~Staging() {
    if (!handed_over_) remove_staging(path_);
  }
  // A copy would remove the same folder a second time, or remove it after the hand-over.
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  const QString& path() const { return path_; }
  void hand_over() { handed_over_ = true; }

 private:
  QString path_;
  bool handed_over_ = false;
};

// The script goes in through a rename, so a script still running from an
// earlier attempt keeps reading its own file.
bool write_script(const QString& path, const QString& text) {
  // On a first update the cache folder may not exist yet.
  if (!QDir().mkpath(QFileInfo(path).path())) return false;
  editor::AtomicFileWriter writer;
  if (!writer.open(to_fs_path(path), editor::AtomicFileWriter::Access::Private)) return false;
  const QByteArray bytes = text.toUtf8();
  if (!writer.write(bytes.constData(), std::size_t(bytes.size())) || !writer.commit()) return false;
  return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

QString unpack_failure_text(const UnpackResult& result) {
  switch (result.status) {
    case UnpackStatus::Refused:
      return Texts::tr(
                 "The update archive holds an entry that cannot be installed (\"%1\"). "
                 "Installation cancelled.")
          .arg(QString::fromStdString(result.entry));
    case UnpackStatus::TooLarge:
      return Texts::tr(
          "The update archive holds more files or more data than an update may. Installation "
          "cancelled.");
    // launch_installer asks for a text only after a failure; Unpacked is listed to keep the switch
    // complete.
    case UnpackStatus::Failed:
    case UnpackStatus::Unpacked:
      break;
  }
  return Texts::tr(
      "Could not unpack the update next to the application — there may not be enough disk space.");
}

}  // namespace

QString install_script_path() { return cache_file(kInstallScriptName); }

QString install_log_path() { return cache_file(kInstallLogName); }

InstallerContext InstallerContext::current() {
  return {QCoreApplication::applicationFilePath(), &updates::is_writable, kArchiveLimits};
}

bool launch_installer(const QString& archive_path, QString* error) {
  return launch_installer(archive_path, error, InstallerContext::current());
}

bool launch_installer(const QString& archive_path, QString* error,
                      const InstallerContext& context) {
  if (error) error->clear();
  // Returns false so that each failing step can store its message and leave in one statement.
  const auto fail = [error](const QString& message) {
    if (error) *error = message;
    return false;
  };

  const std::optional<QString> bundle = find_bundle(context.executable);
  if (!bundle) {
    return fail(Texts::tr(
        "The application is not running from its own application folder, so it cannot update "
        "itself. Install the update manually."));
  }
  const QFileInfo bundle_info(*bundle);
  const QString parent = bundle_info.path();
  // The parent counts as well as the bundle, because the staging folder is created there: for
  // /opt/kiv that is /opt.
  if (!context.is_writable(parent) || !context.is_writable(*bundle)) {
    return fail(
        Texts::tr("No write permission for \"%1\", so the update cannot be installed. The "
                       "downloaded archive has been kept — install it manually or contact the "
                       "computer's administrator.")
            .arg(QDir::toNativeSeparators(parent)));
  }

  // The gate: nothing of the archive is read before its signature verified,
  // and what is unpacked below is the very mapping that was verified.
  const std::optional<ReleaseKey> key = release_key();
  if (!key) {
    return fail(Texts::tr(
        "Could not read the current application's signature, so the update's authenticity cannot "
        "be verified. Install the update manually from the download page."));
  }
  std::optional<editor::MappedFile> mapped = editor::MappedFile::open(to_fs_path(archive_path));
  if (!mapped) {
    return fail(Texts::tr("Could not read the downloaded update. Download it again."));
  }
  switch (check_signature(mapped->view(), signature_path_for(archive_path), *key)) {
    case SignatureCheck::Valid:
      break;
    case SignatureCheck::Unsigned:
      return fail(Texts::tr("The downloaded update is not signed. Installation cancelled."));
    case SignatureCheck::Mismatch:
      return fail(Texts::tr(
          "The update's signature does not match this application's release key. Installation "
          "cancelled."));
  }

  const QString id8 = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
  // Lies beside the bundle, normally on the same file system. For /opt/kiv-1.2 and the id 1a2b3c4d
  // the path is /opt/.kiv-1-update-1a2b3c4d, as completeBaseName drops everything from the last
  // dot.
  const QString staging_path = parent + QStringLiteral("/.") + bundle_info.completeBaseName() +
                               QStringLiteral("-update-") + id8;
  // mkdir fails on a path that already exists, so the folder is new and empty, as unpack_archive
  // requires, and its mode admits the owner alone from the start.
  if (::mkdir(QFile::encodeName(staging_path).constData(), 0700) != 0) {
    return fail(Texts::tr("Could not create a temporary directory next to the application."));
  }
  // Constructed only once mkdir succeeded, so a failed mkdir removes nothing. From here on, each
  // return before hand_over deletes the folder.
  Staging staging(staging_path);

  const UnpackResult unpacked =
      unpack_archive(mapped->view(), to_fs_path(staging.path()), context.limits);
  // Unpacking was the last use of the bytes, so the mapping need not last through the remaining
  // steps.
  mapped.reset();
  if (unpacked.status != UnpackStatus::Unpacked) return fail(unpack_failure_text(unpacked));

  // The full name is used here, suffix included: a bundle kiv-1.2 needs a top folder kiv-1.2 in
  // the archive.
  const QString staged = staging.path() + u'/' + bundle_info.fileName();
  // An archive built for another platform also ends here, through the marker.
  if (!is_complete_bundle(staged)) {
    return fail(Texts::tr("The downloaded archive does not contain \"%1\".")
                    .arg(bundle_info.fileName()));
  }

  const QString script = install_script_path();
  const QString script_text = swap_script_text(
      Texts::tr("Update not installed"),
      Texts::tr(
          "The application remains at its previous version. Open Help → Check for Updates to try "
          "again."));
  if (!write_script(script, script_text)) {
    return fail(Texts::tr("Could not prepare the installation script."));
  }

  // After the script's own path, these become its $1 to $4: process id, staged bundle, installed
  // bundle and log. The order must match what the script reads.
  const QStringList arguments{script, QString::number(QCoreApplication::applicationPid()), staged,
                              *bundle, install_log_path()};
  // Runs detached so that it outlives this program, with "/" as working folder so that it does not
  // sit in a folder being replaced.
  if (!QProcess::startDetached(QStringLiteral("/bin/sh"), arguments, QStringLiteral("/"))) {
    return fail(Texts::tr("Could not start installing the update."));
  }
  // Must come before the return: the destructor would otherwise delete the staged bundle under the
  // running script.
  staging.hand_over();
  return true;
}

}  // namespace kiv_app::updates
