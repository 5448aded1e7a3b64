// The program's own start (start_main_window) for the session kill test, run
// offscreen with the files named on the command line. Once the session
// restore has finished it prints the tab strip and "restored"; from then on
// it works one instruction per line of standard input:
//
//   type <text>   types <text> into the current text or rich-text tab
//                 ("\n" is Return)
//   new           File > New
//   open <path>   opens <path> as the command line would
//   list          prints the tab strip again
//
// and answers each with "done". The tab strip is one line per tab, in strip
// order: "tab " and a JSON object with "label" (the strip's text), "title",
// "path", "dirty", "text" (a rich-text tab's as plain text), "recovery"
// (the tab's recovery id) and "current".
// A modal dialog is rejected and named on standard output, since nobody
// could answer it.
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTest>

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/shell/EditorApplication.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Modal.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/StartUp.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/view/TextView.h"
#include "app/viewers/PaperTextEdit.h"
#include "app/viewers/RichEditorWidget.h"
#include "tests/app/editor/RecoveryTestSupport.h"

namespace {

void say(const QByteArray& line) {
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void print_tabs(kiv_app::MainWindow& window) {
  const auto* strip = window.findChild<kiv_app::EditorTabWidget*>();
  for (int i = 0; strip != nullptr && i < strip->count(); ++i) {
    const auto* tab = qobject_cast<const kiv_app::DocumentTab*>(strip->widget(i));
    if (tab == nullptr) continue;
    const auto* text_tab = qobject_cast<const kiv_app::EditorWidget*>(tab);
    const auto* rich_tab = qobject_cast<const kiv_app::RichEditorWidget*>(tab);
    QString text;
    if (text_tab != nullptr) text = QString::fromStdString(recovery_test::text_of(*text_tab));
    if (rich_tab != nullptr) text = rich_tab->document()->toPlainText();
    const QJsonObject line{
        {"label", strip->tabText(i)},
        {"title", tab->title},
        {"path", tab->path_empty() ? QString() : kiv_app::to_qstring(tab->current_path())},
        {"dirty", tab->is_dirty()},
        {"text", text},
        {"recovery", tab->recovery_id},
        {"current", i == strip->currentIndex()},
    };
    say("tab " + QJsonDocument(line).toJson(QJsonDocument::Compact));
  }
}

void type_into_current(kiv_app::MainWindow& window, const QString& text) {
  QWidget* view = nullptr;
  if (kiv_app::EditorWidget* tab = window.current_editor()) view = tab->view();
  if (auto* rich = qobject_cast<kiv_app::RichEditorWidget*>(window.current_tab())) view = rich->paper_view();
  if (view == nullptr) return;
  const QStringList lines = QString(text).replace(QLatin1String("\\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, lines[i]);
  }
}

void work(kiv_app::MainWindow& window, const QString& line) {
  const QString command = line.section(QLatin1Char(' '), 0, 0);
  const QString argument = line.section(QLatin1Char(' '), 1);
  if (command == QLatin1String("type")) type_into_current(window, argument);
  if (command == QLatin1String("new")) window.on_action_new();
  if (command == QLatin1String("open")) window.open_path(argument);
  if (command == QLatin1String("list")) print_tabs(window);
  say("done");
}

}  // namespace

int main(int argc, char** argv) {
  // As kiv does, for the web views of the plug-ins it loads.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  kiv_app::EditorApplication app(argc, argv);
  kiv_app::prepare_application();
  kiv_app::modal::set_answerer([](QDialog& dialog) {
    say("unanswered modal dialog " + dialog.windowTitle().toUtf8());
    return static_cast<int>(QDialog::Rejected);
  });
  QStringList paths = QCoreApplication::arguments();
  paths.removeFirst();

  kiv_app::SingleInstance instance(kiv_app::single_instance_name());
  if (instance.sendToRunning(paths)) return 2;
  instance.startPrimary();
  std::unique_ptr<kiv_app::MainWindow> window = kiv_app::start_main_window(app, instance, paths);

  QByteArray pending;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  input.setEnabled(false);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[4096];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
      input.setEnabled(false);
      return;
    }
    pending.append(buffer, got);
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
      const QString line = QString::fromUtf8(pending.left(end));
      pending.remove(0, end + 1);
      work(*window, line);
    }
  });
  QObject::connect(window.get(), &kiv_app::MainWindow::sessionRestoreFinished, window.get(), [&] {
    print_tabs(*window);
    say("restored");
    input.setEnabled(true);
  });
  return QCoreApplication::exec();
}
