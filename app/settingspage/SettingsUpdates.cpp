// The Updates category: the running version with the button that checks,
// downloads or installs, the live status of the update service, and the
// automatic checks with their frequency.
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>

#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/settingspage/Segmented.h"
#include "app/settingspage/SettingsView.h"
#include "app/theme/ThemeManager.h"
#include "app/updates/UpdateInterval.h"
#include "app/updates/UpdateService.h"
#include "app/widgets/ToggleSwitch.h"

namespace kiv_app {

using updates::State;

// Gives the caption of the one button that checks, downloads and installs. It must agree with
// on_updates_button, which acts on the same states.
QString SettingsView::update_caption(State state, int percent) {
  switch (state) {
    case State::Checking:
      return tr("Checking…");
    // Installing keeps the caption of the step that led to it; refresh_update_rows disables the
    // button meanwhile.
    case State::Available:
    case State::Ready:
    case State::Installing:
      return tr("Update");
    case State::Downloading:
      // The second percent sign is literal text: 40 gives "Downloading… 40%".
      return tr("Downloading… %1%").arg(percent);
    // These states leave the switch and share the caption below. With no default label, a compiler
    // that checks switches can point out a newly added state.
    case State::Idle:
    case State::UpToDate:
    case State::Failed:
      break;
  }
  return tr("Check now");
}

// Builds the line from the time of the last check and an optional remark on the state, for example
// "never checked · check failed".
QString SettingsView::update_status(State state, qint64 last_check_ms, const QString& version,
                                    const QString& min_system, const QString& failure) {
  // The time is in milliseconds since the epoch; zero and negative values mean that no check has
  // been recorded.
  QString text = last_check_ms < 1 ? tr("never checked")
                                   : QLocale().toString(QDateTime::fromMSecsSinceEpoch(last_check_ms),
                                                        QLocale::ShortFormat);
  QString suffix;
  // Up to date with a system requirement means that a newer version exists but needs a later
  // system. Without a requirement no branch matches, and the time stands alone.
  if (state == State::UpToDate && !min_system.isEmpty())
    suffix = tr("version %1 requires %2 or later").arg(version, min_system);
  else if (state == State::Available)
    suffix = tr("version %1 available").arg(version);
  else if (state == State::Ready)
    suffix = tr("version %1 ready to install").arg(version);
  else if (state == State::Failed)
    suffix = failure.isEmpty() ? tr("check failed") : failure;
  if (!suffix.isEmpty()) text += QStringLiteral(" · ") + suffix;
  return text;
}

// Brings all three widgets in line with the service in one go. It keeps no state of its own, so it
// can run after any signal, however often.
void SettingsView::refresh_update_rows(QWidget* button, QLabel* caption, QLabel* status) {
  const updates::UpdateService& service = updates::UpdateService::instance();
  const State state = service.state();
  const bool busy = state == State::Checking || state == State::Downloading || state == State::Installing;
  button->setEnabled(!busy);
  button->setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
  caption->setText(update_caption(state, service.last_percent()));
  status->setText(update_status(state, service.last_check_ms(), service.latest_version(),
                                service.required_system_text(), service.error_text()));
}

void SettingsView::add_update_rows(const Column& column) {
  using namespace settings;
  SettingsStore& store = SettingsStore::instance();

  column.head(tr("Version"));
  // The property name is what eventFilter looks for to recognise a click on this button. The
  // caption starts empty and is filled by the first refresh.
  QWidget* button = make_button(QString(), "isCheckUpdatesBtn");
  auto* caption = button->findChild<QLabel*>(QStringLiteral("settingsResetText"));
  column.row(tr("Current version"), QCoreApplication::applicationVersion(), button);
  auto* status = new QLabel;
  status->setObjectName(QStringLiteral("updateStatus"));
  status->setWordWrap(true);
  status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  status->setMinimumWidth(240);
  status->setMaximumWidth(340);
  status->setStyleSheet(
      QStringLiteral("color:%1; font-size:12px;").arg(ThemeManager::instance().tokens().textDim.name()));
  column.row(tr("Last checked"), QString(), status);

  // The connections below use the button as their context, so they end with it when the page is
  // rebuilt and the captured pointers are not used afterwards.
  const auto refresh = [button, caption, status] { refresh_update_rows(button, caption, status); };
  // Without this first call the row would stay blank until the service sends a signal.
  refresh();
  updates::UpdateService& service = updates::UpdateService::instance();
  connect(&service, &updates::UpdateService::stateChanged, button, refresh);
  connect(&service, &updates::UpdateService::progressChanged, button, refresh);

  column.head(tr("Automatic updates"));
  auto* automatic = make_toggle(kUpdatesAuto);
  column.row(tr("Automatically check for and download updates"), tr("Installing always requires confirmation"),
             automatic);
  auto* frequency = new Segmented;
  frequency->set_options({tr("Day"), tr("Week"), tr("Month")});
  // The result serves directly as the segment index, so its values have to follow the order day,
  // week, month that the handler below writes.
  frequency->set_index(updates::interval_from_string(store.value(QString(kUpdatesInterval)).toString().toStdString()));
  connect(frequency, &Segmented::changed, frequency, [](int index) {
    SettingsStore::instance().setValue(QString(kUpdatesInterval), index == 0   ? QStringLiteral("day")
                                                                  : index == 1 ? QStringLiteral("week")
                                                                               : QStringLiteral("month"));
  });
  // Sets the starting look; the connection below keeps it in step with the toggle. The chosen
  // frequency stays stored while automatic checks are off.
  frequency->set_dimmed(!store.value(QString(kUpdatesAuto)).toBool());
  connect(automatic, &QAbstractButton::toggled, frequency, [frequency](bool on) { frequency->set_dimmed(!on); });
  column.row(tr("Check frequency"), QString(), frequency);
}

}  // namespace kiv_app
