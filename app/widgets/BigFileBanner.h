// The strip above a document opened in a large-file mode: a warning mark, one
// line saying which mode and which features are paused, a "Learn more" link
// and a close box. Painted by hand in the current theme's colours. It only
// reports: a click on the close box hides it and emits dismissedByUser, the
// link (or Return, Enter or Space while it has focus) emits
// learnMoreRequested.
//
//   banner->setInfo(name, QStringLiteral("1.2 GB"), QStringLiteral("HugeSlice"),
//                   {tr("minimap"), tr("symbol indexing")});
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>

namespace kiv_app {

// A file's size as the banner words it: "%1 GB" with two decimals from
// 1 GiB on, else "%1 MB" with one (1.5 GiB reads "1.50 GB", 5 MiB "5.0 MB").
QString big_file_size_text(std::uint64_t bytes);

class BigFileBanner : public QWidget {
  Q_OBJECT

 public:
  // Pixel size of the message and link font; the banner is that font's line
  // height plus kVerticalPadding high.
  static constexpr int kTextPixelSize = 12;
  static constexpr int kVerticalPadding = 16;
  // The message starts after the warning mark and ends kMessageGap px before
  // the link; the link ends kLinkInset px inside the right edge; the close
  // box is a square of kCloseSide px whose left edge sits kCloseInset px
  // inside the right edge.
  static constexpr int kMessageLeft = 40;
  static constexpr int kMessageGap = 10;
  static constexpr int kLinkInset = 38;
  static constexpr int kCloseSide = 14;
  static constexpr int kCloseInset = 28;

  explicit BigFileBanner(QWidget* parent = nullptr);

  // Composes the message from the file's display name, its size and mode as
  // the caller words them, and the paused features ("some features" when
  // none are named), then shows the banner, even after the user closed it.
  void setInfo(const QString& file, const QString& size, const QString& mode,
               const QStringList& features);
  // Empties the message and hides the banner without a signal.
  void clear();
  // What a click on the close box does: hides and emits dismissedByUser.
  void dismiss();

  const QString& message() const { return text; }
  // True from setInfo until clear or a dismissal.
  bool is_shown() const { return shown; }

  // Width 0: the owner's layout gives the banner its width.
  QSize sizeHint() const override;
  QRect close_rect() const;
  // The link's rectangle, or an empty one when the banner is too narrow for
  // it (78 px or less).
  QRect help_link_rect() const;
  // The rectangle the message may fill: from kMessageLeft to 11 px before
  // the link (or the close box without a link). Nothing is drawn when it is
  // narrower than a pixel.
  QRect message_rect() const;
  // The widget's font at kTextPixelSize.
  QFont text_font() const;

 signals:
  void dismissedByUser();
  void learnMoreRequested();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The link's left edge, or the close box's when there is no link.
  int link_left() const;

  QString text;
  bool shown = false;
};

}  // namespace kiv_app
