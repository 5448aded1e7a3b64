#include "app/io/AtomicFile.h"

#include "app/io/FsPath.h"
#include "editor/io/AtomicFileWriter.h"

#include <cstddef>

namespace kiv_app {

bool write_file_atomically(const QString& path, QByteArrayView bytes) {
  // An uncommitted writer removes its temporary file when it goes.
  editor::AtomicFileWriter writer;
  return writer.open(to_fs_path(path)) && writer.write(bytes.data(), static_cast<std::size_t>(bytes.size())) &&
         writer.commit();
}

}  // namespace kiv_app
