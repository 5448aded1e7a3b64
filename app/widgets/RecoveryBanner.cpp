/*
 * Lays out a message label and four buttons in one row and passes each click on as a signal, so
 * the banner itself does nothing to the recovered text. The public show methods differ in wording
 * and in which of Apply and Open beside they offer, and they all go through show_notice(). Styling
 * is applied once at construction and afterwards by a ThemeWhenShown child.
 */
#include "app/widgets/RecoveryBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/theme/ThemeManager.h"
#include "app/widgets/BannerStyle.h"
#include "app/widgets/ThemeWhenShown.h"

namespace kiv_app {

RecoveryBanner::RecoveryBanner(QWidget* parent) : QWidget(parent) {
  QHBoxLayout* row = banner_row(this);
  label = new QLabel(this);
  label->setWordWrap(true);
  label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The stretch of 1 gives the label the spare width, which keeps the buttons together at the
  // right of the row.
  row->addWidget(label, 1);
  applyButton = banner_button(this, tr("Apply"), kApplyName);
  besideButton = banner_button(this, tr("Open beside"), kBesideName);
  discardButton = banner_button(this, tr("Discard"), kDiscardName);
  QPushButton* help = banner_help_button(this, tr("Learn more"), kHelpName);
  for (QPushButton* button : {applyButton, besideButton, discardButton, help})
    row->addWidget(button);

  connect(applyButton, &QPushButton::clicked, this, &RecoveryBanner::applyRequested);
  connect(besideButton, &QPushButton::clicked, this, &RecoveryBanner::besideRequested);
  connect(discardButton, &QPushButton::clicked, this, &RecoveryBanner::discardRequested);
  connect(help, &QPushButton::clicked, this, &RecoveryBanner::learnMoreRequested);

  // The watcher reacts only to later theme changes, so the first styling has to be the direct call
  // after it.
  new ThemeWhenShown(this, [this] { apply_theme(); });
  apply_theme();
  // An explicit hide keeps the banner down when its parent is shown; only a show method brings it
  // up.
  hide();
}

// Each call sets both optional buttons, so nothing carries over from the previous notice.
void RecoveryBanner::show_notice(const QString& text, bool apply, bool beside) {
  label->setText(text);
  applyButton->setVisible(apply);
  besideButton->setVisible(beside);
  show();
}

void RecoveryBanner::show_with(const QString& text, bool offer) { show_notice(text, offer, offer); }

void RecoveryBanner::show_conflict(const QString& name, bool offer_beside) {
  show_notice(tr("%1 changed on disk since the last session. Apply its unsaved changes to the "
                 "new version?")
                  .arg(name),
              true, true);
  // Overrides the value show_notice() has just set: with `offer_beside` false, Apply is left
  // without Open beside.
  besideButton->setVisible(offer_beside);
}

void RecoveryBanner::show_not_applicable(const QString& name, int n, int total) {
  // tr() fills %n from `total` and picks the plural form by it; arg() then fills %1 and %2 in a
  // single pass, so a file name containing "%2" stays as it is. With `n` 2 and `total` 5 the text
  // says "2 of 5 unsaved changes".
  show_notice(tr("%1 changed on disk: %2 of %n unsaved changes from the last session no longer "
                 "fit it.",
                 nullptr, total)
                  .arg(name, QString::number(n)),
              false, false);
}

void RecoveryBanner::show_not_fitting(const QString& name, int n) {
  const QString text =
      n < 1 ? tr("%1 changed on disk: the unsaved changes from the last session no longer fit it.")
                  .arg(name)
            : tr("%1 changed on disk: the unsaved changes from the last session no longer fit it "
                 "(not fitting: %2).")
                  .arg(name, QString::number(n));
  show_notice(text, false, false);
}

void RecoveryBanner::show_base_missing(const QString& name) {
  show_notice(
      tr("%1 was deleted: the unsaved changes from the last session have nothing to apply to.")
          .arg(name),
      false, false);
}

void RecoveryBanner::show_file_missing(const QString& name) {
  show_notice(tr("%1 does not exist. Restore the unsaved text from the last session? Saving it "
                 "creates the file.")
                  .arg(name),
              true, true);
}

void RecoveryBanner::show_failed() {
  show_notice(tr("The unsaved changes from the last session could not be restored."), false, false);
}

void RecoveryBanner::hide_banner() { hide(); }

void RecoveryBanner::apply_theme() {
  setStyleSheet(banner_style_sheet(QLatin1StringView("kiv_app--RecoveryBanner"), kHelpName,
                                   ThemeManager::instance().tokens()));
}

}  // namespace kiv_app
