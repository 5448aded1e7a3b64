// The one process-wide keeper of the system malware scanner's folder
// exclusions: it remembers the scanner's exclusion list, tells whether an
// exclusion is worth offering for some folders, and adds folders through the
// platform Helper on a thread of its own. Several windows share it, so every
// request gets a number and every answer is a signal carrying that number.
//
//   auto& service = defender::DefenderService::instance();
//   if (service.should_offer(folders)) pending.insert(service.exclude(folders));
//   connect(&service, &DefenderService::finished, this, [](int request, QStringList added, QStringList failed) {...});
//
// GUI thread only; its signals are emitted there. Helper calls run on the
// service's pool, one at a time in the order they were started, each holding
// its own share of the Helper. On Linux the Helper reports no scanner: the
// mode becomes Passive, nothing is offered and every folder fails.
#pragma once

#include "app/services/Defender.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class QThreadPool;

namespace kiv_app::defender {

// Where the exclusion list is kept across runs (a string list).
inline constexpr QLatin1StringView kExclusionsKey{"defender/exclusions"};

class DefenderService : public QObject {
  Q_OBJECT

 public:
  // How long quitting or destroying the service waits for a running Helper call.
  static constexpr std::chrono::milliseconds kShutdownWait{5000};

  // The service of the system Helper, created on first use, destroyed at exit.
  static DefenderService& instance();

  // A service over `backend`; instance() passes make_system_helper(). Reads
  // the stored exclusions and, once the event loop runs, asks the backend
  // for its running mode.
  explicit DefenderService(std::shared_ptr<Helper> backend, QObject* parent = nullptr);
  ~DefenderService() override;

  // The scanner's exclusion list as last learned.
  const QStringList& exclusions() const { return exclusions_; }
  // The user's home folder, taken at construction.
  const QString& home() const { return home_; }
  // Unreported until the backend's answer arrives.
  RunningMode mode() const { return mode_; }

  // False once the scanner is known to be passive or missing; otherwise true
  // when some folder is not excluded yet.
  bool should_offer(const QStringList& folders) const;

  // Starts excluding the folders not excluded yet and returns the request's
  // number (one more than the last). The answer is `finished`, or
  // `cancelled` when the user declined; folders that are no Windows absolute
  // or network path fail without reaching the backend.
  int exclude(const QStringList& folders);

  // What quitting the application does, and the destructor: waits up to
  // kShutdownWait for the Helper call in progress. A call still running then
  // is abandoned: its result reaches nothing, calls not started yet never
  // start, and its thread is left to the end of the process.
  void shutdown();

 signals:
  void exclusionsChanged();
  // `added`: folders the scanner's list now covers; `failed`: the others,
  // then the folders the scanner could not take. Both in the caller's form.
  void finished(int request, const QStringList& added, const QStringList& failed);
  void cancelled(int request);

 private:
  struct Mailbox;

  void query_mode();
  // Adds `paths` (those the scanner can take) through the backend; the
  // answer comes back to apply, which reports `rejected` as failed too.
  void run_helper(int request, const QStringList& paths, const QStringList& rejected);
  void apply(int request, const HelperResult& result, const QStringList& paths, const QStringList& rejected);
  void abandon_pool();

  std::shared_ptr<Helper> backend_;
  QStringList exclusions_;
  QString home_;
  RunningMode mode_ = Unreported;
  int next_id_ = 0;
  bool mode_queried_ = false;
  std::unique_ptr<QThreadPool> pool_;  // null once abandoned
  std::shared_ptr<Mailbox> mailbox_;   // shared with every task
};

}  // namespace kiv_app::defender
