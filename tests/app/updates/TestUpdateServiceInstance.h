// A test program linking TestUpdateServiceInstance.cpp gets an
// UpdateService::instance() over the scripted local server and the recorder
// below, so the dialog and the window can be driven through every state.
//
//   serve_update(instance_server(), asset_bytes());
//   QVERIFY(reach(UpdateService::instance(), State::Ready));
//   ...
//   reset_instance();  // Idle, nothing cached, the recorder as new
#pragma once

#include "ScriptedHttpServer.h"
#include "UpdateServiceFixtures.h"

namespace update_service_fixtures {

ScriptedHttpServer& instance_server();
ServiceRecorder& instance_recorder();

// Back to Idle with nothing cached, a fresh recorder and a server that
// serves nothing.
void reset_instance();

}  // namespace update_service_fixtures
