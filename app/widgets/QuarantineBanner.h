// The strip above the main window's tabs that names a file the window did
// not open: one the program crashed on before, one that looks binary with no
// plug-in to read it, or unsaved changes it crashed on while restoring. Only
// the last offers Restore Anyway; Close just hides the notice.
//
//   banner->showSkipped(QStringLiteral("dump.bin"));
//   if (banner->is_shown()) ...   // the window retracts a notice when the file opens after all
#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kiv_app {

class QuarantineBanner : public QWidget {
  Q_OBJECT

 public:
  static constexpr QLatin1StringView kRestoreName{"qbRestoreAnyway"};
  static constexpr QLatin1StringView kCloseName{"qbDismiss"};

  explicit QuarantineBanner(QWidget* parent = nullptr);

  // The program crashed on the file before.
  void showSkipped(const QString& file);
  // The file looks binary and no plug-in accepts it.
  void showSkippedBinary(const QString& file);
  // The program crashed restoring the file's unsaved changes; offers
  // Restore Anyway.
  void showSkippedRecovery(const QString& file);
  void show_text(const QString& text);
  void hideBanner();

  // True while a notice is up.
  bool is_shown() const { return shown; }

  void apply_theme();

 signals:
  // Restore Anyway was clicked; the banner is already hidden.
  void restoreRequested();

 private:
  void show_notice(const QString& text);

  QLabel* label;
  QPushButton* restoreButton;
  QPushButton* closeButton;
  bool shown = false;
};

}  // namespace kiv_app
