/*
 * Builds a nameless, memory-only profile and installs a handler for each private scheme.
 */
#include "plugins/sheetview/ViewProfile.h"

#include "plugins/sheetview/DocSchemes.h"

namespace sheetview {

// profile_ must stay declared before the handlers, which take it as their parent during
// initialisation.
ViewProfile::ViewProfile()
    : profile_(std::make_unique<QWebEngineProfile>()),
      asset_handler_(new KivAssetSchemeHandler(profile_.get())),
      doc_handler_(new KivDocSchemeHandler(profile_.get())) {
  profile_->installUrlSchemeHandler(kAssetScheme, asset_handler_);
  profile_->installUrlSchemeHandler(kDocScheme, doc_handler_);
}

}  // namespace sheetview
