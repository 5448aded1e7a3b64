/*
 * Picks one of two icon resources by the lightness of the palette's window colour and sets it on
 * the application. Installing does this once, then an event filter repeats the same step at each
 * change of the application palette.
 */
#include "app/shell/WindowIcon.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>

#include <cstdio>

namespace kiv_app {
namespace {

void apply_window_icon() {
  const QString resource = window_icon_resource(QGuiApplication::palette());
  const QIcon icon(resource);
  // An icon made from an unreadable path need not be null, so the sizes tell whether an image
  // loaded.
  if (icon.availableSizes().isEmpty()) {
    std::fprintf(stderr, "[WARN][app] icon resource %s did not load\n", qUtf8Printable(resource));
    return;
  }
  QGuiApplication::setWindowIcon(icon);
}

// Chooses the icon again when the application palette changes; lives as a
// child of the application object.
class IconFollowsPalette : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == QCoreApplication::instance() &&
        event->type() == QEvent::ApplicationPaletteChange)
      apply_window_icon();
    // The event is only observed and still reaches its receiver.
    return false;
  }
};

}  // namespace

QString window_icon_resource(const QPalette& palette) {
  const bool dark = palette.color(QPalette::Window).lightness() < kDarkWindowLightness;
  return dark ? QString(kDarkWindowIcon) : QString(kLightWindowIcon);
}

void install_window_icon() {
  apply_window_icon();
  QCoreApplication* application = QCoreApplication::instance();
  application->installEventFilter(new IconFollowsPalette(application));
}

}  // namespace kiv_app
