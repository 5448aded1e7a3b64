/*
 * Makes a label whose whole look sits in one style sheet string.
 */
#include "app/settingspage/GroupHead.h"

#include <QLabel>

#include "app/theme/ThemeManager.h"

namespace kiv_app {

QLabel* make_group_head(const QString& text) {
  auto* head = new QLabel(text.toUpper());
  // The colour goes in as a fixed hex name, so a finished label keeps it.
  head->setStyleSheet(
      QStringLiteral("color:%1; font-size:11px; font-weight:600; letter-spacing:1px; padding-top:18px; "
                     "padding-bottom:6px;")
          .arg(ThemeManager::instance().tokens().textDim.name()));
  return head;
}

}  // namespace kiv_app
