/*
 * Shows one notice at a time in a strip that starts hidden. Each show method settles whether the
 * restore button is offered and passes its sentence to show_notice, which raises the strip and the
 * shown flag. Closing and restoring both lower the flag, and a new notice simply replaces the text
 * of the old one.
 */
#include "app/widgets/QuarantineBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/theme/ThemeManager.h"
#include "app/widgets/BannerStyle.h"

namespace kiv_app {

QuarantineBanner::QuarantineBanner(QWidget* parent) : QWidget(parent) {
  QHBoxLayout* row = banner_row(this);
  label = new QLabel(this);
  label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  row->addWidget(label, 1);
  row->addStretch();
  restoreButton = banner_button(this, tr("Restore Anyway"), kRestoreName);
  // Hidden explicitly, so that showing the banner does not bring the button up with it.
  restoreButton->hide();
  closeButton = banner_button(this, tr("Close"), kCloseName);
  row->addWidget(restoreButton);
  row->addWidget(closeButton);

  connect(closeButton, &QPushButton::clicked, this, &QuarantineBanner::hideBanner);
  connect(restoreButton, &QPushButton::clicked, this, [this] {
    // The state is cleared before the signal, so a notice that a slot shows in response stays up
    // instead of being hidden by this handler.
    shown = false;
    hide();
    emit restoreRequested();
  });
  // One banner per window, usually up while the theme changes: no deferral.
  connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this,
          &QuarantineBanner::apply_theme);
  apply_theme();
  hide();
}

void QuarantineBanner::show_notice(const QString& text) {
  label->setText(text);
  // Tracks the notice itself; isVisible() would also be false while the window is hidden or not
  // yet shown.
  shown = true;
  show();
}

void QuarantineBanner::showSkipped(const QString& file) {
  restoreButton->hide();
  show_notice(tr("%1 not opened: the app crashed on it").arg(file));
}

void QuarantineBanner::showSkippedBinary(const QString& file) {
  restoreButton->hide();
  show_notice(tr("%1 not opened: looks binary, and no plugin accepts it").arg(file));
}

void QuarantineBanner::showSkippedRecovery(const QString& file) {
  show_notice(tr("Unsaved changes to %1 not restored: the app crashed on them").arg(file));
  // The button stays offered until another kind of notice hides it, which is why the other show
  // methods each begin by doing so.
  restoreButton->show();
}

void QuarantineBanner::show_text(const QString& text) {
  restoreButton->hide();
  show_notice(text);
}

void QuarantineBanner::hideBanner() {
  shown = false;
  hide();
}

void QuarantineBanner::apply_theme() {
  // The empty argument stands where a banner with a help button passes that button's name.
  setStyleSheet(banner_style_sheet(QLatin1StringView("kiv_app--QuarantineBanner"), {},
                                   ThemeManager::instance().tokens()));
}

}  // namespace kiv_app
