// One painted row of the Open Recent and Recent Projects menus: the digit
// that picks it, the file-type mark (a warning sign for a path that has
// gone), the name and, at the right, the folder it lives in.
//
//   auto* row = new RecentMenuItem(path, index, ambiguous);
//   row->show_project(name, folder);   // a recent project's row
//   action->setDefaultWidget(row);
//   connect(row, &RecentMenuItem::triggered, ...);
//
// Everything is read from the disk once, when the row is made; menus are
// refilled each time they open. GUI thread only.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

namespace kiv_app {

class RecentMenuItem : public QWidget {
  Q_OBJECT

 public:
  // Row heights, px, for a "dense" theme and any other.
  static constexpr int kDenseHeight = 26;
  static constexpr int kHeight = 30;
  // Rows past this index have no digit.
  static constexpr int kLastDigitIndex = 8;
  // The pixel size of the name, the warning sign and the folder's font.
  static constexpr int kNamePixelSize = 13;
  static constexpr int kMonoPixelSize = 12;
  // The widest the folder asks for in sizeHint, px.
  static constexpr int kFolderHintWidth = 320;
  // Columns, px: the digit's, the mark's, where the name starts.
  static constexpr int kDigitLeft = 8;
  static constexpr int kDigitWidth = 14;
  static constexpr int kMarkLeft = 31;
  static constexpr int kMarkWidth = 12;
  static constexpr int kNameLeft = 52;
  // The folder needs at least this much room to be drawn, px.
  static constexpr int kLeastFolderRoom = 11;

  // A row for `path` at `index` of its menu; `ambiguous` when another row
  // shows the same name, so the folder keeps its distinguishing end.
  RecentMenuItem(const QString& path, int index, bool ambiguous, QWidget* parent = nullptr);

  // A project's row: its name and base folder in place of the file's.
  void show_project(const QString& project_name, const QString& project_folder);

  // The theme's monospace families at kMonoPixelSize.
  static QFont mono_font();
  // The name's font: the widget's at kNamePixelSize.
  QFont name_font() const;
  // Whether a row `width` pixels wide has room for the folder.
  bool folder_drawn(int width) const;
  // The text drawn at the right of such a row: "Missing on disk", or the
  // folder elided to the room.
  QString folder_text(int width) const;

  QSize sizeHint() const override;

  const QString path;
  QString name;
  const QString suffix;
  QString folder;  // native separators
  const int index;
  const bool missing;
  const bool ambiguous;
  bool hovered = false;

 signals:
  // A click released on the row.
  void triggered();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The room of the folder text in a row `width` pixels wide, px.
  int folder_room(int width) const;
};

}  // namespace kiv_app
