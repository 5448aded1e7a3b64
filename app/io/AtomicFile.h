// Whole-file writes that replace a file only when every byte reached the
// disk: the core's editor::AtomicFileWriter (a temporary file next to the
// target, synced and renamed over it on success) for a Qt path and bytes.
//
//   if (!write_file_atomically(path, bytes)) report();  // `path` is unchanged
//
// Any thread; no state.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace kiv_app {

// Writes `bytes` as the whole content of `path`. False when the file could
// not be created, written in full or moved into place; the old file (or its
// absence) is then left as it was.
bool write_file_atomically(const QString& path, QByteArrayView bytes);

}  // namespace kiv_app
