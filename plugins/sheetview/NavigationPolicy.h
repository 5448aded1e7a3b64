// What a web view lets its pages navigate to. A view that shows HTML from its
// caller keeps every link out of the view: a link the user activates is
// handed to the system (web and mail addresses only) and the page never
// leaves its entry. A view that serves a document is pinned to its entry
// page: the entry loads once per arming, links to web sites on other hosts
// go to the system, everything else is cancelled.
//
//   KivNavDelegate& policy = page.navDelegate();
//   policy.setDocMode(true);
//   policy.setDocScripts(document.allow_scripts);
//   bool allowed = policy.decide(url, link_activated, main_frame, true);
//
// GUI thread only.
#pragma once

#include <QUrl>

#include <functional>

namespace sheetview {

// Verdicts of doc_navigation.
inline constexpr int kNavAllow = 0;
inline constexpr int kNavCancel = 1;
inline constexpr int kNavCancelAndOpen = 2;  // cancel, and open the URL outside

// The verdict on navigating a document view to `target`. The entry page
// (same scheme and authority, no query, equal decoded path) is allowed with
// a fragment, or once when *armed is set (which clears it; null counts as
// unset), else cancelled. Any other target is cancelled unless it is an
// http or https URL of a host other than the entry's and link_activated,
// which gives kNavCancelAndOpen.
int doc_navigation(const QUrl& target, const QUrl& entry, bool link_activated, bool* armed);

// The navigation policy of one view. docMode is set once, when the view
// first serves a document, and then holds for the view's life.
class KivNavDelegate {
 public:
  bool docMode() const { return doc_mode_; }
  void setDocMode(bool on) { doc_mode_ = on; }
  // The document's scripts may run (document mode only).
  bool docScripts() const { return doc_scripts_; }
  void setDocScripts(bool allowed) { doc_scripts_ = allowed; }
  // The next main-frame load of the entry is allowed.
  bool entryArmed() const { return entry_armed_; }
  void setEntryArmed(bool armed) { entry_armed_ = armed; }
  // The page the view loads itself: the document's entry URL
  // (doc_entry_url), or the HTML page's "kiv-asset://assets/".
  const QUrl& entry() const { return entry_; }
  void setEntry(const QUrl& entry) { entry_ = entry; }

  // Decides one navigation of the view to `url` and hands what the policy
  // sends outside to open_outside; true to let it happen. link_activated:
  // the user activated a link; main_frame: the page itself, not a frame in
  // it; has_target_frame: false for a request of a new window, which is
  // never allowed. The fragment never decides (the engine asks only about
  // loads of a new document).
  bool decide(const QUrl& url, bool link_activated, bool main_frame, bool has_target_frame);

 private:
  bool decideDocument(const QUrl& url, bool link_activated, bool main_frame, bool has_target_frame);
  bool decideHtml(const QUrl& url, bool link_activated, bool main_frame, bool has_target_frame);

  bool doc_mode_ = false;
  bool doc_scripts_ = false;
  bool entry_armed_ = false;
  QUrl entry_;
};

// Hands url to the system's default handler (QDesktopServices::openUrl), or
// to the opener installed in its place.
void open_outside(const QUrl& url);

using UrlOpener = std::function<void(const QUrl& url)>;

// Installs the opener that replaces the system's handler (tests); an empty
// one restores it. Returns the previous opener.
UrlOpener set_url_opener(UrlOpener opener);

}  // namespace sheetview
