// The main window's tab widget of document tabs. Its bar is an EditorTabBar,
// whose own close cross stands in for Qt's close buttons, and it reports
// every insertion and removal of a tab.
//
//   auto* tabs = new EditorTabWidget(this);
//   connect(tabs, &EditorTabWidget::tabsChanged, this, &MainWindow::save_session_tabs);
//   connect(tabs, &QTabWidget::tabCloseRequested, this, &MainWindow::close_tab);
#pragma once

#include <QTabWidget>

namespace kiv_app {

class EditorTabWidget : public QTabWidget {
  Q_OBJECT

 public:
  explicit EditorTabWidget(QWidget* parent = nullptr);

 signals:
  // A tab was inserted or removed; the base class has already handled it.
  void tabsChanged();

 protected:
  void tabInserted(int index) override;
  void tabRemoved(int index) override;
};

}  // namespace kiv_app
