// Reading an EPUB book through the bookzip_codec plug-in (epub_rich_read,
// then its free), beside libzip alone inflating the same entries from the
// same bytes in the same run. Goal: within 2x of libzip; the counter
// peak_rise_x (the first read's rise of the peak resident memory over the
// inflated size) under 4.
//
// Saving the same book unchanged (epub_rich_write on the record the host's
// serializer made of the document the host built from the read), beside
// the bare work of it in the same run: the archive taken apart and written
// back (zip_read_all, zip_write) plus one setHtml and toHtml of the
// record's HTML. Goal: within 1.5x of that; peak_rise_x of the first save
// under 4.
//
// The book has 200 chapters of 100 KiB of XHTML (about 20 MB) of prose that
// deflates about 3:1, a picture every eighth paragraph, and 50 pictures of
// 24 KiB that do not compress; KIV_BENCH_SMOKE=1 uses 8 chapters
// of 4 KiB and 2 pictures. The plug-in is loaded from the program's plug-in
// folder through a real host.
#include <benchmark/benchmark.h>

#include <zip.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTextDocument>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AppBenchMain.h"
#include "BenchProse.h"
#include "BenchSupport.h"
#include "app/plugins/RichDocumentBuilder.h"
#include "app/plugins/RichDocumentSerializer.h"
#include "editor/PluginAPI.h"
#include "editor/plugins/PluginManager.h"
#include "editor/plugins/PluginPaths.h"
#include "plugins/bookzip_codec/Zip.h"

namespace {

using kiv_bench::prose_words;

// Fixed once during static initialization, so the archive, the chapter and picture counts the read
// is checked against, and the picture names in the text agree in every benchmark of a run.
const int kChapters = int(kiv_bench::input_size(200, 8));
const int kChapterBytes = int(kiv_bench::input_size(100 * 1024, 4 * 1024));
const int kPictures = int(kiv_bench::input_size(50, 2));
// Keep this a multiple of 4: the pictures are filled as 32-bit words, here 24576 / 4 = 6144 of
// them, and a remainder would stay uninitialized.
constexpr int kPictureBytes = 24 * 1024;

// The mimetype entry is in bytes but neither in entries nor in inflated. inflated is the sum of
// the entries' sizes before compression, and every throughput and peak_rise_x here is computed
// over it.
struct Book {
  QByteArray bytes;
  std::vector<std::string> entries;  // what a reader inflates: container, package, chapters, pictures
  std::uint64_t inflated = 0;
};

// Draws from the caller's generator, so a chapter's text depends on all that was drawn before it.
// Building the chapters in the same order from the same seed is what makes them repeatable.
QByteArray chapter(QRandomGenerator& random, int number) {
  QByteArray html =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
      "<head><title>c</title></head><body><h1>Chapter " +
      QByteArray::number(number) + "</h1>\n";
  // Whole paragraphs are added until the size is reached, so kChapterBytes is a lower bound: a
  // chapter runs over by up to one paragraph and the closing tags.
  for (int paragraph = 0; html.size() < kChapterBytes; ++paragraph) {
    html += "<p class=\"text\">" + prose_words(random, 60) + " <i>" + prose_words(random, 4) + "</i> " +
            prose_words(random, 40);
    // The remainder keeps the name among the pictures that exist. With 50 pictures paragraph 48
    // shows p48 and paragraph 56 shows p6; with 2 pictures each of these even paragraphs shows p0.
    // Paragraph 0 gives every chapter at least one picture.
    if (paragraph % 8 == 0)
      html += " <img alt=\"figure\" src=\"../Images/p" + QByteArray::number(paragraph % kPictures) + ".png\"/>";
    html += "</p>\n";
  }
  return html + "</body></html>\n";
}

// Built at the first call and shared by all the benchmarks until exit. They call it before their
// timing loops, so making the book is never part of a measured time.
const Book& book() {
  static const Book made = [] {
    Book book;
    // Owns the data of the entries until the archive is closed. libzip is handed pointers into
    // these arrays, so nothing may be added to or removed from the vector once the sources are
    // made.
    std::vector<std::pair<std::string, QByteArray>> files;
    files.push_back({"META-INF/container.xml",
                     "<?xml version=\"1.0\"?><container version=\"1.0\" "
                     "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                     "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
                     "</rootfiles></container>"});
    QByteArray manifest;
    QByteArray spine;
    for (int i = 0; i < kChapters; ++i) {
      // An href is relative to the folder of the package file: Text/c3.xhtml in OEBPS/content.opf
      // means the entry OEBPS/Text/c3.xhtml, the name given to the chapter further down. The two
      // must change together.
      manifest += "<item id=\"c" + QByteArray::number(i) + "\" href=\"Text/c" + QByteArray::number(i) +
                  ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
      spine += "<itemref idref=\"c" + QByteArray::number(i) + "\"/>\n";
    }
    for (int i = 0; i < kPictures; ++i)
      manifest += "<item id=\"p" + QByteArray::number(i) + "\" href=\"Images/p" + QByteArray::number(i) +
                  ".png\" media-type=\"image/png\"/>\n";
    files.push_back({"OEBPS/content.opf",
                     "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">"
                     "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Bench</dc:title></metadata>"
                     "<manifest>\n" +
                         manifest + "</manifest><spine>\n" + spine + "</spine></package>"});
    // The fixed seed gives the same book in every run, so times of different runs can be compared.
    QRandomGenerator random(7);
    for (int i = 0; i < kChapters; ++i)
      files.push_back({"OEBPS/Text/c" + std::to_string(i) + ".xhtml", chapter(random, i)});
    for (int i = 0; i < kPictures; ++i) {
      QByteArray noise(kPictureBytes, Qt::Uninitialized);
      random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
      files.push_back({"OEBPS/Images/p" + std::to_string(i) + ".png", noise});
    }

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* sink = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The archive takes over one reference to the sink and drops it when closed. This second
    // reference keeps the buffer alive so that the finished bytes can be read from it;
    // zip_source_free below releases it.
    zip_source_keep(sink);
    zip_t* archive = zip_open_from_source(sink, ZIP_TRUNCATE, &error);
    // An EPUB needs this entry first and stored without compression, so it is added before the
    // others and is index 0 in the next call. 20 is the length of the text, without its
    // terminating zero.
    zip_file_add(archive, "mimetype", zip_source_buffer(archive, "application/epub+zip", 20, 0), 0);
    zip_set_file_compression(archive, 0, ZIP_CM_STORE, 0);
    for (const auto& [name, data] : files) {
      // The last argument of zip_source_buffer is 0, so libzip neither copies nor frees the data.
      // It is read only when the archive is closed.
      zip_file_add(archive, name.c_str(), zip_source_buffer(archive, data.constData(), data.size(), 0), 0);
      book.entries.push_back(name);
      book.inflated += std::uint64_t(data.size());
    }
    // Compression and writing happen here; until this returns, the sink does not hold the archive.
    zip_close(archive);
    zip_source_open(sink);
    // The position at the end is the archive's size. The sink is then rewound, as the read starts
    // from the current position.
    zip_source_seek(sink, 0, SEEK_END);
    book.bytes.resize(zip_source_tell(sink));
    zip_source_seek(sink, 0, SEEK_SET);
    zip_source_read(sink, book.bytes.data(), book.bytes.size());
    zip_source_close(sink);
    zip_source_free(sink);
    zip_error_fini(&error);
    return book;
  }();
  return made;
}

void BM_EpubRichRead(benchmark::State& state) {
  const Book& input = book();
  editor::PluginManager manager;
  const editor::LoadedPlugin* plugin = manager.load_one(editor::plugin_directory() / "bookzip_codec.so");
  if (!plugin || !plugin->info || !plugin->info->rich_read) {
    state.SkipWithError("bin/plugins/bookzip_codec.so did not load");
    return;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.bytes.constData());
  const auto length = std::size_t(input.bytes.size());
  // A negative value means that no peak has been measured yet. It is replaced in the first round
  // that gets a positive resident size, and later rounds then skip both the reset and the sample.
  double peak_rise = -1;
  for (auto _ : state) {
    const double resident_mib = peak_rise < 0 ? kiv_bench::reset_peak_rss() : -1;
    EditorRichResult result;
    std::memset(&result, 0, sizeof result);
    // The counts are compared as well as the status, so a read that drops chapters or pictures
    // ends the benchmark instead of passing for a fast one.
    if (plugin->info->rich_read(bytes, length, &result) != EDITOR_OK ||
        result.chapter_count != std::size_t(kChapters) || result.image_count != std::size_t(kPictures)) {
      state.SkipWithError("the book did not read whole");
      break;
    }
    // The difference is in MiB and inflated in bytes, hence the factor. A rise of 50 MiB for 20
    // MiB of content gives a peak_rise_x of 2.5.
    if (resident_mib > 0) peak_rise = (kiv_bench::peak_rss_since_reset_mib() - resident_mib) * (1 << 20);
    // Releasing the result is inside the timed loop, so the measured time covers the whole life of
    // a read.
    result.free(&result);
  }
  state.counters["archive_mib"] = double(input.bytes.size()) / (1 << 20);
  state.counters["inflated_mib"] = double(input.inflated) / (1 << 20);
  state.counters["peak_rise_x"] = peak_rise / double(input.inflated);
  state.SetBytesProcessed(std::int64_t(state.iterations() * input.inflated));
}

// Opens the archive anew in every round, so parsing its directory is timed along with the
// inflating, and gives each entry a fresh buffer of its exact size.
void BM_LibzipExtract(benchmark::State& state) {
  const Book& input = book();
  for (auto _ : state) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(input.bytes.constData(), input.bytes.size(), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    for (const std::string& name : input.entries) {
      zip_stat_t stat;
      zip_stat(archive, name.c_str(), 0, &stat);
      QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
      zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
      zip_fread(file, data.data(), stat.size);
      zip_fclose(file);
      benchmark::DoNotOptimize(data.data());
    }
    // Closes the archive without writing anything and releases the source with it. The bytes stay
    // with the book, since the source was made not to free them.
    zip_discard(archive);
    zip_error_fini(&error);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * input.inflated));
}

// The document the rich-text tab would hold after reading the book, and
// the record the host's serializer makes of it for a save.
struct ReadBook {
  // Declared before the record made from it, so it is destroyed after the record.
  QTextDocument document;
  std::unique_ptr<kiv_app::RichDocumentSerializer> record;
};

// Only the first call reads the book, through the plug-in given then; later calls ignore their
// argument. A failed read is remembered too: nullptr comes back each time without another attempt.
// The object is never deleted and lasts until the process ends.
const ReadBook* read_book(const editor::LoadedPlugin& plugin) {
  static ReadBook* made = [&plugin]() -> ReadBook* {
    const Book& input = book();
    EditorRichResult result;
    std::memset(&result, 0, sizeof result);
    if (plugin.info->rich_read(reinterpret_cast<const std::uint8_t*>(input.bytes.constData()),
                               std::size_t(input.bytes.size()), &result) != EDITOR_OK)
      return nullptr;
    auto* read = new ReadBook;
    kiv_app::assemble_rich_document(result, read->document);
    // Freed before the serializer is made, which therefore works from the assembled document
    // alone.
    result.free(&result);
    read->record = std::make_unique<kiv_app::RichDocumentSerializer>(read->document, "epub");
    return read;
  }();
  return made;
}

void BM_EpubUpdateSave(benchmark::State& state) {
  editor::PluginManager manager;
  const editor::LoadedPlugin* plugin = manager.load_one(editor::plugin_directory() / "bookzip_codec.so");
  if (!plugin || !plugin->info || !plugin->info->rich_write) {
    state.SkipWithError("bin/plugins/bookzip_codec.so did not load");
    return;
  }
  // Done before the loop, so reading the book and building its document count neither in the time
  // nor in the peak of the first save.
  const ReadBook* read = read_book(*plugin);
  if (!read) {
    state.SkipWithError("the book did not read");
    return;
  }
  const Book& input = book();
  double peak_rise = -1;
  std::size_t saved_bytes = 0;
  for (auto _ : state) {
    const double resident_mib = peak_rise < 0 ? kiv_bench::reset_peak_rss() : -1;
    EditorBuffer buffer{};
    const int status = plugin->info->rich_write(&read->record->document, &buffer);
    if (status != EDITOR_OK || !buffer.data) {
      state.SkipWithError("the book did not save");
      break;
    }
    if (resident_mib > 0) peak_rise = (kiv_bench::peak_rss_since_reset_mib() - resident_mib) * (1 << 20);
    saved_bytes = buffer.size;
    buffer.free(&buffer);
  }
  state.counters["html_mib"] = double(read->record->document.html_len) / (1 << 20);
  state.counters["saved_mib"] = double(saved_bytes) / (1 << 20);
  state.counters["peak_rise_x"] = peak_rise / double(input.inflated);
  state.SetBytesProcessed(std::int64_t(state.iterations() * input.inflated));
}

// The plug-in does none of the timed work here. It is loaded because read_book needs it when no
// earlier benchmark has made the record, as when this one is run alone.
void BM_ZipPassAndHtml(benchmark::State& state) {
  editor::PluginManager manager;
  const editor::LoadedPlugin* plugin = manager.load_one(editor::plugin_directory() / "bookzip_codec.so");
  const ReadBook* read = plugin && plugin->info && plugin->info->rich_read ? read_book(*plugin) : nullptr;
  if (!read) {
    state.SkipWithError("the book did not read");
    return;
  }
  const Book& input = book();
  double peak_rise = -1;
  for (auto _ : state) {
    const double resident_mib = peak_rise < 0 ? kiv_bench::reset_peak_rss() : -1;
    // As the plug-in gets it: UTF-8 bytes of the record.
    const QString html = QString::fromUtf8(read->record->document.html, qsizetype(read->record->document.html_len));
    // Both steps work on whole data in memory: all entries are unpacked before any is packed
    // again, and they pass between the two calls unchanged.
    const std::vector<richtext::ZipEntry> entries = richtext::zip_read_all(input.bytes);
    const QByteArray written = richtext::zip_write(entries);
    QTextDocument document;
    document.setHtml(html);
    const QString again = document.toHtml();
    if (written.isEmpty() || again.isEmpty()) {
      state.SkipWithError("the bare pass failed");
      break;
    }
    // Sampled while the entries, the new archive, the document and both HTML strings are still
    // alive, so the peak covers them held together.
    if (resident_mib > 0) peak_rise = (kiv_bench::peak_rss_since_reset_mib() - resident_mib) * (1 << 20);
  }
  state.counters["peak_rise_x"] = peak_rise / double(input.inflated);
  state.SetBytesProcessed(std::int64_t(state.iterations() * input.inflated));
}

}  // namespace

// With UseRealTime the rates come from wall-clock time rather than the main thread's CPU time, so
// work done on other threads counts too. All four are registered alike to stay comparable.
BENCHMARK(BM_EpubRichRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibzipExtract)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EpubUpdateSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipPassAndHtml)->Unit(benchmark::kMillisecond)->UseRealTime();

// QTextDocument uses fonts, which need a GUI application object; a plain QCoreApplication would
// not do.
KIV_APP_BENCH_MAIN(QGuiApplication)
