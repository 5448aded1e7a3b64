/*
 * Registers the line request and reply types with Qt once, after the matched-file types whose
 * spans a request carries.
 */
#include "app/search/LineRecords.h"

namespace kiv_app {

void register_line_record_types() {
  static const bool registered = [] {
    register_matched_file_types();
    qRegisterMetaType<LineRequest>();
    qRegisterMetaType<QList<LineRequest>>();
    qRegisterMetaType<LoadedLine>();
    qRegisterMetaType<QList<LoadedLine>>();
    return true;
  }();
  (void)registered;
}

}  // namespace kiv_app
