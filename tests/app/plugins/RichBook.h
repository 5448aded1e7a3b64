// A rich reader's result made by hand for the builder and serializer tests:
// the test fills the owned fields, `result()` points a record into them.
#pragma once

#include <QByteArray>

#include <cstring>
#include <string>
#include <vector>

#include "TestPictures.h"
#include "editor/PluginAPI.h"

struct RichBook {
  struct Chapter {
    std::uint32_t offset;
    std::string id;
  };
  struct Image {
    std::string name;
    std::string mime;
    QByteArray data;
  };

  std::uint32_t kind = EDITOR_RICH_TEXT_HTML;
  std::string text;
  std::string format;
  std::vector<Chapter> chapters;
  std::vector<Image> images;
  std::string metadata;
  std::string source_bytes;
  std::string opf_path;

  // Valid until the book changes or goes.
  const EditorRichResult& result() {
    chapter_records_.clear();
    for (const Chapter& chapter : chapters) chapter_records_.push_back({chapter.offset, chapter.id.c_str()});
    image_records_.clear();
    for (const Image& image : images) {
      image_records_.push_back({image.name.c_str(), image.mime.c_str(),
                                reinterpret_cast<const std::uint8_t*>(image.data.constData()),
                                static_cast<std::size_t>(image.data.size())});
    }
    std::memset(&result_, 0, sizeof result_);
    result_.kind = kind;
    result_.text = text.data();
    result_.text_len = text.size();
    result_.format = format.c_str();
    result_.images = image_records_.data();
    result_.image_count = image_records_.size();
    result_.chapters = chapter_records_.data();
    result_.chapter_count = chapter_records_.size();
    result_.metadata = metadata.data();
    result_.metadata_len = metadata.size();
    result_.source_bytes = reinterpret_cast<std::uint8_t*>(source_bytes.data());
    result_.source_bytes_len = source_bytes.size();
    result_.opf_path = opf_path.data();
    result_.opf_path_len = opf_path.size();
    return result_;
  }

  // Chapters whose HTML fragments are laid end to end, each starting where
  // the previous one ends.
  void set_chapters(const std::vector<std::pair<std::string, std::string>>& id_and_html) {
    text.clear();
    chapters.clear();
    for (const auto& [id, html] : id_and_html) {
      chapters.push_back({static_cast<std::uint32_t>(text.size()), id});
      text += html;
    }
  }

 private:
  std::vector<EditorRichChapter> chapter_records_;
  std::vector<EditorRichImage> image_records_;
  EditorRichResult result_{};
};

// A small PNG of `width` x `height` red pixels.
inline QByteArray png_bytes(int width, int height) { return test_pictures::png(Qt::red, width, height); }
