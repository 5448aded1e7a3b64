/*
 * Writes what the window says about the current tab: its title, the segments of the status bar and
 * the look of the update button. The title and the segments are computed afresh from the current
 * tab on each call, so they have to be called again when that tab or its state changes. The status
 * bar keeps what it was last given, which is why the text editor path and the viewer path each
 * clear segments the other may have filled.
 */
#include <QFileInfo>
#include <QToolButton>

#include "app/editor/EditorWidget.h"
#include "app/io/FsPath.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/EditorTabWidget.h"
#include "app/theme/ThemeManager.h"
#include "app/viewers/RichEditorWidget.h"
#include "app/theme/ThemeStyle.h"
#include "app/viewers/PdfViewerWidget.h"
#include "app/widgets/EditorStatusBar.h"
#include "app/widgets/EncodingDisplayName.h"
#include "app/widgets/VectorIcon.h"

namespace kiv_app {

namespace {

// " — " with an em dash: between the tab, the project and the product.
const QString kTitleSeparator = QStringLiteral(" \u2014 ");

// The extension in capitals without its dot: notes.md gives MD and a.tar.gz gives GZ. A tab with
// no path, a file with no extension or a name ending in a bare dot falls back to TEXT.
QString format_of(const DocumentTab& tab) {
  if (!tab.path_empty()) {
    QString extension = to_qstring(tab.current_path().extension());
    if (extension.startsWith(u'.')) extension.remove(0, 1);
    if (!extension.isEmpty()) return extension.toUpper();
  }
  return QStringLiteral("TEXT");
}

// LF also serves for any kind not listed.
QString eol_text(editor::EolKind eol) {
  switch (eol) {
    case editor::EolKind::Crlf:
      return QStringLiteral("CRLF");
    case editor::EolKind::Cr:
      return QStringLiteral("CR");
    default:
      return QStringLiteral("LF");
  }
}

bool is_utf8(editor::encoding::TextEncoding encoding) {
  return encoding == editor::encoding::TextEncoding::Utf8 || encoding == editor::encoding::TextEncoding::Utf8Bom;
}

}  // namespace

// The file name wins over the tab's own title, which is used only while there is no path. The tab
// must not be null.
QString MainWindow::display_name(const DocumentTab* tab) {
  if (!tab->path_empty()) return QFileInfo(to_qstring(tab->current_path())).fileName();
  return tab->title.isEmpty() ? QStringLiteral("[Untitled]") : tab->title;
}

// Built from the right, so the product name always comes last. A changed main.cpp in project Demo
// reads "main.cpp* — Demo — " and then the product; without a project or a tab that part drops out
// along with its separator.
void MainWindow::update_title() {
  QString base = kProductName;
  if (const OpenProject* project = projects.find(current_project())) base = project->name + kTitleSeparator + base;
  const DocumentTab* tab = current_tab();
  if (tab == nullptr) {
    setWindowTitle(base);
    return;
  }
  setWindowTitle(display_name(tab) + (tab->is_dirty() ? QStringLiteral("*") : QString()) + kTitleSeparator + base);
}

void MainWindow::update_status_segments() {
  if (status_segments == nullptr) return;
  const DocumentTab* tab = current_tab();
  if (tab == nullptr) {
    status_segments->clear();
    return;
  }
  status_segments->setFormat(format_of(*tab));
  if (const EditorWidget* editor = current_editor()) {
    const editor::Document& document = *editor->document();
    status_segments->setEol(eol_text(editor->current_eol()));
    // The suffix needs both conditions: a raw-bytes document in UTF-8, with or without a byte
    // order mark, shows the plain encoding name.
    const QString encoding = encoding_display_name(editor->current_encoding());
    // A mapped file shows its bytes as they are: a code page's text is not
    // decoded for display.
    status_segments->setEncoding(document.raw_bytes() && !is_utf8(editor->current_encoding())
                                     ? tr("%1 · not decoded").arg(encoding)
                                     : encoding);
    status_segments->setEncodingInteractive(true);
    switch (document.mode()) {
      case editor::DocumentMode::LargeText:
        status_segments->setLargeText(true, QStringLiteral("LargeText"));
        break;
      case editor::DocumentMode::HugeSlice:
        status_segments->setLargeText(true, QStringLiteral("HugeSlice"));
        break;
      // Switches off the marker a large file shown before may have left.
      default:
        status_segments->setLargeText(false, QString());
        break;
    }
    const LineColumn caret = editor->cursor_line_col();
    // Line and column are passed on as the editor gives them, with no offset added here.
    status_segments->setLineCol(static_cast<int>(caret.line), static_cast<int>(caret.column));
    if (editor->branch().isEmpty())
      status_segments->clearBranch();
    else
      status_segments->setBranch(editor->branch());
    status_segments->clearWords();
    status_segments->clearPageInfo();
    status_segments->clearImageInfo();
  } else {
    // The tab is not a text editor, so segments that describe text are emptied and the encoding
    // can no longer be clicked.
    status_segments->clearBranch();
    status_segments->setEol(QString());
    status_segments->setLargeText(false, QString());
    status_segments->setEncodingInteractive(false);
    show_viewer_status(tab);
    // qobject_cast gives null for another type, so a tab that is neither rich text nor PDF ends
    // with both words and page info cleared.
    if (const auto* rich = qobject_cast<const RichEditorWidget*>(tab))
      status_segments->setWords(rich->word_count());
    else
      status_segments->clearWords();
    if (const auto* pdf = qobject_cast<const PdfViewerWidget*>(tab))
      status_segments->setPageInfo(pdf->current_page(), pdf->page_count());
    else
      status_segments->clearPageInfo();
  }
  // Applies to both kinds of tab, so it stands after the branches.
  status_segments->setReadOnly(tab->is_read_only(), QString());
}

// The colours are written into the icon and the style sheet as fixed values, so a theme change
// shows only after another call.
void MainWindow::apply_update_pill_theme() {
  if (update_pill == nullptr) return;
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  const QString accent = tokens.accent.name();
  update_pill->setIconSize(QSize(kPillIconSize, kPillIconSize));
  update_pill->setIcon(
      vector_icon(QStringLiteral("<circle cx='12' cy='12' r='7' fill='%1'/>").arg(accent), tokens.accent, kPillIconSize));
  // Each arg() fills the lowest marker left, so the calls must keep this order: border colour,
  // radius, background, text colour. The selector matches by object name, so the button has to be
  // named updatePill.
  update_pill->setStyleSheet(
      QStringLiteral("QToolButton#updatePill { border:1px solid %1; border-radius:%2px; background:%3; color:%4; "
                     "padding:2px 8px; }")
          .arg(accent)
          .arg(tokens.radius)
          .arg(css_rgba(tokens.accentDim))
          .arg(accent));
}

}  // namespace kiv_app
