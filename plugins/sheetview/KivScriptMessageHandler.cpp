#include "plugins/sheetview/KivScriptMessageHandler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringView>

namespace sheetview {
namespace {

// UTF-8 has no form for half of a surrogate pair; the JSON writer would put
// a replacement character in its place and change what the page sent.
bool holds_unpaired_surrogate(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::String:
      return !QStringView(value.toString()).isValidUtf16();
    case QJsonValue::Array:
      for (const QJsonValue& item : value.toArray()) {
        if (holds_unpaired_surrogate(item)) return true;
      }
      return false;
    case QJsonValue::Object: {
      const QJsonObject object = value.toObject();
      for (auto it = object.begin(); it != object.end(); ++it) {
        if (!QStringView(it.key()).isValidUtf16() || holds_unpaired_surrogate(it.value())) return true;
      }
      return false;
    }
    default:
      return false;
  }
}

// The compact JSON text of a string, object or array.
QString json_text(const QJsonValue& body) {
  if (body.isObject()) return QString::fromUtf8(QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact));
  if (body.isArray()) return QString::fromUtf8(QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact));
  // The writer takes no bare string: write it as the one item of an array
  // and keep what lies between the brackets.
  const QByteArray wrapped = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

void drop(const QString& why) {
  qWarning("%s", qUtf8Printable(QStringLiteral("[sheetview] dropped page message: %1").arg(why)));
}

}  // namespace

void KivScriptMessageHandler::post(const QJsonValue& body) {
  if (!on_message_) return;
  if (!body.isString() && !body.isObject() && !body.isArray()) {
    drop(QStringLiteral("unserializable body"));
    return;
  }
  if (holds_unpaired_surrogate(body)) {
    drop(QStringLiteral("a text holds an unpaired surrogate"));
    return;
  }
  // A copy: the callback may delete this receiver with its view.
  const MessageCallback callback = on_message_;
  callback(json_text(body));
}

}  // namespace sheetview
