#include "app/services/DefenderService.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QThreadPool>

#include <mutex>
#include <utility>
#include <vector>

namespace kiv_app::defender {

// The way back from the pool: a task posts `call(service)` to the GUI thread
// while holding the lock, and the service clears `service` before it goes or
// abandons its pool, so a late task posts nothing and never touches a
// destroyed service. A posted call still queued when the service goes is
// dropped with it.
struct DefenderService::Mailbox {
  std::mutex mutex;
  DefenderService* service = nullptr;

  template <typename Call>
  void post(Call call) {
    std::lock_guard lock(mutex);
    if (service)
      QMetaObject::invokeMethod(
          service, [target = service, call = std::move(call)] { call(target); }, Qt::QueuedConnection);
  }
  void close() {
    std::lock_guard lock(mutex);
    service = nullptr;
  }
};

namespace {

// Only a Windows absolute path ("C:\...") or a network path ("\\server\...")
// can be excluded.
const QRegularExpression& scanner_path() {
  static const QRegularExpression pattern(QStringLiteral(R"(^(?:[A-Za-z]:[\\/]|[\\/]{2}[^\\/]))"));
  return pattern;
}

// Pools whose thread is stuck in a Helper call at quit. Destroying one would
// wait for that call, so they stay until the process ends.
void keep_until_exit(std::unique_ptr<QThreadPool> pool) {
  static auto* abandoned = new std::vector<std::unique_ptr<QThreadPool>>;
  abandoned->push_back(std::move(pool));
}

}  // namespace

DefenderService& DefenderService::instance() {
  static DefenderService service(make_system_helper());
  return service;
}

DefenderService::DefenderService(std::shared_ptr<Helper> backend, QObject* parent)
    : QObject(parent),
      backend_(std::move(backend)),
      home_(QDir::homePath()),
      pool_(std::make_unique<QThreadPool>()),
      mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->service = this;
  pool_->setMaxThreadCount(1);
  exclusions_ = QSettings().value(kExclusionsKey).toStringList();
  if (auto* application = QCoreApplication::instance())
    connect(application, &QCoreApplication::aboutToQuit, this, &DefenderService::shutdown);
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!mode_queried_)
          query_mode();
      },
      Qt::QueuedConnection);
}

DefenderService::~DefenderService() {
  mailbox_->close();
  shutdown();
}

void DefenderService::shutdown() {
  if (pool_ && !pool_->waitForDone(static_cast<int>(kShutdownWait.count())))
    abandon_pool();
}

void DefenderService::abandon_pool() {
  mailbox_->close();
  pool_->clear();
  keep_until_exit(std::move(pool_));
}

bool DefenderService::should_offer(const QStringList& folders) const {
  if (mode_ == Passive)
    return false;
  return !uncovered(folders, exclusions_).isEmpty();
}

int DefenderService::exclude(const QStringList& folders) {
  const int request = ++next_id_;
  QStringList accepted, rejected;
  for (const QString& folder : uncovered(folders, exclusions_))
    (scanner_path().match(folder).hasMatch() ? accepted : rejected).append(folder);
  if (!accepted.isEmpty()) {
    run_helper(request, accepted, rejected);
  } else {
    QMetaObject::invokeMethod(
        this, [this, request, rejected] { emit finished(request, {}, rejected); }, Qt::QueuedConnection);
  }
  return request;
}

void DefenderService::query_mode() {
  mode_queried_ = true;
  if (!pool_)
    return;
  pool_->start([backend = backend_, mailbox = mailbox_] {
    const RunningMode mode = backend->running_mode();
    mailbox->post([mode](DefenderService* service) { service->mode_ = mode; });
  });
}

void DefenderService::run_helper(int request, const QStringList& paths, const QStringList& rejected) {
  if (!pool_)
    return;
  QStringList native;
  for (const QString& path : paths)
    native.append(native_form(path));
  pool_->start([backend = backend_, mailbox = mailbox_, request, native, paths, rejected] {
    const HelperResult result = backend->run(native);
    mailbox->post([request, result, paths, rejected](DefenderService* service) {
      service->apply(request, result, paths, rejected);
    });
  });
}

void DefenderService::apply(int request, const HelperResult& result, const QStringList& paths,
                            const QStringList& rejected) {
  if (result.status == HelperResult::kCancelled) {
    emit cancelled(request);
    return;
  }
  QStringList added, failed;
  if (result.status == HelperResult::kOk) {
    exclusions_ = result.lines;
    QSettings().setValue(kExclusionsKey, exclusions_);
    emit exclusionsChanged();
    for (const QString& path : paths)
      (is_covered(path, exclusions_) ? added : failed).append(path);
  } else {
    failed = paths;
  }
  failed.append(rejected);
  emit finished(request, added, failed);
}

}  // namespace kiv_app::defender
