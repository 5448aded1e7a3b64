// Excluding newly added folders from the system malware scanner, which
// slows the first searches of a large folder. Where the scanner is not the
// active one (always on Linux) nothing happens.
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

#include "app/services/Defender.h"
#include "app/services/DefenderService.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"

namespace kiv_app {

namespace {

defender::DefenderService* replaced_service = nullptr;

QString native_list(const QStringList& folders, const QString& separator) {
  QStringList native;
  for (const QString& folder : folders) native << QDir::toNativeSeparators(folder);
  return native.join(separator);
}

}  // namespace

defender::DefenderService& MainWindow::defender_service() {
  return replaced_service != nullptr ? *replaced_service : defender::DefenderService::instance();
}

void MainWindow::use_defender_service(defender::DefenderService* service) { replaced_service = service; }

void MainWindow::exclude_added_from_defender(const QStringList& picked, const QStringList& named_by_project) {
  const defender::DefenderService& service = defender_service();
  if (!SettingsStore::instance().value(settings::kSearchAutoDefenderExclude).toBool() ||
      service.mode() != defender::Normal)
    return;
  QStringList at_once;
  QStringList to_ask;
  for (const QString& folder : defender::uncovered(picked, service.exclusions()))
    (defender::is_too_broad(folder, service.home()) ? to_ask : at_once) << folder;
  // A project file comes with the folders it names, from wherever the
  // project came: the user confirms before any of them leaves the scanner.
  for (const QString& folder : defender::uncovered(named_by_project, service.exclusions()))
    if (!to_ask.contains(folder) && !at_once.contains(folder)) to_ask << folder;
  if (!at_once.isEmpty()) run_defender_exclusion(at_once);
  if (!to_ask.isEmpty()) offer_defender_exclusion(to_ask);
}

void MainWindow::offer_defender_exclusion(const QStringList& folders) {
  const QStringList uncovered = defender::uncovered(folders, defender_service().exclusions());
  if (uncovered.isEmpty()) return;
  QMessageBox box(QMessageBox::Question, tr("Exclude from Microsoft Defender"),
                  tr("Microsoft Defender will not scan files in these folders. Searching them right after a "
                     "restart becomes several times faster. Windows will ask for permission.\n\n%1")
                      .arg(native_list(uncovered, QStringLiteral("\n"))),
                  QMessageBox::NoButton, this);
  QPushButton* exclude = box.addButton(tr("Exclude"), QMessageBox::AcceptRole);
  box.setDefaultButton(box.addButton(QMessageBox::Cancel));
  modal::exec(box);
  if (box.clickedButton() == exclude) run_defender_exclusion(uncovered);
}

void MainWindow::run_defender_exclusion(const QStringList& folders) {
  defender::DefenderService& service = defender_service();
  if (!exclusion_connected) {
    exclusion_connected = true;
    connect(&service, &defender::DefenderService::cancelled, this, &MainWindow::on_exclusion_cancelled);
    connect(&service, &defender::DefenderService::finished, this, &MainWindow::on_exclusion_finished);
  }
  pending_exclusions.insert(service.exclude(folders));
}

void MainWindow::on_exclusion_cancelled(int request) { pending_exclusions.remove(request); }

void MainWindow::on_exclusion_finished(int request, const QStringList& added, const QStringList& failed) {
  // Every window hears every answer; each acts on its own requests only.
  if (!pending_exclusions.remove(request)) return;
  if (!failed.isEmpty())
    statusBar()->showMessage(tr("Could not exclude from Microsoft Defender: %1. Exclusions may be blocked by a "
                                "policy or by Tamper Protection.")
                                 .arg(native_list(failed, QStringLiteral(", "))),
                             kExclusionFailedMs);
  else if (!added.isEmpty())
    statusBar()->showMessage(tr("Excluded from Microsoft Defender: %1").arg(native_list(added, QStringLiteral(", "))),
                             kExclusionDoneMs);
}

}  // namespace kiv_app
