// The strip above a tab that holds unsaved changes from the last session. It
// says what became of them and offers to apply them, open them beside the
// file or discard them; every answer is a signal, and the banner stays up
// until its owner hides it when the recovery ends.
//
//   banner->show_conflict(name, /*offer_beside=*/true);
//   connect(banner, &RecoveryBanner::applyRequested, tab, &Tab::apply_recovery);
#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kiv_app {

class RecoveryBanner : public QWidget {
  Q_OBJECT

 public:
  static constexpr QLatin1StringView kApplyName{"rbApply"};
  static constexpr QLatin1StringView kBesideName{"rbBeside"};
  static constexpr QLatin1StringView kDiscardName{"rbDiscard"};
  static constexpr QLatin1StringView kHelpName{"rbHelp"};

  explicit RecoveryBanner(QWidget* parent = nullptr);

  // Each sets the message and which of Apply and Open beside are offered,
  // then shows the banner; Discard and Learn more are always offered.
  void show_with(const QString& text, bool offer);
  // The file changed since the last session; Apply is offered, Open beside
  // only with `offer_beside`.
  void show_conflict(const QString& name, bool offer_beside);
  // `n` of `total` changes no longer fit the file.
  void show_not_applicable(const QString& name, int n, int total);
  // Some changes no longer fit; `n` below 1 leaves the count out.
  void show_not_fitting(const QString& name, int n);
  void show_base_missing(const QString& name);
  void show_file_missing(const QString& name);
  void show_failed();
  void hide_banner();

  void apply_theme();

 signals:
  void applyRequested();
  void besideRequested();
  void discardRequested();
  void learnMoreRequested();

 private:
  void show_notice(const QString& text, bool apply, bool beside);

  QLabel* label;
  QPushButton* applyButton;
  QPushButton* besideButton;
  QPushButton* discardButton;
};

}  // namespace kiv_app
