/*
 * Registers the match records once per process; concurrent first calls wait on the function-local
 * static's initialisation.
 */
#include "app/search/MatchedFile.h"

namespace kiv_app {

void register_matched_file_types() {
  static const bool registered = [] {
    qRegisterMetaType<MatchSpan>();
    qRegisterMetaType<MatchedFile>();
    qRegisterMetaType<QList<MatchedFile>>();
    return true;
  }();
  (void)registered;
}

}  // namespace kiv_app
