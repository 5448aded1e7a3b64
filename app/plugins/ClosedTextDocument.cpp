#include "app/plugins/ClosedTextDocument.h"

#include <QByteArray>

namespace kiv_app {

bool loads_outside_resource(const QUrl& name) {
  return name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0;
}

ClosedTextDocument::ClosedTextDocument(QObject* parent) : QTextDocument(parent) {}

QVariant ClosedTextDocument::loadResource(int type, const QUrl& name) {
  // Empty bytes, not an empty variant: an empty variant lets the base class
  // read the file the URL names.
  if (loads_outside_resource(name)) return QVariant(QByteArray());
  return QTextDocument::loadResource(type, name);
}

}  // namespace kiv_app
