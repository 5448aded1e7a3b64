/*
 * Sorts each navigation request of a view into allow, cancel or open elsewhere. decide picks one
 * of two rule sets by the document mode, and both spend entry_armed_, a one-shot permission that
 * has to be set again before the entry can load again. Links sent outside go through open_outside,
 * which prefers an opener shared by all views over the desktop's handler.
 */
#include "plugins/sheetview/NavigationPolicy.h"

#include <QDesktopServices>

namespace sheetview {
namespace {

// The schemes an HTML view hands to the system when the user activates a
// link; a file: or custom-scheme link could reach any local program.
bool opens_outside_from_html(const QUrl& url) {
  const QString scheme = url.scheme();
  return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

bool is_entry_page(const QUrl& target, const QUrl& entry) {
  // Decoding both paths makes "/%69ndex.html" equal to "/index.html".
  return target.scheme() == entry.scheme() && target.authority() == entry.authority() && !target.hasQuery() &&
         target.path(QUrl::FullyDecoded) == entry.path(QUrl::FullyDecoded);
}

// Clears *armed and says whether it was set.
bool take_armed(bool* armed) {
  if (!armed || !*armed) return false;
  *armed = false;
  return true;
}

UrlOpener& installed_opener() {
  static UrlOpener opener;
  return opener;
}

}  // namespace

int doc_navigation(const QUrl& target, const QUrl& entry, bool link_activated, bool* armed) {
  if (is_entry_page(target, entry)) {
    if (target.hasFragment()) return kNavAllow;
    return take_armed(armed) ? kNavAllow : kNavCancel;
  }
  if (target.scheme() != u"http" && target.scheme() != u"https") return kNavCancel;
  if (!link_activated) return kNavCancel;
  if (!target.isValid() || target.host().isEmpty()) return kNavCancel;
  if (target.host() == entry.host()) return kNavCancel;
  return kNavCancelAndOpen;
}

bool KivNavDelegate::decide(const QUrl& url, bool link_activated, bool main_frame, bool has_target_frame) {
  return doc_mode_ ? decideDocument(url, link_activated, main_frame, has_target_frame)
                   : decideHtml(url, link_activated, main_frame, has_target_frame);
}

bool KivNavDelegate::decideDocument(const QUrl& url, bool link_activated, bool main_frame, bool has_target_frame) {
  // Works on a copy that is false for frames, so a frame loading the entry is refused and leaves
  // the main frame's permission unspent.
  bool armed = main_frame && entry_armed_;
  // Without its fragment even "entry#part" needs the arming here, though doc_navigation alone
  // would allow it.
  const int verdict = doc_navigation(url.adjusted(QUrl::RemoveFragment), entry_, link_activated, &armed);
  if (main_frame) entry_armed_ = armed;
  if (verdict == kNavCancelAndOpen) open_outside(url);
  return verdict == kNavAllow && has_target_frame;
}

bool KivNavDelegate::decideHtml(const QUrl& url, bool link_activated, bool main_frame, bool has_target_frame) {
  if (link_activated) {
    if (opens_outside_from_html(url)) open_outside(url);
    return false;
  }
  if (!has_target_frame) return false;
  if (!main_frame) return true;
  // The entry test comes first, so a refused load of another page does not use up the permission.
  return is_entry_page(url.adjusted(QUrl::RemoveFragment), entry_) && take_armed(&entry_armed_);
}

void open_outside(const QUrl& url) {
  // A copy, so an opener may replace itself while it runs.
  if (const UrlOpener opener = installed_opener()) {
    opener(url);
    return;
  }
  QDesktopServices::openUrl(url);
}

UrlOpener set_url_opener(UrlOpener opener) {
  // A moved-from function has no specified value, so the slot must be assigned right after.
  UrlOpener previous = std::move(installed_opener());
  installed_opener() = std::move(opener);
  return previous;
}

}  // namespace sheetview
