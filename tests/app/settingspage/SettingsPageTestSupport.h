// Finding the rows of a built settings page by their label, and clicking
// the painted controls at the positions their geometry gives.
#pragma once

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QtTest>

#include "app/settingspage/Segmented.h"
#include "app/settingspage/Stepper.h"

namespace settings_page_test {

// The rows of `page` ("settingsRow"), in the order they were built.
inline QList<QWidget*> rows_of(QWidget* page) {
  return page->findChildren<QWidget*>(QStringLiteral("settingsRow"));
}

// The label texts of a row: the label, then the hint when it has one.
inline QStringList texts_of(QWidget* row) {
  QStringList texts;
  auto* layout = static_cast<QHBoxLayout*>(row->layout());
  QLayout* text_column = layout->itemAt(0)->layout();
  for (int i = 0; i < text_column->count(); ++i)
    if (auto* label = qobject_cast<QLabel*>(text_column->itemAt(i)->widget())) texts.append(label->text());
  return texts;
}

// The control at the right of the row whose label is `label` (the n-th such
// row, counting from 0), or null.
inline QWidget* control_of(QWidget* page, const QString& label, int nth = 0) {
  for (QWidget* row : rows_of(page)) {
    if (texts_of(row).value(0) != label) continue;
    if (nth-- > 0) continue;
    return row->layout()->itemAt(1)->widget();
  }
  return nullptr;
}

template <typename Control>
Control* control(QWidget* page, const QString& label, int nth = 0) {
  return qobject_cast<Control*>(control_of(page, label, nth));
}

// A click in the middle of option `index` of `segmented`.
inline void click_segment(kiv_app::Segmented* segmented, int index) {
  QFont font;
  font.setPixelSize(kiv_app::Segmented::kTextPixels);
  const QFontMetrics metrics(font);
  int x = 1;
  for (int i = 0; i < index; ++i)
    x += metrics.horizontalAdvance(segmented->options()[i]) + kiv_app::Segmented::kSegmentPadding;
  segmented->resize(segmented->sizeHint());
  QTest::mouseClick(segmented, Qt::LeftButton, {}, QPoint(x + 2, segmented->height() / 2));
}

// A click on the plus (up) or minus button of `stepper`.
inline void click_step(kiv_app::Stepper* stepper, bool up) {
  QTest::mouseClick(stepper, Qt::LeftButton, {},
                    QPoint(up ? stepper->width() - 3 : 2, stepper->height() / 2));
}

// Whether the platform settings hold `key` (a default is not stored).
inline bool stored(QLatin1StringView key) { return QSettings().contains(QString(key)); }

}  // namespace settings_page_test
