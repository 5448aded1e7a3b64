// The striped target at the top of the image dialog: drop a picture on the
// dialog, or press here to browse for one.
//
//   auto* zone = new ImageDropZone(card);
//   zone->on_browse = [this] { choose_file(); };
#pragma once

#include <QWidget>
#include <functional>

class QLabel;

namespace kiv_app {

class ImageDropZone : public QWidget {
  Q_OBJECT

 public:
  explicit ImageDropZone(QWidget* parent = nullptr);

  // The icon, texts and colours from the theme; runs on every change.
  void apply_theme();

  // Called on any press; may be empty.
  std::function<void()> on_browse;

  QLabel* icon_label() const { return icon_label_; }
  QLabel* text_label() const { return text_label_; }
  QLabel* hint_label() const { return hint_label_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* icon_label_;
  QLabel* text_label_;
  QLabel* hint_label_;
};

}  // namespace kiv_app
