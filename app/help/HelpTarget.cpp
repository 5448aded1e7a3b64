#include "app/help/HelpTarget.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

namespace kiv_app::help {

void set_context(QObject* object, const HelpTarget& target) {
  if (target.slug.isEmpty()) {
    object->setProperty(kHelpContextProperty, QVariant());
    return;
  }
  object->setProperty(kHelpContextProperty, QStringList{target.slug, target.anchor});
}

}  // namespace kiv_app::help
