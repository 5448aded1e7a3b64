// Closes a painted popup the way a menu closes. While the popup is shown,
// Escape pressed anywhere in the application closes it and is consumed, and
// a mouse press outside the popup's frame closes it and still reaches its
// target (the click that closes a popup also presses the button under it).
// Every such close calls `on_dismiss` first and then hides the popup, so the
// opener can ignore a reopen that the same click would cause.
//
//   new PopupDismissal(this, [this] { emit dismissed(); });
//
// The application-wide filter is installed once when the popup is shown and
// removed when it hides or this object goes. GUI thread only.
#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace kiv_app {

class PopupDismissal : public QObject {
  Q_OBJECT

 public:
  // Becomes a child of `popup` and watches its showing and hiding.
  PopupDismissal(QWidget* popup, std::function<void()> on_dismiss);
  ~PopupDismissal() override;

  // Whether the application-wide filter is installed.
  bool filtering() const { return filtering_; }

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void set_filtering(bool on);
  void dismiss();

  QWidget* popup_;
  std::function<void()> on_dismiss_;
  bool filtering_ = false;
};

}  // namespace kiv_app
