// The change peek: a frameless tool window over an editor tab that shows
// one changed-line block (the committed lines, the buffer's lines) with
// buttons to revert or stage it. It only shows and reports; the editor tab
// acts on revertRequested, stageRequested and dismissed.
//
//   peek->set_model(model);
//   peek->resize(peek->sizeHint());
//   peek->move(where);
//   peek->show();
//   peek->apply_active_mode();  // a clicked peek takes the focus
//
// In hover mode the peek never takes the focus. In active mode it does, and
// Escape anywhere in the application or a press outside it dismisses it
// (the press still reaches its target). GUI thread only.
#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

#include "app/vcs/PeekModel.h"

namespace kiv_app {

class DiffPeekPopover : public QWidget {
  Q_OBJECT

 public:
  // Size before set_model measures the font.
  static constexpr int kWidth = 414;
  static constexpr int kHeaderHeight = 30;
  static constexpr int kLineHeight = 18;
  static constexpr int kMaxLines = 12;
  // Font height plus these give the header and line heights.
  static constexpr int kHeaderPadding = 12;
  static constexpr int kLinePadding = 4;
  // The pixel size of the peek's text.
  static constexpr int kFontPixelSize = 12;
  // In active mode the buttons move left by the close button's width.
  static constexpr int kCloseButtonWidth = 22;

  explicit DiffPeekPopover(QWidget* parent);
  ~DiffPeekPopover() override;

  // Shows `model`: the tooltip says whether Stage works, the heights follow
  // the font, the size hint is updated and the peek repainted.
  void set_model(const PeekModel& model);
  const PeekModel& model() const { return model_; }
  // Header and line heights again from the current font.
  void relayout();
  // Switches the model's active flag; focus and the application filter
  // follow at the next apply_active_mode.
  void set_pinned(bool pinned);
  // Active: raised, activated, focused, the application filter installed
  // (once). Hover: the filter removed.
  void apply_active_mode();
  bool filter_installed() const { return filter_installed_; }

  // width x (header + footer + lines + 16); at most kMaxLines lines listed,
  // plus one for the note on those left out.
  QSize sizeHint() const override;
  QRect stage_rect() const;
  QRect revert_rect() const;
  // Null in hover mode.
  QRect close_rect() const;
  int header_height() const { return header_height_; }
  int line_height() const { return line_height_; }

 signals:
  void revertRequested();
  void stageRequested();
  void dismissed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Right edge the buttons are placed from, and their top.
  int buttons_right() const;
  int buttons_top() const;
  void dismiss();
  void remove_filter();

  PeekModel model_;
  int width_ = kWidth;
  int header_height_ = kHeaderHeight;
  int line_height_ = kLineHeight;
  int max_lines_ = kMaxLines;
  bool filter_installed_ = false;
};

}  // namespace kiv_app
