// The progressive line index done at once on the calling thread, as the
// large-file benchmarks prepare their input or measure it as a yardstick.
#pragma once

#include <cstdint>

#include "editor/document/Document.h"
#include "editor/text/BufferLineIndex.h"
#include "editor/text/PieceTable.h"

namespace kiv_bench {

// Scans every block of `table`'s original in order and hands each to
// `ingest(block, newlines, version)` (the table's ingest_block_from_worker,
// or its document's ingest_index_block) until the table is complete.
template <class Ingest>
void ingest_every_block(const editor::PieceTable& table, Ingest&& ingest) {
  const std::uint64_t version = table.version();
  for (std::uint64_t block = 0; table.progressive() && block < table.index_block_count(); ++block) {
    ingest(block, editor::scan_block(table.original_block_bytes(block)), version);
  }
}

// The document's progressive index completed through its own ingestion.
inline void index_completely(editor::Document& document) {
  ingest_every_block(document.table(), [&document](std::uint64_t block, const editor::BlockNewlines& newlines,
                                                   std::uint64_t version) {
    document.ingest_index_block(block, newlines, version);
  });
}

}  // namespace kiv_bench
