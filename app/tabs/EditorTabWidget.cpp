#include "app/tabs/EditorTabWidget.h"

#include "app/tabs/EditorTabBar.h"

namespace kiv_app {

EditorTabWidget::EditorTabWidget(QWidget* parent) : QTabWidget(parent) {
  auto* bar = new EditorTabBar(this);
  setTabBar(bar);
  setDocumentMode(true);
  // The bar draws its own cross; Qt's close buttons would sit on top of it.
  setTabsClosable(false);
  connect(bar, &QTabBar::tabCloseRequested, this, &QTabWidget::tabCloseRequested);
}

void EditorTabWidget::tabInserted(int index) {
  QTabWidget::tabInserted(index);
  emit tabsChanged();
}

void EditorTabWidget::tabRemoved(int index) {
  QTabWidget::tabRemoved(index);
  emit tabsChanged();
}

}  // namespace kiv_app
