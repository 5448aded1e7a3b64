// The engine profile of one web view: off the record (nothing reaches the
// disk, nothing is shared with another view) with its own handlers of the
// two private schemes. Destroy the view's page first.
//
//   sheetview::ViewProfile engine;
//   engine.assetHandler().setFolder(folder);
//   auto* page = new sheetview::KivWebPage(engine.profile(), view);
//
// GUI thread only; register_schemes must have run.
#pragma once

#include "plugins/sheetview/SchemeHandlers.h"

#include <QWebEngineProfile>

#include <memory>

namespace sheetview {

class ViewProfile {
 public:
  ViewProfile();

  QWebEngineProfile* profile() const { return profile_.get(); }
  KivAssetSchemeHandler& assetHandler() const { return *asset_handler_; }
  KivDocSchemeHandler& docHandler() const { return *doc_handler_; }

 private:
  std::unique_ptr<QWebEngineProfile> profile_;
  // Children of the profile.
  KivAssetSchemeHandler* asset_handler_;
  KivDocSchemeHandler* doc_handler_;
};

}  // namespace sheetview
