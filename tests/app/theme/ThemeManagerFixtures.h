// Helpers of the theme-manager tests: the raw settings file, the tokens a
// UI-theme resource gives, and a window that notes its style sheet when it
// is first shown.
#pragma once

#include "ThemeTestSupport.h"

#include "app/theme/UiTheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QShowEvent>
#include <QWidget>

namespace theme_test {

inline QString settings_file() { return QSettings().fileName(); }

// Replaces the platform settings file by `bytes` before anything reads it.
inline void write_settings_file(const QByteArray& bytes) {
  QFile file(settings_file());
  QDir().mkpath(QFileInfo(file).absolutePath());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    qFatal("cannot write the settings file");
}

inline QByteArray read_settings_file() {
  QFile file(settings_file());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline kiv_app::ThemeTokens resource_tokens(const char* path, kiv_app::ThemeMode mode) {
  QString error;
  std::optional<kiv_app::ThemeTokens> tokens =
      kiv_app::parse_theme_tokens(resource(path), mode, &error);
  if (!tokens)
    qFatal("cannot read %s: %s", path, qUtf8Printable(error));
  return std::move(*tokens);
}

class ShowProbe : public QWidget {
 public:
  QString sheetWhenShown;
  bool shown = false;

 protected:
  void showEvent(QShowEvent* event) override {
    if (!shown)
      sheetWhenShown = styleSheet();
    shown = true;
    QWidget::showEvent(event);
  }
};

}  // namespace theme_test
