// The program's application object. Besides being the QApplication it
// collects the file-open requests that reach the process as events and holds
// them until the main window can take them: start-up connects
// filesOpenRequested and then calls flushPending once.
//
//   EditorApplication app(argc, argv);
//   ... build the window ...
//   QObject::connect(&app, &EditorApplication::filesOpenRequested, &window, ...);
//   app.flushPending();  // what arrived so far, as one signal
//
// GUI thread only.
#pragma once

#include <QApplication>
#include <QList>
#include <QString>
#include <QStringList>

namespace kiv_app {

class EditorApplication : public QApplication {
  Q_OBJECT

 public:
  EditorApplication(int& argc, char** argv);

  // A file-open event adds its file (or else its URL's local file) to the
  // pending paths and is consumed; one naming neither is consumed silently.
  // Once ready, the first path after an empty list schedules one flush on the
  // next event-loop turn, so a burst of events becomes one signal.
  bool event(QEvent* e) override;

  // Marks the object ready and reports what is pending at once.
  void flushPending();

 signals:
  // Paths in the order their events arrived; never empty.
  void filesOpenRequested(const QList<QString>& paths);

 private:
  // Empties pending_paths and reports them when there were any.
  void flush();

  QStringList pending_paths;
  bool ready = false;
};

}  // namespace kiv_app
