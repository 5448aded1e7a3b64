// The web view inside a sheetview widget: a QWebEngineView on its own
// ViewProfile and KivWebPage, with the page-message bridge, the routing of
// shortcuts between the page and the application window, and no context
// menu.
//
// Bridge: page scripts of the main frame find
// window.webkit.messageHandlers.kiv.postMessage(value), which hands value to
// the receiver set with setMessageReceiver; posts made before the bridge is
// up are queued in the page and sent in order. Frames get no bridge.
//
// Shortcuts: a key with Control, Alt or Meta pressed while the page has
// focus goes to the window's shortcuts when it is a letter, a digit or F1 to
// F12, except the page's own editing keys (Control alone with A, C, V or X,
// and with Z or Y while blockEditorOpen); any other such key stays in the
// page. Keys without those modifiers keep the engine's handling.
//
//   auto* web = new KivWebView(host_widget);
//   web->setMessageReceiver(&receiver);
//   web->kivPage().loadEntry(QUrl(QString::fromLatin1(kAssetBase)));
//
// GUI thread only; register_schemes must have run.
#pragma once

#include "plugins/sheetview/KivWebPage.h"
#include "plugins/sheetview/ViewProfile.h"

#include <QPointer>
#include <QWebChannel>
#include <QWebEngineView>

namespace sheetview {

class KivWebView : public QWebEngineView {
  Q_OBJECT

 public:
  explicit KivWebView(QWidget* parent);
  ~KivWebView() override;

  ViewProfile& engine() { return engine_; }
  KivWebPage& kivPage() const { return *page_; }
  // The page's in-place block editor is open: undo and redo stay in the page.
  bool blockEditorOpen() const { return block_editor_open_; }
  void setBlockEditorOpen(bool open) { block_editor_open_ = open; }

  // receiver's public slots become page_messages::kChannelName of the bridge.
  void setMessageReceiver(QObject* receiver);

  bool eventFilter(QObject* watched, QEvent* event) override;

 protected:
  bool event(QEvent* event) override;

 private:
  void watchFocusProxy();

  // Destroyed in reverse: the page before the channel before the profile.
  ViewProfile engine_;
  QWebChannel channel_;
  KivWebPage* page_;
  bool block_editor_open_ = false;
  // The engine's input widget, which takes the view's keys; it is replaced
  // when the page's render process changes.
  QPointer<QWidget> focus_proxy_;
};

}  // namespace sheetview
