// The strip above a text tab whose file changed or vanished on disk. It asks
// whether to reload the file or keep the tab's text and answers through its
// signals; the tab does the work. Reload and Keep also hide it, Learn more
// leaves it up.
//
//   banner->showChange(name);   // "notes.txt changed on disk"  [Reload] [Keep my changes]
//   banner->showDeleted(name);  // "notes.txt deleted on disk"  [Keep my changes]
#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kiv_app {

class ExternalChangeBanner : public QWidget {
  Q_OBJECT

 public:
  static constexpr QLatin1StringView kReloadName{"ecbReload"};
  static constexpr QLatin1StringView kKeepName{"ecbKeep"};
  static constexpr QLatin1StringView kHelpName{"ecbHelp"};

  explicit ExternalChangeBanner(QWidget* parent = nullptr);

  void showChange(const QString& file);
  // The file is gone, so only keeping the text is offered.
  void showDeleted(const QString& file);
  void hideBanner();

  // True from a show until an answer or hideBanner.
  bool is_pending() const { return pending; }

  void apply_theme();

 signals:
  void reloadRequested();
  void keepRequested();
  void learnMoreRequested();

 private:
  void show_notice(const QString& text, bool reload);

  QLabel* label;
  QPushButton* reloadButton;
  QPushButton* keepButton;
  bool pending = false;
};

}  // namespace kiv_app
