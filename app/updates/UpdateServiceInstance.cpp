// Holds nothing but the program's service, so that a test program's own
// definition (built over its local server) takes its place whole.
#include "app/updates/UpdateService.h"

namespace kiv_app::updates {

UpdateService& UpdateService::instance() {
  static UpdateService service;
  return service;
}

}  // namespace kiv_app::updates
