// Table files. Tables are not read from or written to disk yet: each
// handler returns at once, and the Reconcile queued behind every Load builds
// the table by scanning the folder.
#include "app/services/FileTableService.h"

namespace kiv_app {

void FileTableService::load(const Job&) {}

void FileTableService::save(const Job&) {}

void FileTableService::save_released(const Job& job) { save_owed(*job.released); }

void FileTableService::remove_forgotten(const QString&) {}

bool FileTableService::save_owed(const Released&) { return false; }

}  // namespace kiv_app
