// The receiver of one web view's page messages: the object page scripts post
// to through the "kiv" bridge (KivWebView). It turns each posted value into
// the JSON text the view's message dispatch gets: a string becomes its JSON
// string literal, an object or array its compact JSON text. Any other value
// (a number, a boolean, null) and any text that UTF-8 cannot carry are
// dropped with a warning; nothing reaches the page.
//
//   KivScriptMessageHandler receiver;
//   receiver.setOnMessage([](const QString& json) { dispatch(json); });
//   channel.registerObject(QString::fromLatin1(page_messages::kChannelName), &receiver);
//
// GUI thread only.
#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>

namespace sheetview {

class KivScriptMessageHandler : public QObject {
  Q_OBJECT

 public:
  using MessageCallback = std::function<void(const QString& json)>;

  // Gets the JSON text of every message that passes; empty drops them all.
  void setOnMessage(MessageCallback callback) { on_message_ = std::move(callback); }

 public slots:
  // What a page script posted; the one method the page can reach.
  void post(const QJsonValue& body);

 private:
  MessageCallback on_message_;
};

}  // namespace sheetview
