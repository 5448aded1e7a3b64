// The file filter of a search, its chips, and the project-rule locks.
#include "app/search/FindInFilesDock.h"

#include <string>
#include <vector>

#include "app/find/FindIcon.h"
#include "app/search/SearchToken.h"
#include "app/theme/ThemeManager.h"

namespace kiv_app {

namespace {

void append_utf8(std::vector<std::string>& out, const QStringList& entries) {
  for (const QString& entry : entries) out.push_back(entry.toStdString());
}

}  // namespace

std::shared_ptr<const editor::QueryFilter> FindInFilesDock::filter_for(const QString& root) const {
  if (filter_.is_empty()) return nullptr;
  const auto sets = [this, &root](const QStringList& ids) {
    return set_resolver_ && !ids.isEmpty() ? set_resolver_(root, ids) : QStringList();
  };
  std::vector<std::string> include;
  std::vector<std::string> exclude;
  append_utf8(include, sets(filter_.include_sets));
  append_utf8(include, filter_.include_patterns);
  append_utf8(exclude, sets(filter_.exclude_sets));
  append_utf8(exclude, filter_.exclude_patterns);
  auto filter = std::make_shared<const editor::QueryFilter>(std::move(include), std::move(exclude), true);
  if (filter->include.empty() && filter->exclude.empty()) return nullptr;
  return filter;
}

bool FindInFilesDock::filter_admits_nothing(const QString& root) const {
  if (!filter_.include_patterns.isEmpty() || filter_.include_sets.isEmpty()) return false;
  return !set_resolver_ || set_resolver_(root, filter_.include_sets).isEmpty();
}

void FindInFilesDock::refresh_tokens() {
  if (!scope_token_) return;
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  scope_token_->setIcon(find_icon(FindGlyph::Folder, tokens.textDim, SearchToken::kIconSize));
  scope_token_->set_chevron_color(tokens.textDim);
}

}  // namespace kiv_app
