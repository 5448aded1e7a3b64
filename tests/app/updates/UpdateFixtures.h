// Real bundles, archives and signatures for the update tests, made with the
// tools a release is made with: folders on disk, `zip -r -y`, keys from
// `openssl genpkey -algorithm ed25519` and signatures from
// `openssl pkeyutl -sign -rawin`.
//
//   const QString bundle = make_bundle(apps, "Kiv", current_platform_id());
//   const QString archive = zip_folder(tree, "Kiv", work + "/update.zip");
//   QVERIFY(sign(archive, test_key_pem()));
#pragma once

#include "app/updates/ReleaseFeed.h"
#include "app/updates/ReleaseSignature.h"
#include "app/updates/UpdateBundle.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace update_fixtures {

// Runs `program` to its end in `folder`; its exit code, or -1 when it did
// not start or crashed. Its output goes to `output` when given.
inline int run(const QString& program, const QStringList& arguments, const QString& folder = {},
               QByteArray* output = nullptr) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  if (!folder.isEmpty()) process.setWorkingDirectory(folder);
  process.start(program, arguments);
  if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit) return -1;
  if (output) *output = process.readAll();
  return process.exitCode();
}

inline bool write_file(const QString& path, const QByteArray& bytes, int mode = 0644) {
  if (!QDir().mkpath(QFileInfo(path).path())) return false;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    return false;
  }
  file.close();
  return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

inline QByteArray read_file(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The permission bits of `path` itself (a link is not followed).
inline int mode_of(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// What the link `path` holds, as written; "" when it is no link.
inline QString link_target(const QString& path) {
  std::error_code error;
  const auto target = std::filesystem::read_symlink(QFile::encodeName(path).toStdString(), error);
  return error ? QString() : QString::fromStdString(target.string());
}

// A bundle `parent`/`name` with the marker for `platform` and `program` as
// bin/kiv (mode 0755); its absolute path.
inline QString make_bundle(const QString& parent, const QString& name, const QString& platform,
                           const QByteArray& program = "#!/bin/sh\n", int program_mode = 0755) {
  const QString bundle = parent + u'/' + name;
  write_file(bundle + u'/' + QLatin1String(kiv_app::updates::kBundleMarker),
             platform.toUtf8() + '\n');
  write_file(bundle + u'/' + QLatin1String(kiv_app::updates::kBundleProgram), program,
             program_mode);
  return bundle;
}

// `zip -r -y <archive> <top>` in `folder`; the archive's path, or "" when zip
// failed.
inline QString zip_folder(const QString& folder, const QString& top, const QString& archive) {
  QFile::remove(archive);
  return run(QStringLiteral("zip"),
             {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-y"), archive, top},
             folder) == 0
             ? archive
             : QString();
}

// A fresh Ed25519 private key in PEM form at `path`.
inline bool generate_key(const QString& path) {
  return run(QStringLiteral("openssl"),
             {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"),
              QStringLiteral("-out"), path}) == 0;
}

// Writes the signature of `archive` made with the private key `key_pem` to
// the archive's .sig file.
inline bool sign(const QString& archive, const QString& key_pem) {
  return run(QStringLiteral("openssl"),
             {QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-rawin"),
              QStringLiteral("-inkey"), key_pem, QStringLiteral("-in"), archive,
              QStringLiteral("-out"), kiv_app::updates::signature_path_for(archive)}) == 0;
}

// Everything below `folder`: each relative path with its kind, mode and
// content (or link target), to tell whether a folder changed.
inline QMap<QString, QString> snapshot(const QString& folder) {
  QMap<QString, QString> entries;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info(path);
    QString description = QString::number(mode_of(path), 8) + u' ';
    if (info.isSymLink()) {
      description += QStringLiteral("link ") + link_target(path);
    } else if (info.isDir()) {
      description += QStringLiteral("folder");
    } else {
      description += QString::fromLatin1(read_file(path).toHex());
    }
    entries.insert(QDir(folder).relativeFilePath(path), description);
  }
  return entries;
}

// The staging folders of the bundle `parent`/`name` ("." + name + "-update-…").
inline QStringList staging_folders(const QString& parent, const QString& name) {
  return QDir(parent).entryList({u'.' + name + QStringLiteral("-update-*")},
                                QDir::AllEntries | QDir::Hidden | QDir::System);
}

// An environment whose notify-send is a stand-in in `tools` that writes each
// argument it gets on a line of its own to `record`.
inline QProcessEnvironment recording_alerts(const QString& tools, const QString& record) {
  write_file(tools + QStringLiteral("/notify-send"),
             "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(record) + "'\n", 0755);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("PATH"),
                     tools + u':' + environment.value(QStringLiteral("PATH")));
  return environment;
}

// The test release key's private half, whose public half the test build pins.
inline QString test_key_pem() { return QStringLiteral(KIV_TEST_RELEASE_KEY_PEM); }

// The bin/kiv of an installed bundle and the new version an update brings,
// each leaving a file in the folder that holds the bundle when it starts.
inline constexpr char kOldStartedMarker[] = "old-started";
inline constexpr char kNewStartedMarker[] = "new-started";
inline QByteArray new_program() {
  return "#!/bin/sh\necho new > \"$(dirname \"$0\")/../../" + QByteArray(kNewStartedMarker) +
         "\"\n";
}

// One installation set up on disk: `apps`/Kiv runs the install helper (which
// leaves kOldStartedMarker in `apps` when started without arguments), and
// `archive` is the signed update to the new version.
struct InstallSetup {
  QString apps;     // the folder that holds the bundle, "My Apps"
  QString bundle;   // apps/Kiv
  QString archive;  // the update, signed with the test key
};

// The new version holds a link, a set-id program and a private folder, so
// that the staged copy shows links and modes as they must be.
inline InstallSetup prepare_install(const QString& root) {
  InstallSetup setup;
  setup.apps = root + QStringLiteral("/My Apps");
  const QString platform = kiv_app::updates::current_platform_id();
  setup.bundle = make_bundle(setup.apps, QStringLiteral("Kiv"), platform,
                             read_file(QStringLiteral(KIV_UPDATE_HELPER)), 0755);
  write_file(setup.bundle + QStringLiteral("/share/old.txt"), "the old version\n");

  const QString tree = root + QStringLiteral("/new");
  const QString next = make_bundle(tree, QStringLiteral("Kiv"), platform, new_program(), 0755);
  write_file(next + QStringLiteral("/bin/tool"), "#!/bin/sh\n", 04755);
  write_file(next + QStringLiteral("/share/readme.txt"), "the new version\n", 0640);
  QDir().mkpath(next + QStringLiteral("/private"));
  ::chmod(QFile::encodeName(next + QStringLiteral("/private")).constData(), 0700);
  QDir().mkpath(next + QStringLiteral("/lib"));
  QFile::link(QStringLiteral("../share"), next + QStringLiteral("/lib/current"));
  setup.archive = zip_folder(tree, QStringLiteral("Kiv"), root + QStringLiteral("/Kiv-2.0.zip"));
  if (!setup.archive.isEmpty() && !sign(setup.archive, test_key_pem())) setup.archive.clear();
  return setup;
}

// Starts the bundle's program to install `archive` and keep running until
// its input is closed; true once it reported that the installer runs.
inline bool start_install(QProcess& program, const InstallSetup& setup) {
  program.start(setup.bundle + QStringLiteral("/bin/kiv"),
                {QStringLiteral("install"), setup.archive, QStringLiteral("hold")});
  if (!program.waitForStarted()) return false;
  QByteArray said;
  while (!said.contains('\n') && program.waitForReadyRead(60'000)) {
    said += program.readAllStandardOutput();
  }
  if (said != "launched\n") qWarning("install helper said: %s", said.constData());
  return said == "launched\n";
}

}  // namespace update_fixtures
