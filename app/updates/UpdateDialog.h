// Help > Check for Updates: one text, a progress bar and two buttons that
// mirror the update service (UpdateService.h). It starts a manual check when
// nothing useful is known yet, and asks its owner to install a ready update
// through installRequested; the owner saves or discards the open documents
// first and accepts the dialog once the installer runs.
//
//   UpdateDialog dialog(window);
//   QObject::connect(&dialog, &UpdateDialog::installRequested, window, install);
//   modal::exec(dialog);
//
// GUI thread only; one modal run per dialog.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kiv_app::updates {

class UpdateDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMinimumWidth = 420;
  static constexpr int kButtonGap = 8;  // px between the bar and the buttons

  explicit UpdateDialog(QWidget* parent = nullptr);

  // Rebuilds the text and the buttons from the service's state.
  void sync();
  // Cancels a check or download under way, then closes as rejected.
  void reject() override;

 signals:
  void installRequested();

 private:
  QLabel* text = nullptr;
  QProgressBar* progress = nullptr;
  QPushButton* primary = nullptr;
  QPushButton* secondary = nullptr;
};

}  // namespace kiv_app::updates
