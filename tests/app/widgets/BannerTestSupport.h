// What the banner tests share: a label banner shown in a window of the
// chrome colour with its buttons by object name, and how far apart two
// painted colours are.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace banner_test {

// The sum of the red, green and blue differences.
inline int distance(const QColor& a, const QColor& b) {
  return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

template <typename Banner>
struct InWindow {
  InWindow() {
    window.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    banner = new Banner(&window);
    column->addWidget(banner);
    column->addStretch();
    window.resize(700, 120);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) qFatal("banner window not exposed");
  }

  QPushButton* button(const QLatin1StringView name) const {
    auto* found = banner->template findChild<QPushButton*>(QString(name));
    if (!found) qFatal("no button %s", name.data());
    return found;
  }
  QString text() const { return banner->template findChild<QLabel*>()->text(); }

  QWidget window;
  Banner* banner;
};

}  // namespace banner_test
