// Where the help loaders read their articles: the compiled-in ":/help"
// tree, with a folder per language (":/help/en/README.md",
// ":/help/ru/40-large-files/large-files.md").
//
// Tests only: ScopedHelpResourceRoot points every loader, and the search
// index, at a fixture collection for the life of the object, so tests never
// depend on the shipped articles.
//
//   ScopedHelpResourceRoot root(QStringLiteral(":/help-fixture"));
//   load_toc("en");   // reads ":/help-fixture/en/README.md"
#pragma once

#include <QString>

namespace kiv_app::help {

// The root the loaders read: ":/help" unless a ScopedHelpResourceRoot is
// alive. GUI thread only, like the loaders.
QString resource_root();

class ScopedHelpResourceRoot {
 public:
  explicit ScopedHelpResourceRoot(QString root);
  ~ScopedHelpResourceRoot();
  ScopedHelpResourceRoot(const ScopedHelpResourceRoot&) = delete;
  ScopedHelpResourceRoot& operator=(const ScopedHelpResourceRoot&) = delete;

 private:
  QString previous;
};

}  // namespace kiv_app::help
