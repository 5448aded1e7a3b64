/*
 * Builds a hidden strip with a message and three buttons, and turns clicks into signals for its
 * owner. Both kinds of notice pass through show_notice, which sets the text, the Reload button and
 * the pending flag together; hideBanner is the one place that clears the flag.
 */
#include "app/widgets/ExternalChangeBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/theme/ThemeManager.h"
#include "app/widgets/BannerStyle.h"
#include "app/widgets/ThemeWhenShown.h"

namespace kiv_app {

ExternalChangeBanner::ExternalChangeBanner(QWidget* parent) : QWidget(parent) {
  QHBoxLayout* row = banner_row(this);
  label = new QLabel(this);
  label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  row->addWidget(label, 1);
  row->addStretch();
  reloadButton = banner_button(this, tr("Reload"), kReloadName);
  keepButton = banner_button(this, tr("Keep my changes"), kKeepName);
  QPushButton* help = banner_help_button(this, tr("Learn more"), kHelpName);
  row->addWidget(reloadButton);
  row->addWidget(keepButton);
  row->addWidget(help);

  connect(reloadButton, &QPushButton::clicked, this, [this] {
    // The signal goes out first, so a directly connected slot still sees is_pending() true. A
    // notice shown from within such a slot would be hidden again by the next call.
    emit reloadRequested();
    hideBanner();
  });
  connect(keepButton, &QPushButton::clicked, this, [this] {
    emit keepRequested();
    hideBanner();
  });
  connect(help, &QPushButton::clicked, this, &ExternalChangeBanner::learnMoreRequested);

  new ThemeWhenShown(this, [this] { apply_theme(); });
  apply_theme();
  hide();
}

void ExternalChangeBanner::show_notice(const QString& text, bool reload) {
  label->setText(text);
  reloadButton->setVisible(reload);
  // Kept apart from isVisible(), which is also false while a parent, such as a tab in the
  // background, is hidden.
  pending = true;
  show();
}

void ExternalChangeBanner::showChange(const QString& file) {
  show_notice(tr("%1 changed on disk").arg(file), true);
}

void ExternalChangeBanner::showDeleted(const QString& file) {
  show_notice(tr("%1 deleted on disk").arg(file), false);
}

void ExternalChangeBanner::hideBanner() {
  pending = false;
  hide();
}

void ExternalChangeBanner::apply_theme() {
  setStyleSheet(banner_style_sheet(QLatin1StringView("kiv_app--ExternalChangeBanner"), kHelpName,
                                   ThemeManager::instance().tokens()));
}

}  // namespace kiv_app
