/*
 * Shows the update service's state and turns button clicks into its next step. The dialog keeps no
 * state of its own: each stateChanged signal runs sync, which reads the service again and sets the
 * text, the bar and both buttons for that state. Clicks go to the service, close the dialog or
 * emit installRequested. Progress values bypass sync and go straight to the bar. Closing through
 * reject also stops a check or download, whereas accept leaves the service alone.
 */
#include "app/updates/UpdateDialog.h"

#include "app/shell/Version.h"
#include "app/updates/UpdatePlatform.h"
#include "app/updates/UpdateService.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kiv_app::updates {

UpdateDialog::UpdateDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Update"));
  setModal(true);
  setMinimumWidth(kMinimumWidth);

  text = new QLabel(this);
  text->setObjectName(QStringLiteral("udText"));
  text->setWordWrap(true);
  progress = new QProgressBar(this);
  progress->setObjectName(QStringLiteral("udProgress"));
  progress->setRange(0, 100);
  progress->hide();
  secondary = new QPushButton(this);
  secondary->setObjectName(QStringLiteral("udSecondary"));
  primary = new QPushButton(this);
  primary->setObjectName(QStringLiteral("udPrimary"));
  // Return takes the step the dialog offers, not its way out.
  primary->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(progress);
  layout->addSpacing(kButtonGap);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(secondary);
  buttons->addWidget(primary);
  layout->addLayout(buttons);

  UpdateService& service = UpdateService::instance();
  // Connected before the check below starts, so that no state change it causes is missed.
  connect(&service, &UpdateService::stateChanged, this, &UpdateDialog::sync);
  connect(&service, &UpdateService::progressChanged, progress, &QProgressBar::setValue);
  const State state = service.state();
  // In the other states a check, download or installation is under way or an update has been
  // found, so a reopened dialog picks up there instead of starting over.
  if (state == State::Idle || state == State::UpToDate || state == State::Failed) service.check(Trigger::Manual);
  // Needed even after the connection above: without a new check no signal need come, and the
  // widgets would stay blank.
  sync();
}

void UpdateDialog::sync() {
  UpdateService& service = UpdateService::instance();
  const State state = service.state();
  // Undoes what an earlier state hid or disabled, so that each case below states just its
  // differences.
  primary->show();
  primary->setEnabled(true);
  secondary->show();
  progress->setVisible(state == State::Downloading);
  // Each run connects the buttons anew. Without dropping the old connections, one click would also
  // carry out the steps of earlier states, such as a download together with an installation.
  disconnect(primary, &QPushButton::clicked, nullptr, nullptr);
  disconnect(secondary, &QPushButton::clicked, nullptr, nullptr);

  const auto secondary_does = [this](const QString& label, void (UpdateDialog::*slot)()) {
    secondary->setText(label);
    connect(secondary, &QPushButton::clicked, this, slot);
  };
  const QString version = service.latest_version();
  switch (state) {
    case State::Idle:
    case State::Checking:
      text->setText(tr("Checking for updates…"));
      primary->hide();
      secondary_does(tr("Cancel"), &UpdateDialog::reject);
      break;
    case State::UpToDate:
      // This state covers two outcomes: with a required system text, a newer version exists but
      // this system is too old for it.
      text->setText(service.required_system_text().isEmpty()
                        ? tr("The latest version is already installed — %1.").arg(QLatin1String(kApplicationVersion))
                        : tr("Version %1 requires %2 or later.").arg(version, service.required_system_text()));
      primary->hide();
      secondary_does(tr("Close"), &UpdateDialog::accept);
      break;
    case State::Available: {
      // The size is given in binary units with two decimals: 1572864 bytes show as 1.50 MiB, with
      // the locale's decimal sign.
      text->setText(tr("Version %1 is available · %2")
                        .arg(version, QLocale().formattedDataSize(service.asset().size, 2, QLocale::DataSizeIecFormat)));
      if (service.install_possible()) {
        primary->setText(tr("Download"));
        connect(primary, &QPushButton::clicked, &service, &UpdateService::download);
      } else if (const QUrl page = download_page_url(); !page.isEmpty()) {
        primary->setText(tr("Open Download Page"));
        // The page is captured by value, as the local variable is gone by the time of the click.
        connect(primary, &QPushButton::clicked, this, [this, page] {
          QDesktopServices::openUrl(page);
          accept();
        });
      } else {
        // A build without a download host has no page to send anyone to.
        primary->hide();
      }
      secondary_does(tr("Later"), &UpdateDialog::reject);
      break;
    }
    case State::Downloading:
      text->setText(tr("Downloading version %1…").arg(version));
      // A dialog opened in the middle of a download has missed the earlier progress signals, so
      // the bar starts from the last known value.
      progress->setValue(service.last_percent());
      primary->hide();
      secondary_does(tr("Cancel"), &UpdateDialog::reject);
      break;
    case State::Ready:
      text->setText(installer_restarts_app()
                        ? tr("Version %1 is ready to install. The application will close and start again "
                             "automatically, already updated.")
                              .arg(version)
                        : tr("Version %1 is ready to install. The application will close. Start it again yourself "
                             "to begin using the new version.")
                              .arg(version));
      primary->setText(installer_restarts_app() ? tr("Install and Restart") : tr("Install and Close"));
      connect(primary, &QPushButton::clicked, this, [this] {
        // Disabled before the signal, so that a second click cannot ask again while the owner
        // deals with open documents. The sync afterwards reads the state anew: if it is still
        // Ready, because the owner did not go ahead, the button becomes usable again.
        primary->setEnabled(false);
        emit installRequested();
        sync();
      });
      secondary_does(tr("Later"), &UpdateDialog::reject);
      break;
    case State::Installing:
      text->setText(installer_restarts_app() ? tr("Installation is already underway. The application will close "
                                                  "shortly and start again automatically, already updated.")
                                             : tr("Installation is already underway. The application will close shortly."));
      primary->hide();
      secondary_does(tr("Close"), &UpdateDialog::accept);
      break;
    case State::Failed:
      text->setText(service.error_text());
      primary->setText(tr("Retry"));
      // Retry begins with a new check, whichever step failed.
      connect(primary, &QPushButton::clicked, &service, [&service] { service.check(Trigger::Manual); });
      secondary_does(tr("Close"), &UpdateDialog::reject);
      break;
  }
}

void UpdateDialog::reject() {
  UpdateService& service = UpdateService::instance();
  // An available or ready update is left as it is, so "Later" loses nothing. Escape and the
  // window's close button arrive here too.
  if (service.state() == State::Checking || service.state() == State::Downloading) service.cancel();
  QDialog::reject();
}

}  // namespace kiv_app::updates
