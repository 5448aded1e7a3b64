/*
 * Turns the text a preview page posts into typed edit events and passes them to a handler. The
 * adapter runs each message through the parser, which accepts the two markers or a fully checked
 * edit object; whatever fails a check yields no event and is logged instead.
 */
#include "plugins/chartnotes/EditMessages.h"

#include "plugins/webapi/PageMessages.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QtGlobal>

namespace chartnotes {
namespace {

// How much of a dropped message its log line shows, in UTF-16 units.
constexpr qsizetype kLoggedMessageLength = 200;

PreviewEditEvent event_of(PreviewEditEvent::Kind kind) {
  PreviewEditEvent event;
  event.kind = kind;
  return event;
}

}  // namespace

std::optional<PreviewEditEvent> parse_edit_message(const QString& message) {
  // The markers are compared first because a JSON string is not an object and would be rejected
  // below.
  if (message == QLatin1String(page_messages::kEditBegin)) return event_of(PreviewEditEvent::Begin);
  if (message == QLatin1String(page_messages::kEditEnd)) return event_of(PreviewEditEvent::End);

  const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8());
  if (!document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  if (object.value(QLatin1String("t")).toString() != QLatin1String("edit")) return std::nullopt;
  const QJsonValue ls = object.value(QLatin1String("ls"));
  const QJsonValue le = object.value(QLatin1String("le"));
  const QJsonValue text = object.value(QLatin1String("text"));
  // The types are checked before conversion: toString would turn a missing text into an empty
  // string, which passes as a valid edit.
  if (!ls.isDouble() || !le.isDouble() || !text.isString()) return std::nullopt;
  // A fraction or a number outside int falls back to -1.
  const int line_start = ls.toInt(-1);
  const int line_end = le.toInt(-1);
  // An le of 2.5 became -1 and is refused here. The order is not checked, so ls 5 with le 2
  // reaches the handler.
  if (line_start < 0 || line_end < 0) return std::nullopt;
  const QString new_text = text.toString();
  if (new_text.contains(QChar(u'\0'))) return std::nullopt;

  PreviewEditEvent event = event_of(PreviewEditEvent::Edit);
  event.line_start = line_start;
  event.line_end = line_end;
  event.text = new_text;
  return event;
}

std::function<void(const QString&)> edit_message_adapter(std::function<void(const PreviewEditEvent&)> handler) {
  return [handler = std::move(handler)](const QString& message) {
    if (!handler) return;
    if (const auto event = parse_edit_message(message)) {
      handler(*event);
      return;
    }
    // The cut comes before the conversion, so 200 units give at most 600 UTF-8 bytes.
    qWarning("ChartnotesPlugin: dropped malformed preview message: %s",
             message.left(kLoggedMessageLength).toUtf8().constData());
  };
}

}  // namespace chartnotes
