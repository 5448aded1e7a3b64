// Saving through the application's save path (kiv_app::save_document)
// against the core's Document::save of the same document in the same run;
// the core's save is the one held against `cp`. Goal: within 1.1x of it,
// with the peak resident memory rising a few MiB at most (slices, never the
// whole text).
//
// Mapped: a UTF-8 file mapped by the document, after one edit at its start,
// written as held. Windows1251Crlf: a decoded document of LF text, written
// with CRLF expansion and encoding to windows-1251 in 1 MiB slices. Both run
// on wall time and include the writer's flush to disk.
//
// Full sizes are 2 GiB (mapped) and 512 MiB; KIV_BENCH_SMOKE=1 uses 8 MiB
// for both. Files go to $KIV_BENCH_DIR or the system temporary folder and
// are removed at exit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "app/plugins/SaveDocument.h"
#include "editor/document/Document.h"
#include "editor/plugins/PluginManager.h"
#include "editor/text/FrozenText.h"

namespace {

namespace fs = std::filesystem;

const std::uint64_t kMappedSize = kiv_bench::input_size(2ull << 30, 8ull << 20);
const std::uint64_t kDecodedSize = kiv_bench::input_size(512ull << 20, 8ull << 20);

kiv_bench::BenchFolder& workspace() {
  static kiv_bench::BenchFolder instance("save-document");
  return instance;
}

// The mapped document, edited once (which completes its line index); null
// when the file could not be loaded.
editor::Document* mapped_document() {
  static const std::unique_ptr<editor::Document> document = [] {
    const fs::path file = workspace().dir / "mapped-source.txt";
    {
      std::ofstream out(file, std::ios::binary);
      const std::string block = kiv_bench::windows1251_sample_text(64ull << 20);
      for (std::uint64_t written = 0; written < kMappedSize; written += block.size())
        out.write(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), kMappedSize - written)));
    }
    auto loaded = std::make_unique<editor::Document>();
    if (!loaded->load(file)) return std::unique_ptr<editor::Document>();
    loaded->insert(0, "x", 0);
    return loaded;
  }();
  return document.get();
}

editor::Document* windows1251_crlf_document() {
  static const std::unique_ptr<editor::Document> document = [] {
    auto made = std::make_unique<editor::Document>();
    made->replace_all(kiv_bench::windows1251_sample_text(kDecodedSize), editor::encoding::TextEncoding::Windows1251);
    made->set_eol(editor::EolKind::Crlf);
    return made;
  }();
  return document.get();
}

// `text` is the document's text, frozen.
kiv_app::SaveSource source_of(const editor::Document& document, const editor::FrozenText& text) {
  return {kiv_app::SourceKind::Plain, &text, document.eol(), nullptr, document.encoding(), document.raw_bytes()};
}

enum class Saver { SaveDocument, CoreSave };

// Saves `document` once per iteration with `saver`.
void run_saves(benchmark::State& state, editor::Document* document, Saver saver, std::uint64_t size) {
  if (!document) {
    state.SkipWithError("the source could not be loaded");
    return;
  }
  const editor::PluginManager plugins;  // no plug-ins: the plain writer
  const fs::path target = workspace().dir / (saver == Saver::SaveDocument ? "saved.txt" : "core-saved.txt");
  const std::uint64_t rss_before = kiv_bench::peak_rss_bytes();
  const editor::FrozenText text = document->table().freeze();
  for (auto _ : state) {
    const bool saved = saver == Saver::SaveDocument
                           ? kiv_app::save_document(target, source_of(*document, text), plugins)
                           : document->save(target);
    if (!saved) {
      state.SkipWithError("save failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["peak_rss_rise_MiB"] =
      static_cast<double>(kiv_bench::peak_rss_bytes() - rss_before) / (1024.0 * 1024.0);
  fs::remove(target);
}

void BM_Mapped_SaveDocument(benchmark::State& state) {
  run_saves(state, mapped_document(), Saver::SaveDocument, kMappedSize);
}
void BM_Mapped_DocumentSave(benchmark::State& state) {
  run_saves(state, mapped_document(), Saver::CoreSave, kMappedSize);
}
void BM_Windows1251Crlf_SaveDocument(benchmark::State& state) {
  run_saves(state, windows1251_crlf_document(), Saver::SaveDocument, kDecodedSize);
}
void BM_Windows1251Crlf_DocumentSave(benchmark::State& state) {
  run_saves(state, windows1251_crlf_document(), Saver::CoreSave, kDecodedSize);
}

BENCHMARK(BM_Mapped_DocumentSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mapped_SaveDocument)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Windows1251Crlf_DocumentSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Windows1251Crlf_SaveDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
