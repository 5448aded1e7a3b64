#include "plugins/sheetview/KivWebView.h"

#include "plugins/webapi/PageMessages.h"

#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <optional>

namespace sheetview {
namespace {

// Defines window.webkit.messageHandlers.kiv in the main frame before any
// page script runs. %1 is Qt's QWebChannel client, kept inside the function
// so the page sees only the bridge; %2 is the bridge's name.
constexpr char kBridgeScript[] = R"((function () {
%1
  var pending = [];
  var receiver = null;
  var webkit = window.webkit = window.webkit || {};
  var handlers = webkit.messageHandlers = webkit.messageHandlers || {};
  handlers['%2'] = {
    postMessage: function (body) {
      if (receiver) receiver.post(body); else pending.push(body);
    }
  };
  new QWebChannel(qt.webChannelTransport, function (channel) {
    receiver = channel.objects['%2'];
    pending.splice(0).forEach(function (body) { receiver.post(body); });
  });
})();
)";

QWebEngineScript bridge_script() {
  QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  client.open(QIODevice::ReadOnly);
  QWebEngineScript script;
  script.setName(QStringLiteral("kiv-bridge"));
  script.setSourceCode(QString::fromLatin1(kBridgeScript)
                           .arg(QString::fromUtf8(client.readAll()), QString::fromLatin1(page_messages::kChannelName)));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

bool is_letter_digit_or_function_key(int key) {
  return (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9) ||
         (key >= Qt::Key_F1 && key <= Qt::Key_F12);
}

// Whether a key pressed in the page stays in the page (true) or may fire a
// shortcut of the window (false); nothing for keys the engine decides.
std::optional<bool> stays_in_page(int key, Qt::KeyboardModifiers modifiers, bool block_editor_open) {
  const Qt::KeyboardModifiers held =
      modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (!(held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return std::nullopt;
  if (held == Qt::ControlModifier) {
    if (key == Qt::Key_A || key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X) return true;
    if (key == Qt::Key_Z || key == Qt::Key_Y) return block_editor_open;
  }
  return !is_letter_digit_or_function_key(key);
}

}  // namespace

KivWebView::KivWebView(QWidget* parent) : QWebEngineView(parent), page_(new KivWebPage(engine_.profile())) {
  setContextMenuPolicy(Qt::NoContextMenu);
  page_->scripts().insert(bridge_script());
  page_->setWebChannel(&channel_, QWebEngineScript::MainWorld);
  setPage(page_);
  watchFocusProxy();
}

KivWebView::~KivWebView() { delete page_; }

void KivWebView::setMessageReceiver(QObject* receiver) {
  channel_.registerObject(QString::fromLatin1(page_messages::kChannelName), receiver);
}

bool KivWebView::event(QEvent* event) {
  if (event->type() == QEvent::ChildPolished) watchFocusProxy();
  return QWebEngineView::event(event);
}

bool KivWebView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == focus_proxy_ && event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (const auto in_page = stays_in_page(key->key(), key->modifiers(), block_editor_open_)) {
      // Decided here, so the engine cannot take a key the window should have.
      key->setAccepted(*in_page);
      return true;
    }
  }
  return QWebEngineView::eventFilter(watched, event);
}

void KivWebView::watchFocusProxy() {
  QWidget* proxy = focusProxy();
  if (proxy == focus_proxy_) return;
  if (focus_proxy_) focus_proxy_->removeEventFilter(this);
  focus_proxy_ = proxy;
  if (proxy) proxy->installEventFilter(this);
}

}  // namespace sheetview
