#include "plugins/sheetview/KivPrintDelegate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QTimer>
#include <QWebEnginePage>

namespace sheetview {
namespace {

constexpr qreal kMarginPt = 36;
// How long a quit waits for the prints of views whose widgets are gone.
constexpr int kQuitWaitMs = 10000;

// A4 portrait with the same margin on every side.
QPageLayout page_layout() {
  return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                     QMarginsF(kMarginPt, kMarginPt, kMarginPt, kMarginPt), QPageLayout::Point);
}

}  // namespace

KivPrintDelegate::KivPrintDelegate(QWebEnginePage* page) : page_(page) {
  connect(page, &QWebEnginePage::pdfPrintingFinished, this, &KivPrintDelegate::printingFinished);
}

void KivPrintDelegate::print(const QString& path, std::function<void(bool)> on_done) {
  queue_.append({path, std::move(on_done)});
  if (queue_.size() == 1) startNext();
}

void KivPrintDelegate::retireWith(QObject* holder) {
  setParent(holder);
  retired_holder_ = holder;
  // A page still there when the engine shuts down at exit takes the program
  // down with it, so a quit lets the prints end first.
  if (auto* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, &KivPrintDelegate::finishBeforeQuit);
  releaseWhenIdle();
}

void KivPrintDelegate::finishBeforeQuit() {
  if (!printing()) return;
  QEventLoop loop;
  connect(this, &KivPrintDelegate::idle, &loop, &QEventLoop::quit);
  QTimer::singleShot(kQuitWaitMs, &loop, &QEventLoop::quit);
  loop.exec();
}

void KivPrintDelegate::startNext() {
  if (page_ && !queue_.isEmpty()) page_->printToPdf(queue_.first().first, page_layout());
}

void KivPrintDelegate::printingFinished(const QString& path, bool success) {
  // Only the print this delegate started.
  if (queue_.isEmpty() || queue_.first().first != path) return;
  const std::function<void(bool)> on_done = queue_.takeFirst().second;
  startNext();
  if (on_done) on_done(success);
  releaseWhenIdle();
}

void KivPrintDelegate::releaseWhenIdle() {
  if (!retired_holder_ || printing()) return;
  // Later, not inside the engine's report of the print.
  retired_holder_->deleteLater();
  emit idle();
}

}  // namespace sheetview
