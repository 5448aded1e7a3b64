// A git repository with branch "main" in a temporary folder, driven by the
// git program for tests of the source-control code. git runs with a fixed
// identity on its command line, no system configuration and no line-ending
// conversion; the repository itself gets no identity unless the test gives
// it one (set_identity), so commits through a provider can fail for want
// of one.
//
//   kiv_app_test::GitRepo repo;
//   QVERIFY(repo.init());
//   const QString path = repo.commit("a.txt", "one\n");
//   QVERIFY(repo.git({"status", "--porcelain"}, &out));
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

namespace kiv_app_test {

class GitRepo {
 public:
  bool init() { return dir_.isValid() && git({"init", "-q", "-b", "main"}); }
  QString path(const QString& name) const { return dir_.filePath(name); }
  QString root() const { return dir_.path(); }
  const QTemporaryDir& dir() const { return dir_; }

  // Runs git in the repository; standard output in `out`.
  bool git(const QStringList& args, QByteArray* out = nullptr) const {
    QProcess process;
    process.setWorkingDirectory(dir_.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("git"), QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Kiv Test"),
                                                     QStringLiteral("-c"), QStringLiteral("user.email=test@kiv"),
                                                     QStringLiteral("-c"), QStringLiteral("core.autocrlf=false")} +
                                             args);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
      return false;
    if (out) *out = process.readAllStandardOutput();
    return true;
  }

  // The identity in the repository's own configuration, for commits made
  // through a provider.
  bool set_identity() const {
    return git({"config", "user.name", "Kiv Test"}) && git({"config", "user.email", "test@kiv"});
  }

  // Writes `bytes` to `name` (folders made as needed); its path, empty on
  // failure.
  QString write(const QString& name, const QByteArray& bytes) const {
    const QString target = dir_.filePath(name);
    if (!QDir().mkpath(QFileInfo(target).path())) return {};
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) return {};
    return target;
  }

  // Writes and commits `name` with `bytes`; its path.
  QString commit(const QString& name, const QByteArray& bytes) {
    const QString written = write(name, bytes);
    if (written.isEmpty() || !git({"add", name}) || !git({"commit", "-q", "-m", "add " + name})) return {};
    return written;
  }

 private:
  QTemporaryDir dir_;
};

}  // namespace kiv_app_test
