// Helpers of the document viewers' tests: the shared pixel checks under
// this namespace, and a field that counts its keys.
//
//   QCOMPARE_LE(distance(image.pixelColor(x, y), over(tokens.hover, tokens.panel)), 3);
#pragma once

#include <QKeyEvent>
#include <QLineEdit>

#include "PixelChecks.h"

namespace viewer_test {

// The pixel checks the viewers' tests share with the other areas' tests.
using kiv_app_test::count_near;
using kiv_app_test::count_tinted;
using kiv_app_test::distance;
using kiv_app_test::halfway;
using kiv_app_test::over;

// A field that counts the keys reaching it: a popup's filter must take
// Escape before any widget sees it.
class KeyCounter : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  int keys = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    ++keys;
    QLineEdit::keyPressEvent(event);
  }
};

}  // namespace viewer_test
