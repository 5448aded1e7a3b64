// A rich-format plug-in as the host drives it, for the plug-ins' own tests:
// the built library loaded by a real editor::PluginManager, one rich_read
// whose result releases itself, the document the host builds from it, and
// one rich_write of a QTextDocument serialised as the host does.
//
//   rich_test::LoadedPlugin plugin(KIV_PLUGIN_DIR "/xmlbook_codec.so");
//   const rich_test::RichRead read(plugin.info(), bytes);
//   QTextDocument document;
//   kiv_app::assemble_rich_document(read.result, document);
//   const rich_test::RichWrite written(plugin.info(), document, "fb2");
//
// RichWrite needs kiv_app (the serializer); the rest only the plug-in host.
#pragma once

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/plugins/RichDocumentSerializer.h"
#include "editor/PluginAPI.h"
#include "editor/plugins/PluginManager.h"

namespace rich_test {

class LoadedPlugin {
 public:
  explicit LoadedPlugin(const std::filesystem::path& library) { plugin_ = manager_.load_one(library); }
  const EditorPluginInfo* info() const { return plugin_ ? plugin_->info : nullptr; }
  editor::PluginManager& manager() { return manager_; }

 private:
  editor::PluginManager manager_;
  const editor::LoadedPlugin* plugin_ = nullptr;
};

// One rich_read of `bytes`, released through the result's free when it goes.
class RichRead {
 public:
  RichRead(const EditorPluginInfo* info, const QByteArray& bytes) {
    std::memset(&result, 0, sizeof result);
    status = info->rich_read(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size()), &result);
  }
  ~RichRead() {
    if (result.free) result.free(&result);
  }
  RichRead(const RichRead&) = delete;
  RichRead& operator=(const RichRead&) = delete;

  QByteArray text() const { return QByteArray(result.text, static_cast<qsizetype>(result.text_len)); }
  // The HTML between "<html><body>" and "</body></html>"; the whole text when
  // it is not so framed.
  QByteArray body() const {
    static constexpr char kOpen[] = "<html><body>";
    static constexpr char kClose[] = "</body></html>";
    const QByteArray html = text();
    if (!html.startsWith(kOpen) || !html.endsWith(kClose)) return html;
    const qsizetype open = qsizetype(sizeof kOpen) - 1;
    return html.mid(open, html.size() - open - (qsizetype(sizeof kClose) - 1));
  }
  QByteArray metadata() const { return QByteArray(result.metadata, static_cast<qsizetype>(result.metadata_len)); }
  QStringList chapter_ids() const {
    QStringList ids;
    for (std::size_t i = 0; i < result.chapter_count; ++i) ids << QString::fromUtf8(result.chapters[i].chapter_id);
    return ids;
  }
  // The HTML of chapter `i`: from its offset to the next one's, or to the end.
  QByteArray chapter(std::size_t i) const {
    const std::size_t end = i + 1 < result.chapter_count ? result.chapters[i + 1].offset_in_text : result.text_len;
    return text().mid(result.chapters[i].offset_in_text,
                      static_cast<qsizetype>(end - result.chapters[i].offset_in_text));
  }
  QStringList image_names() const {
    QStringList names;
    for (std::size_t i = 0; i < result.image_count; ++i) names << QString::fromUtf8(result.images[i].name);
    return names;
  }
  // The bytes of the image named `name`; empty when there is none.
  QByteArray image_bytes(const QString& name) const {
    for (std::size_t i = 0; i < result.image_count; ++i) {
      if (QString::fromUtf8(result.images[i].name) == name)
        return QByteArray(reinterpret_cast<const char*>(result.images[i].data),
                          static_cast<qsizetype>(result.images[i].size));
    }
    return {};
  }

  int status = EDITOR_ERR_FAILED;
  EditorRichResult result;
};

// One rich_write of `document` as the save path makes it (serialised for
// `extension`), the plug-in's buffer copied and released at once.
class RichWrite {
 public:
  RichWrite(const EditorPluginInfo* info, const QTextDocument& document, const std::string& extension) {
    const kiv_app::RichDocumentSerializer serializer(document, extension);
    EditorBuffer buffer{};
    status = info->rich_write(&serializer.document, &buffer);
    has_data = buffer.data != nullptr;
    if (buffer.data) bytes = QByteArray(reinterpret_cast<const char*>(buffer.data), qsizetype(buffer.size));
    if (buffer.free) buffer.free(&buffer);
  }

  int status = EDITOR_ERR_FAILED;
  bool has_data = false;
  QByteArray bytes;
};

}  // namespace rich_test
