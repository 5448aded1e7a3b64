#include "app/help/HelpTarget.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace kiv_app::help {

void set_context(QObject* object, const HelpTarget& target) {
  if (target.slug.isEmpty()) {
    object->setProperty(kHelpContextProperty, QVariant());
    return;
  }
  object->setProperty(kHelpContextProperty, QStringList{target.slug, target.anchor});
}

namespace {

// The property's two strings, or nothing when it holds anything else: a
// list of strings (or of variants that are all strings) of another length,
// a single string, a number.
std::optional<HelpTarget> two_strings(const QVariant& context) {
  QStringList parts;
  if (context.metaType() == QMetaType::fromType<QStringList>()) {
    parts = context.toStringList();
  } else if (context.metaType() == QMetaType::fromType<QVariantList>()) {
    for (const QVariant& part : context.toList()) {
      if (part.metaType() != QMetaType::fromType<QString>()) return std::nullopt;
      parts << part.toString();
    }
  }
  if (parts.size() != 2) return std::nullopt;
  return HelpTarget{parts[0], parts[1]};
}

}  // namespace

HelpTarget context_of(const QObject* object) {
  for (; object != nullptr; object = object->parent()) {
    if (std::optional<HelpTarget> target = two_strings(object->property(kHelpContextProperty))) return *target;
  }
  return {};
}

}  // namespace kiv_app::help
