// Books the bookzip_codec tests write themselves: zip archives made with
// libzip in memory, damaged on purpose by rewriting fields of their headers,
// EPUB containers and package documents, and the built plug-in loaded by a
// real host with one rich_read result that releases itself. The programs
// run on a QGuiApplication (KIV_QT_TEST_MAIN).
#pragma once

#include <zip.h>

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QStringList>
#include <QtEndian>
#include <QtTest>

#include <cstdint>
#include <cstring>
#include <vector>

#include "QtTestMain.h"
#include "RichPluginHarness.h"
#include "editor/PluginAPI.h"

namespace book_test {

struct ZipItem {
  QByteArray name;  // as stored
  QByteArray data;
  bool stored = false;             // no compression
  bool directory = false;          // a folder entry; `data` unused
  bool unflagged = false;          // UTF-8 name without the flag that says so, as old tools write
  const char* password = nullptr;  // encrypted with it (AES-256) when set
};

inline QByteArray without_utf8_flag(const QByteArray& zip, const QByteArray& name);

// The archive of `items` in this order, as libzip writes it.
inline QByteArray make_zip(const std::vector<ZipItem>& items) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* sink = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(sink);
  zip_t* archive = zip_open_from_source(sink, ZIP_TRUNCATE, &error);
  for (const ZipItem& item : items) {
    const zip_flags_t encoding = ZIP_FL_ENC_UTF_8;
    if (item.directory) {
      zip_dir_add(archive, item.name.constData(), encoding);
      continue;
    }
    zip_source_t* source = zip_source_buffer(archive, item.data.constData(), item.data.size(), 0);
    zip_int64_t index = zip_file_add(archive, item.name.constData(), source, encoding);
    // A name with a control character libzip stores only as raw bytes.
    if (index < 0) index = zip_file_add(archive, item.name.constData(), source, ZIP_FL_ENC_RAW);
    zip_set_file_compression(archive, index, item.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    if (item.password) zip_file_set_encryption(archive, index, ZIP_EM_AES_256, item.password);
  }
  zip_close(archive);

  QByteArray bytes;
  zip_source_open(sink);
  zip_source_seek(sink, 0, SEEK_END);
  bytes.resize(zip_source_tell(sink));
  zip_source_seek(sink, 0, SEEK_SET);
  zip_source_read(sink, bytes.data(), bytes.size());
  zip_source_close(sink);
  zip_source_free(sink);
  zip_error_fini(&error);
  for (const ZipItem& item : items) {
    if (item.unflagged) bytes = without_utf8_flag(bytes, item.name);
  }
  return bytes;
}

// Where an entry's central-directory record and local header start.
struct EntryHeaders {
  qsizetype central = -1;
  qsizetype local = -1;
};

inline EntryHeaders headers_of(const QByteArray& zip, const QByteArray& name) {
  const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(zip.constData() + at); };
  for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0; at = zip.indexOf("PK\x01\x02", at + 4)) {
    if (zip.mid(at + 46, u16(at + 28)) == name)
      return {at, static_cast<qsizetype>(qFromLittleEndian<quint32>(zip.constData() + at + 42))};
  }
  return {};
}

// The field at `central_offset` of the entry's directory record and at
// `local_offset` of its local header, both set to `value`.
template <typename T>
QByteArray with_field(QByteArray zip, const QByteArray& name, int central_offset, int local_offset, T value) {
  const EntryHeaders headers = headers_of(zip, name);
  if (headers.central < 0) qFatal("no entry %s", name.constData());
  qToLittleEndian<T>(value, zip.data() + headers.central + central_offset);
  qToLittleEndian<T>(value, zip.data() + headers.local + local_offset);
  return zip;
}

// General-purpose bit 11 ("the name is UTF-8") cleared.
inline QByteArray without_utf8_flag(const QByteArray& zip, const QByteArray& name) {
  const EntryHeaders headers = headers_of(zip, name);
  if (headers.central < 0) qFatal("no entry %s", name.constData());
  const auto flags = qFromLittleEndian<quint16>(zip.constData() + headers.central + 8);
  return with_field<quint16>(zip, name, 8, 6, quint16(flags & ~0x0800));
}

inline QByteArray with_declared_size(const QByteArray& zip, const QByteArray& name, quint32 size) {
  return with_field<quint32>(zip, name, 24, 22, size);
}
inline QByteArray with_crc(const QByteArray& zip, const QByteArray& name, quint32 crc) {
  return with_field<quint32>(zip, name, 16, 14, crc);
}
inline QByteArray with_method(const QByteArray& zip, const QByteArray& name, quint16 method) {
  return with_field<quint16>(zip, name, 10, 8, method);
}
// The entry's stored bytes (compressed data) turned to 0xFF past the first few.
inline QByteArray with_damaged_data(QByteArray zip, const QByteArray& name) {
  const EntryHeaders headers = headers_of(zip, name);
  const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(zip.constData() + at); };
  const qsizetype data = headers.local + 30 + u16(headers.local + 26) + u16(headers.local + 28);
  const auto compressed = qFromLittleEndian<quint32>(zip.constData() + headers.central + 20);
  for (qsizetype at = data + 2; at < data + compressed; ++at) zip[at] = char(0xFF);
  return zip;
}

// One entry of an archive as its central-directory record and its local
// header hold it.
struct StoredEntry {
  QByteArray name;
  quint16 method = 0;
  quint16 flags = 0;
  quint16 dos_time = 0;  // central directory
  quint16 dos_date = 0;
  quint16 local_time = 0;
  quint16 local_date = 0;
  quint32 crc = 0;
  qsizetype local_header = -1;  // offset of the local header
  qsizetype data_offset = -1;   // offset of the stored bytes
  QByteArray compressed;        // the stored bytes
};

// The entries of `zip` in central-directory order, read from its bytes.
inline std::vector<StoredEntry> stored_entries(const QByteArray& zip) {
  const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(zip.constData() + at); };
  const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(zip.constData() + at); };
  std::vector<StoredEntry> entries;
  const qsizetype end = zip.lastIndexOf("PK\x05\x06");
  if (end < 0) return entries;
  qsizetype at = u32(end + 16);
  for (int i = 0; i < u16(end + 10); ++i) {
    StoredEntry entry;
    entry.flags = u16(at + 8);
    entry.method = u16(at + 10);
    entry.dos_time = u16(at + 12);
    entry.dos_date = u16(at + 14);
    entry.crc = u32(at + 16);
    entry.name = zip.mid(at + 46, u16(at + 28));
    entry.local_header = u32(at + 42);
    entry.local_time = u16(entry.local_header + 10);
    entry.local_date = u16(entry.local_header + 12);
    entry.data_offset = entry.local_header + 30 + u16(entry.local_header + 26) + u16(entry.local_header + 28);
    entry.compressed = zip.mid(entry.data_offset, u32(at + 20));
    entries.push_back(entry);
    at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
  }
  return entries;
}

// The inflated bytes of every entry libzip can read, by name.
inline QHash<QByteArray, QByteArray> inflated_entries(const QByteArray& zip) {
  QHash<QByteArray, QByteArray> files;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (!archive) {
    if (source) zip_source_free(source);
    return files;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW, &stat);
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
    if (!file) continue;
    QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
    const bool whole = zip_fread(file, data.data(), stat.size) == zip_int64_t(stat.size);
    zip_fclose(file);
    if (whole) files.insert(QByteArray(stat.name), data);
  }
  zip_discard(archive);
  return files;
}

inline QByteArray container_xml(const QByteArray& opf_path) {
  return "<?xml version=\"1.0\"?>\n"
         "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
         "  <rootfiles><rootfile full-path=\"" +
         opf_path +
         "\" media-type=\"application/oebps-package+xml\"/></rootfiles>\n"
         "</container>\n";
}

inline const QByteArray kMetadata =
    "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
    "    <dc:title>Книга</dc:title>\n    <dc:language>ru</dc:language>\n  </metadata>";

// A chapter file: XHTML around `body`.
inline QByteArray chapter_xhtml(const QByteArray& body) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
         "<head><title>c</title></head>\n<body>" +
         body + "</body>\n</html>\n";
}

struct ManifestItem {
  QByteArray id;
  QByteArray href;
  QByteArray media_type = "application/xhtml+xml";
};

// An EPUB: "mimetype", the container, the package document, then `files`.
struct Book {
  QByteArray opf_path = "OEBPS/content.opf";
  QByteArray metadata = kMetadata;
  std::vector<ManifestItem> manifest;
  std::vector<QByteArray> spine;  // idrefs
  std::vector<ZipItem> files;

  QByteArray package() const {
    QByteArray opf =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"id\">\n  " +
        metadata + "\n  <manifest>\n";
    for (const ManifestItem& item : manifest)
      opf += "    <item id=\"" + item.id + "\" href=\"" + item.href + "\" media-type=\"" + item.media_type + "\"/>\n";
    opf += "  </manifest>\n  <spine>\n";
    for (const QByteArray& idref : spine) opf += "    <itemref idref=\"" + idref + "\"/>\n";
    return opf + "  </spine>\n</package>\n";
  }

  QByteArray bytes() const {
    std::vector<ZipItem> items{{"mimetype", "application/epub+zip", true},
                               {"META-INF/container.xml", container_xml(opf_path)},
                               {opf_path, package()}};
    items.insert(items.end(), files.begin(), files.end());
    return make_zip(items);
  }
};

// A book of one chapter, OEBPS/Text/c.xhtml holding exactly `chapter`.
inline Book one_chapter_book(const QByteArray& chapter) {
  Book book;
  book.manifest = {{"c", "Text/c.xhtml"}};
  book.spine = {"c"};
  book.files = {{"OEBPS/Text/c.xhtml", chapter}};
  return book;
}

enum class EpubVersion { Epub2, Epub3 };

// A book epubcheck finds no fault with: one chapter, OEBPS/Text/c.xhtml,
// whose body is `body`, beside the PNG picture OEBPS/Images/p.png (`png`);
// an EPUB 3 book has its navigation document, an EPUB 2 book its NCX.
inline QByteArray checkable_book(EpubVersion version, const QByteArray& body, const QByteArray& png) {
  const bool epub3 = version == EpubVersion::Epub3;
  const QByteArray uid = "urn:uuid:0b5c8d7e-3f4a-4b2c-9d1e-6a7f8b9c0d1e";
  QByteArray opf =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"" +
      QByteArray(epub3 ? "3.0" : "2.0") +
      "\" unique-identifier=\"uid\">\n"
      "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "    <dc:identifier id=\"uid\">" +
      uid + "</dc:identifier>\n    <dc:title>Probe</dc:title>\n    <dc:language>en</dc:language>\n";
  if (epub3) opf += "    <meta property=\"dcterms:modified\">2024-01-01T00:00:00Z</meta>\n";
  opf += "  </metadata>\n  <manifest>\n";
  opf += epub3 ? "    <item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
               : "    <item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n";
  opf +=
      "    <item id=\"c\" href=\"Text/c.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
      "    <item id=\"p\" href=\"Images/p.png\" media-type=\"image/png\"/>\n  </manifest>\n";
  opf += epub3 ? "  <spine>\n" : "  <spine toc=\"ncx\">\n";
  opf += "    <itemref idref=\"c\"/>\n  </spine>\n</package>\n";

  const QByteArray head =
      epub3 ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
              "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">\n"
            : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
              "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
              "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n";
  std::vector<ZipItem> items{
      {"mimetype", "application/epub+zip", true},
      {"META-INF/container.xml", container_xml("OEBPS/content.opf")},
      {"OEBPS/content.opf", opf},
      {"OEBPS/Text/c.xhtml", head + "<head><title>Probe</title></head>\n<body>" + body + "</body>\n</html>\n"},
      {"OEBPS/Images/p.png", png}};
  if (epub3) {
    items.push_back({"OEBPS/nav.xhtml", head + "<head><title>Probe</title></head>\n<body><nav epub:type=\"toc\">"
                                               "<ol><li><a href=\"Text/c.xhtml\">Probe</a></li></ol></nav></body>\n"
                                               "</html>\n"});
  } else {
    items.push_back({"OEBPS/toc.ncx",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
                     "<head><meta name=\"dtb:uid\" content=\"" +
                         uid +
                         "\"/></head>\n<docTitle><text>Probe</text></docTitle>\n"
                         "<navMap><navPoint id=\"n1\" playOrder=\"1\"><navLabel><text>Probe</text></navLabel>"
                         "<content src=\"Text/c.xhtml\"/></navPoint></navMap>\n</ncx>\n"});
  }
  return make_zip(items);
}

// The bytes of the file at `path`; empty when it cannot be read.
inline QByteArray read_file(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The built plug-in, loaded by a real host.
class LoadedCodec : public rich_test::LoadedPlugin {
 public:
  LoadedCodec() : LoadedPlugin(KIV_PLUGIN_DIR "/bookzip_codec.so") {}
};

using rich_test::RichRead;

}  // namespace book_test
