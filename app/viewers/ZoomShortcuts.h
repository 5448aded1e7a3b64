// The zoom keys every document view with a ZoomModel answers: Ctrl+0 actual
// size, Ctrl+1 fit width, Ctrl+2 whole page, and the platform's zoom in and
// out beside Ctrl+= and Ctrl+-.
//
//   const QList<QKeySequence> taken = add_zoom_shortcuts(this, zoom_model_);
#pragma once

#include <QKeySequence>
#include <QList>

class QWidget;

namespace kiv_app {

class ZoomModel;

// Adds the zoom keys to `owner` as actions on `model`, live only while the
// focus is inside `owner`: another tab's editor keeps its own meaning of
// these keys. A sequence the platform repeats is given once, as Qt treats a
// sequence given twice as ambiguous and runs neither. Returns the sequences
// taken.
QList<QKeySequence> add_zoom_shortcuts(QWidget* owner, ZoomModel* model);

}  // namespace kiv_app
