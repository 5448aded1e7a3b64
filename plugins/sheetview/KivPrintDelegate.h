// Prints one web page to PDF files, one print at a time, and hands each
// result to the completion its print was asked with. The engine takes a
// second print of a page that is still printing as a failure, and the page
// then prints nothing more, so later prints wait their turn.
//
//   KivPrintDelegate printer(page);
//   printer.print(path, [](bool written) { report(written); });
//
// GUI thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>

class QWebEnginePage;

namespace sheetview {

class KivPrintDelegate : public QObject {
  Q_OBJECT

 public:
  explicit KivPrintDelegate(QWebEnginePage* page);

  // Prints the page to path (replacing any file there) once the prints asked
  // before have ended; on_done gets the engine's success flag later, through
  // the event loop, and never when the page is gone first.
  void print(const QString& path, std::function<void(bool)> on_done);

  // A print is running or waiting.
  bool printing() const { return !queue_.isEmpty(); }

  // Takes the place of this delegate's owner: becomes a child of holder
  // (which holds the page) and deletes holder once no print is left, at once
  // when none is. A quit of the application waits (a while) for those
  // prints to end.
  void retireWith(QObject* holder);

 signals:
  // Retired, with no print left: holder is on its way out.
  void idle();

 private:
  void startNext();
  void printingFinished(const QString& path, bool success);
  void releaseWhenIdle();
  void finishBeforeQuit();

  QPointer<QWebEnginePage> page_;
  // The print running first, then those waiting.
  QList<std::pair<QString, std::function<void(bool)>>> queue_;
  QObject* retired_holder_ = nullptr;
};

}  // namespace sheetview
