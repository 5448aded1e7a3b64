// Verdicts that searches and index builds learn, and when they are saved.
#include "app/services/FileTableService.h"

namespace kiv_app {

bool FileTableService::save_due(const State& state) {
  if (!state.table)
    return false;
  return state.dirty || state.table->verdicts_learned() > state.saved_learned ||
         (state.overlay && state.overlay->verdicts_learned() != 0);
}

}  // namespace kiv_app
