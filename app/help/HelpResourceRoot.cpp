/*
 * Keeps one process-wide root string that a scope object swaps out and restores, so nested scopes
 * must end in reverse order of creation.
 */
#include "app/help/HelpResourceRoot.h"

#include <utility>

namespace kiv_app::help {

namespace {

QString& root_in_force() {
  static QString root = QStringLiteral(":/help");
  return root;
}

}  // namespace

QString resource_root() { return root_in_force(); }

ScopedHelpResourceRoot::ScopedHelpResourceRoot(QString root)
    : previous(std::exchange(root_in_force(), std::move(root))) {}

ScopedHelpResourceRoot::~ScopedHelpResourceRoot() { root_in_force() = previous; }

}  // namespace kiv_app::help
