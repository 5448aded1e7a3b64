#include "plugins/sheetview/KivWebPage.h"

#include <QApplication>
#include <QEvent>
#include <QWebEngineDownloadRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace sheetview {

KivWebPage::KivWebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
  // The view's input goes to the engine's child widget, which changes with
  // the page's render process, so input is watched where all of it passes.
  qApp->installEventFilter(this);
  connect(this, &QWebEnginePage::newWindowRequested, this, &KivWebPage::judgeNewWindow);
  connect(profile, &QWebEngineProfile::downloadRequested, this, &KivWebPage::judgeDownload);
}

void KivWebPage::loadEntry(const QUrl& entry) {
  nav_delegate_.setEntry(entry);
  nav_delegate_.setEntryArmed(true);
  applyScriptPolicy();
  load(entry);
}

bool KivWebPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyPress) {
    const auto* widget = qobject_cast<const QWidget*>(watched);
    const QWebEngineView* view = widget ? QWebEngineView::forPage(this) : nullptr;
    if (view && (widget == view || view->isAncestorOf(widget))) since_user_input_.start();
  }
  return QWebEnginePage::eventFilter(watched, event);
}

bool KivWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  applyScriptPolicy();
  const bool link_activated = type == NavigationTypeLinkClicked && userActivated();
  return nav_delegate_.decide(url, link_activated, isMainFrame, true);
}

QWebEnginePage* KivWebPage::createWindow(WebWindowType) { return nullptr; }

bool KivWebPage::userActivated() const {
  return since_user_input_.isValid() &&
         since_user_input_.elapsed() <= kUserActivationWindow.count();
}

void KivWebPage::applyScriptPolicy() {
  if (nav_delegate_.docMode())
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, nav_delegate_.docScripts());
}

void KivWebPage::judgeNewWindow(QWebEngineNewWindowRequest& request) {
  // Never opened in: the engine drops the new window.
  nav_delegate_.decide(request.requestedUrl(), userActivated(), false, false);
}

void KivWebPage::judgeDownload(QWebEngineDownloadRequest* download) {
  // Outside document mode a download is left alone, and the engine drops
  // what nobody accepts.
  if (download->page() == this && nav_delegate_.docMode()) download->cancel();
}

}  // namespace sheetview
