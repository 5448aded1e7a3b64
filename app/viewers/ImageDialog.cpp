/*
 * Takes a picture from the file chooser, a dropped file or a dropped bitmap and keeps its encoded
 * bytes and MIME type for the caller. Files go through load_path, which checks suffix, size and
 * decodability in turn; bitmaps are encoded first. Both ways end in set_loaded, and file failures
 * end in refuse. These two alone write the bytes, the type, the File text and the Insert button's
 * state, so the four stay in step.
 */
#include "app/viewers/ImageDialog.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>

#include <algorithm>

#include "app/plugins/ImageDecode.h"
#include "app/shell/Modal.h"
#include "app/theme/ThemeManager.h"
#include "app/viewers/DocIcon.h"
#include "app/viewers/FileSizeText.h"
#include "app/viewers/ImageDropZone.h"
#include "app/viewers/ImageTransfer.h"

namespace kiv_app {

namespace {

constexpr int kCardWidth = 460;
constexpr int kHeaderIcon = 15;

// The first URL of `data` that names a local picture file, else empty.
QString first_image_path(const QMimeData* data) {
  // When several files are dropped, the first picture wins and the rest are ignored.
  for (const QUrl& url : data->urls())
    if (is_image_url(url)) return url.toLocalFile();
  return {};
}

}  // namespace

ImageDialog::ImageDialog(QWidget* parent) : RichDialogCard(kCardWidth, parent), drop_zone_(new ImageDropZone(card())) {
  setAcceptDrops(true);
  set_header(doc_icon(DocGlyph::Image, ThemeManager::instance().tokens().accent, kHeaderIcon), tr("Insert image"), {});
  // The zone only reports the wish to browse; the chooser is opened here, so both kinds of input
  // meet in load_path.
  drop_zone_->on_browse = [this] { choose_file(); };
  add_body_widget(drop_zone_);
  file_field_ = add_field(tr("File"), true, {});
  file_field_->setReadOnly(true);
  file_field_->setPlaceholderText(tr("no file selected"));
  caption_field_ = add_field(tr("Caption / alt"), false, tr("shown under the figure and goes into the format's markup"));
  set_footer(tr("Esc \u2014 cancel \u00b7 Enter \u2014 insert"), tr("Insert"));
  primary_button()->setEnabled(false);
}

QString ImageDialog::caption() const { return caption_field_->text().trimmed(); }

void ImageDialog::choose_file() {
  QFileDialog dialog(this, tr("Choose image"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(tr("Images (*.png *.jpg *.jpeg *.webp *.svg *.gif)"));
  // Cancelling the chooser leaves a picture loaded earlier in place.
  if (modal::exec(dialog) != QDialog::Accepted) return;
  const QStringList chosen = dialog.selectedFiles();
  if (!chosen.isEmpty()) load_path(chosen.first());
}

void ImageDialog::load_path(const QString& path) {
  if (!is_image_path(path)) return;
  const QFileInfo info(path);
  // The file is read whole and goes into the book whole: a very large one
  // is refused before any of it is read.
  const ImageFile file = read_image_file(path);
  if (file.status == ImageFile::TooLarge) {
    refuse(tr("\u26a0 image file larger than %1 MB").arg(kMaxImageFileBytes / (1024 * 1024)));
    return;
  }
  if (file.status != ImageFile::Read) {
    show_load_error();
    return;
  }
  const QString mime = image_mime_for_suffix(info.suffix());
  // The decoded image serves only to prove that the file is readable and to give its dimensions;
  // the file's own bytes are what is kept.
  const QImage image = decode_image(file.bytes, mime);
  if (image.isNull()) {
    show_load_error();
    return;
  }
  // The label reads like "photo.jpg · 20 KB · 800×600".
  set_loaded(file.bytes, mime,
             QStringLiteral("%1 \u00b7 %2 \u00b7 %3\u00d7%4")
                 .arg(info.fileName(), file_size_text(file.bytes.size()))
                 .arg(image.width())
                 .arg(image.height()));
}

// Clears the picture as well as showing the message, so bytes() cannot return the former picture
// beside an error about the new one.
void ImageDialog::refuse(const QString& message) {
  bytes_.clear();
  mime_.clear();
  file_field_->setText(message);
  primary_button()->setEnabled(false);
}

void ImageDialog::show_load_error() { refuse(tr("\u26a0 failed to load image")); }

void ImageDialog::set_loaded(const QByteArray& bytes, const QString& mime, const QString& label) {
  bytes_ = bytes;
  mime_ = mime;
  file_field_->setText(label);
  // Empty bytes keep Insert disabled, whoever calls this.
  primary_button()->setEnabled(!bytes_.isEmpty());
}

void ImageDialog::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasImage() || !first_image_path(event->mimeData()).isEmpty())
    event->acceptProposedAction();
  else
    event->ignore();
}

void ImageDialog::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  const QString path = first_image_path(data);
  // A drag can carry both a file and a bitmap. The file is preferred because its bytes are kept as
  // they are, while the bitmap would be encoded anew.
  if (!path.isEmpty()) {
    load_path(path);
    // The drop is accepted even when load_path refused the file; the File field then tells why.
    event->acceptProposedAction();
    return;
  }
  if (!data->hasImage()) return;
  const QImage image = qvariant_cast<QImage>(data->imageData());
  const QByteArray png = encode_png(image);
  // If encoding yields nothing, the drop is not accepted and the picture loaded before stays.
  if (png.isEmpty()) return;
  set_loaded(png, QStringLiteral("image/png"),
             QStringLiteral("%1 \u00b7 %2\u00d7%3")
                 .arg(file_size_text(png.size()))
                 .arg(image.width())
                 .arg(image.height()));
  event->acceptProposedAction();
}

}  // namespace kiv_app
