// How many threads walk a folder tree on this machine: the scan's walk and
// find in files' walk from a root both size themselves with it.
#pragma once

namespace editor {

// Walker threads for this machine: worker_threads_for(hardware concurrency).
unsigned default_worker_threads();
// 1 below 2 processors, floor(4n/5) up to 14, 12 from 15.
unsigned worker_threads_for(unsigned processors);

}  // namespace editor
