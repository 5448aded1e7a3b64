// What the change peek shows of one changed-line block: the committed lines,
// the lines now in the buffer and which of its actions apply. A value type;
// the editor tab fills one from the provider's peek record and hands it to
// DiffPeekPopover::set_model.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace kiv_app {

struct PeekModel {
  // Block kinds, as the provider reports them.
  static constexpr std::int32_t kAdded = 0;
  static constexpr std::int32_t kChanged = 1;
  static constexpr std::int32_t kRemoved = 2;

  QString title;               // the committed side's label, shown as "HEAD · %1"
  std::int32_t kind = kChanged;
  QList<QString> old_lines;    // the block as committed
  QList<QString> new_lines;    // the block as it is in the buffer
  bool active = false;         // opened by a click: focus, close button, outside clicks and Escape close it
  bool revert_allowed = true;  // the Revert button is shown and works
  bool stage_allowed = false;  // the Stage button works; drawn greyed otherwise

  friend bool operator==(const PeekModel&, const PeekModel&) = default;
};

}  // namespace kiv_app
