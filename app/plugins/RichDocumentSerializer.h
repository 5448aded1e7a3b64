// The way back from a QTextDocument to a rich plug-in: the plain record
// (EditorRichDocument) that rich_write and recovery_diff read, built from the
// document's HTML, title, format properties (plugins/richtext/RichText.h),
// images and chapter marks.
//
//   RichDocumentSerializer serializer(document, "epub");
//   status = plugin.info->rich_write(&serializer.document, &buffer);
//
// The serializer owns every byte the record points to; the record stays
// valid and unchanged until the serializer is destroyed. Every text it
// points to ends in a NUL byte, `html` included, and every pointer the
// record promises non-null is non-null.
#pragma once

#include <QByteArray>

#include <string>
#include <vector>

#include "editor/PluginAPI.h"

class QTextDocument;

namespace kiv_app {

class RichDocumentSerializer {
 public:
  struct OwnedImage {
    std::string name;
    std::string mime;  // empty when unknown
    QByteArray bytes;
  };

  // Reads `document` once; `format` is the format tag handed to the plug-in.
  RichDocumentSerializer(const QTextDocument& document, std::string format);

  RichDocumentSerializer(const RichDocumentSerializer&) = delete;
  RichDocumentSerializer& operator=(const RichDocumentSerializer&) = delete;

  // Null metadata, source bytes, images and chapters when there are none;
  // empty strings for the title, package path and image scheme.
  EditorRichDocument document;

 private:
  QByteArray html_;
  QByteArray title_;
  QByteArray metadata_;
  QByteArray source_bytes_;
  QByteArray opf_path_;
  std::string format_;
  QByteArray image_scheme_;
  std::vector<std::string> chapter_ids_;
  std::vector<OwnedImage> images_;
  std::vector<EditorRichImage> image_records_;
  std::vector<EditorRichChapterW> chapter_records_;
};

}  // namespace kiv_app
