// The update service of a test program, in place of the program's
// (UpdateServiceInstance.cpp): the same service, over a local server.
#include "TestUpdateServiceInstance.h"

namespace update_service_fixtures {

ScriptedHttpServer& instance_server() {
  static ScriptedHttpServer server;
  return server;
}

ServiceRecorder& instance_recorder() {
  static ServiceRecorder record;
  return record;
}

void reset_instance() {
  UpdateService& service = UpdateService::instance();
  service.installing_timed_out();
  service.cancel();
  service.discard_cached_downloads();
  instance_recorder() = ServiceRecorder();
  instance_server().serve(kFeedRoute, {404, "none"});
}

}  // namespace update_service_fixtures

namespace kiv_app::updates {

UpdateService& UpdateService::instance() {
  using namespace update_service_fixtures;
  static UpdateService service(service_config(instance_server(), instance_recorder()));
  return service;
}

}  // namespace kiv_app::updates
