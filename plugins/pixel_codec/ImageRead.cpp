#include "ImageRead.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Qt's allocation limit raised for one decode and put back on every way out.
class RaisedAllocationLimit {
 public:
  RaisedAllocationLimit() : previous_(QImageReader::allocationLimit()) {
    QImageReader::setAllocationLimit(pixel::kDecodeLimitMib);
  }
  ~RaisedAllocationLimit() { QImageReader::setAllocationLimit(previous_); }
  RaisedAllocationLimit(const RaisedAllocationLimit&) = delete;
  RaisedAllocationLimit& operator=(const RaisedAllocationLimit&) = delete;

 private:
  int previous_;
};

// The size to decode to: (w, h) within the budget, or scaled down by
// sqrt(budget / (w * h)), each side truncated and at least 1.
QSize budget_size(const QSize& size, const EditorImageRequest* request) {
  const auto w = static_cast<std::uint64_t>(size.width());
  const auto h = static_cast<std::uint64_t>(size.height());
  if (!request || request->max_pixels == 0 || w < 1 || h < 1 || w * h <= request->max_pixels) return size;
  const double f = std::sqrt(static_cast<double>(request->max_pixels) / static_cast<double>(w * h));
  const auto side = [f](std::uint64_t n) { return std::max(1, static_cast<int>(f * static_cast<double>(n))); };
  return QSize(side(w), side(h));
}

// One row of 0xAARRGGBB pixels as R, G, B, A bytes; `opaque` rows carry no
// alpha of their own.
void swizzle_row(const QRgb* from, std::uint64_t width, bool opaque, std::uint8_t* to) {
  for (std::uint64_t x = 0; x < width; ++x) {
    const QRgb pixel = from[x];
    to[0] = static_cast<std::uint8_t>(qRed(pixel));
    to[1] = static_cast<std::uint8_t>(qGreen(pixel));
    to[2] = static_cast<std::uint8_t>(qBlue(pixel));
    to[3] = opaque ? 0xFF : static_cast<std::uint8_t>(qAlpha(pixel));
    to += 4;
  }
}

int decode(const std::uint8_t* bytes, std::size_t length, const EditorImageRequest* request, EditorImageResult* out) {
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
  QBuffer device(&data);
  if (!device.open(QIODevice::ReadOnly)) return EDITOR_ERR_IO;
  QImageReader reader(&device);
  reader.setAutoTransform(true);
  // Asked before anything else: some handlers (ICO) forget their name once
  // they have been asked for the size.
  const QByteArray format = reader.format().toUpper();
  const QSize size = reader.size();
  if (size.width() < 0 || size.height() < 0) return EDITOR_ERR_INVALID;
  QSize natural = size;
  if (reader.transformation() & QImageIOHandler::TransformationRotate90) natural.transpose();
  const QSize target = budget_size(size, request);
  if (target != size) reader.setScaledSize(target);

  QImage image;
  {
    const RaisedAllocationLimit limit;
    image = reader.read();
  }
  if (image.isNull()) return EDITOR_ERR_INVALID;
  // Other formats go through Qt's conversion first; these two are reordered
  // while they are copied, which spares a second picture of full size.
  const bool swizzled = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
  if (!swizzled && image.format() != QImage::Format_RGBA8888) {
    image = image.convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull()) return EDITOR_ERR_NO_MEMORY;
  }

  const auto width = static_cast<std::uint64_t>(image.width());
  const auto height = static_cast<std::uint64_t>(image.height());
  const std::uint64_t row_bytes = width * 4;
  auto* pixels = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(height * row_bytes)));
  if (!pixels) return EDITOR_ERR_NO_MEMORY;
  for (std::uint64_t y = 0; y < height; ++y) {
    std::uint8_t* row = pixels + y * row_bytes;
    if (swizzled)
      swizzle_row(reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(y))), width,
                  image.format() == QImage::Format_RGB32, row);
    else
      std::memcpy(row, image.constScanLine(static_cast<int>(y)), static_cast<std::size_t>(row_bytes));
  }
  char* name = static_cast<char*>(std::malloc(static_cast<std::size_t>(format.size()) + 1));
  if (name) std::memcpy(name, format.constData(), static_cast<std::size_t>(format.size()) + 1);

  out->width = static_cast<std::uint32_t>(width);
  out->height = static_cast<std::uint32_t>(height);
  out->stride = static_cast<std::uint32_t>(row_bytes);
  out->pixels = pixels;
  out->size = static_cast<std::size_t>(height * row_bytes);
  out->source_width = static_cast<std::uint32_t>(natural.width());
  out->source_height = static_cast<std::uint32_t>(natural.height());
  out->format = name;
  out->free = free_image;
  return EDITOR_OK;
}

}  // namespace

int image_read(const std::uint8_t* bytes, std::size_t length, const EditorImageRequest* request,
               EditorImageResult* out) {
  if (!out) return EDITOR_ERR_INVALID;
  std::memset(out, 0, sizeof *out);
  if (!bytes || length == 0) return EDITOR_ERR_INVALID;
  try {
    return decode(bytes, length, request, out);
  } catch (const std::bad_alloc&) {
    free_image(out);
    return EDITOR_ERR_NO_MEMORY;
  } catch (...) {
    free_image(out);
    return EDITOR_ERR_FAILED;
  }
}

void free_image(EditorImageResult* result) {
  if (!result) return;
  std::free(result->pixels);
  std::free(result->format);
  std::memset(result, 0, sizeof *result);
}
