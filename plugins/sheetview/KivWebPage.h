// The page of a sheetview web view: it loads the view's own entry page and
// asks its KivNavDelegate about every other navigation. A link counts as
// activated only when the engine reports a link navigation within
// kUserActivationWindow of a mouse release or key press on the page's view
// (a script's location change comes as a link too). A new window is never
// made: its URL is judged as a link of the page. In document mode the
// document's scripts flag is applied before the entry loads and at every
// navigation, and downloads are cancelled.
//
//   ViewProfile engine;
//   auto* page = new KivWebPage(engine.profile(), view);
//   view->setPage(page);
//   page->navDelegate().setDocMode(true);
//   page->loadEntry(sheetview::doc_entry_url(sheetview::kDocBase, document.entry));
//
// GUI thread only. The page must go before its profile.
#pragma once

#include "plugins/sheetview/NavigationPolicy.h"

#include <QElapsedTimer>
#include <QWebEnginePage>

#include <chrono>

class QWebEngineDownloadRequest;
class QWebEngineNewWindowRequest;

namespace sheetview {

class KivWebPage : public QWebEnginePage {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kUserActivationWindow{1000};

  explicit KivWebPage(QWebEngineProfile* profile, QObject* parent = nullptr);

  KivNavDelegate& navDelegate() { return nav_delegate_; }

  // Makes entry the page's entry, arms its next main-frame load and loads it.
  void loadEntry(const QUrl& entry);

  bool eventFilter(QObject* watched, QEvent* event) override;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;

 private:
  bool userActivated() const;
  void applyScriptPolicy();
  void judgeNewWindow(QWebEngineNewWindowRequest& request);
  void judgeDownload(QWebEngineDownloadRequest* download);

  KivNavDelegate nav_delegate_;
  // Runs from the last mouse release or key press on the view; invalid before.
  QElapsedTimer since_user_input_;
};

}  // namespace sheetview
