// What the rich-text tab's tests share: the built format plug-ins loaded by
// one real plug-in manager with a codec per format, books written by the
// tests (EPUB with libzip, FB2 and RTF by pandoc) and the editor tests'
// file helpers.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTextDocument>

#include <map>
#include <memory>
#include <string>

#include "BookFixtures.h"
#include "tests/app/editor/EditorTabTestSupport.h"
#include "app/io/FsPath.h"
#include "app/plugins/PluginRichCodec.h"
#include "editor/plugins/PluginManager.h"

namespace rich_tab_test {

// The EPUB, FB2, RTF and PDF plug-ins and the rich test plug-in ("rich",
// "book": HTML as given, with the recovery channel), loaded once.
class Plugins {
 public:
  Plugins() {
    for (const char* name : {"bookzip_codec.so", "xmlbook_codec.so", "richrun_codec.so", "leafscan_codec.so"})
      manager_.load_one(std::filesystem::path(KIV_PLUGIN_DIR) / name);
    manager_.load_one(std::filesystem::path(KIV_TEST_PLUGIN_DIR) / "rich_codec.so");
  }

  editor::PluginManager& manager() { return manager_; }
  const EditorPluginInfo* info(const std::string& extension) const {
    const editor::LoadedPlugin* plugin = manager_.find_rich_reader(extension);
    return plugin ? plugin->info : nullptr;
  }
  // The codec of the reader for `extension`, kept while the plug-ins are.
  kiv_app::PluginRichCodec* codec(const std::string& extension) {
    std::unique_ptr<kiv_app::PluginRichCodec>& codec = codecs_[extension];
    if (!codec)
      codec = std::make_unique<kiv_app::PluginRichCodec>(manager_.find_rich_reader(extension),
                                                         QString::fromStdString(extension));
    return codec.get();
  }

 private:
  editor::PluginManager manager_;
  std::map<std::string, std::unique_ptr<kiv_app::PluginRichCodec>> codecs_;
};

using editor_tab_test::read_file;
using editor_tab_test::write_file;

// An EPUB of `count` chapters, chapter i (from 1) holding one paragraph
// "<word> i text".
inline QByteArray epub_of_chapters(int count, const QByteArray& word = "Chapter") {
  book_test::Book book;
  for (int i = 1; i <= count; ++i) {
    const QByteArray id = "c" + QByteArray::number(i);
    book.manifest.push_back({id, "Text/" + id + ".xhtml"});
    book.spine.push_back(id);
    book.files.push_back(
        {"OEBPS/Text/" + id + ".xhtml", book_test::chapter_xhtml("<p>" + word + " " + QByteArray::number(i) + " text</p>")});
  }
  return book.bytes();
}

// pandoc's `format` ("fb2", "rtf") of the Markdown `markdown`, standalone;
// empty when pandoc fails.
inline QByteArray pandoc(const QByteArray& markdown, const QString& format) {
  QProcess process;
  process.start(QStringLiteral("pandoc"),
                {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("markdown"), QStringLiteral("-t"), format});
  if (!process.waitForStarted()) return {};
  process.write(markdown);
  process.closeWriteChannel();
  if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
  return process.readAllStandardOutput();
}

// A short book with a title, an author and two paragraphs.
inline const QByteArray kMarkdown =
    "% The Title\n% An Author\n\nHello *world* paragraph.\n\nSecond paragraph here.\n";

}  // namespace rich_tab_test
