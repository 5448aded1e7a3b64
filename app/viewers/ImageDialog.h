// The rich-text tab's dialog for a new picture: a file chosen or dropped,
// or a bitmap dropped, and a caption. It changes no document; after an
// accepted run the tab reads bytes(), mime() and caption(). A file's bytes
// are kept as the file has them (a JPEG stays JPEG); only a dropped bitmap
// is encoded, as PNG.
//
//   ImageDialog dialog(this);
//   if (modal::exec(dialog) == QDialog::Accepted) insert_image(dialog.bytes(), dialog.mime(), dialog.caption());
//
// Insert stays disabled until a picture is loaded; a file that cannot be
// read or decoded, or one above kMaxImageFileBytes, says so in the File
// field and drops the picture loaded before.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "app/viewers/RichDialogCard.h"

class QLineEdit;

namespace kiv_app {

class ImageDropZone;

class ImageDialog : public RichDialogCard {
  Q_OBJECT

 public:
  explicit ImageDialog(QWidget* parent = nullptr);

  // Asks for a picture file and loads the one chosen.
  void choose_file();
  // Loads the picture file at `path`; a path without a picture's suffix is
  // ignored.
  void load_path(const QString& path);
  void show_load_error();
  void set_loaded(const QByteArray& bytes, const QString& mime, const QString& label);

  const QByteArray& bytes() const { return bytes_; }
  const QString& mime() const { return mime_; }
  // The caption without surrounding white space.
  QString caption() const;

  ImageDropZone* drop_zone() const { return drop_zone_; }
  QLineEdit* file_field() const { return file_field_; }
  QLineEdit* caption_field() const { return caption_field_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void refuse(const QString& message);

  ImageDropZone* drop_zone_;
  QLineEdit* file_field_;
  QLineEdit* caption_field_;
  QByteArray bytes_;
  QString mime_;
};

}  // namespace kiv_app
