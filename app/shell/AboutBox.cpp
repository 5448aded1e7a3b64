/*
 * Shows the modal About box and then opens whichever legal document or source page its buttons
 * asked for. Both kinds of target end in open_url, which uses the installed opener or, when there
 * is none, the desktop's handler. Documents are looked up in a folder relative to the executable,
 * and a missing one produces a warning box instead.
 */
#include "app/shell/AboutBox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QtGlobal>

#include <utility>

#include "app/shell/Modal.h"
#include "app/shell/Version.h"

namespace kiv_app {
namespace {

// Returned by reference so that set_url_opener can replace the one shared instance, which is
// created on first use.
AboutBox::UrlOpener& installed_opener() {
  static AboutBox::UrlOpener opener;
  return opener;
}

void open_url(const QUrl& url) {
  const AboutBox::UrlOpener& opener = installed_opener();
  const bool opened = opener ? opener(url) : QDesktopServices::openUrl(url);
  // A failed opening is only logged; the user sees no message.
  if (!opened) qWarning("About: could not open %s", qUtf8Printable(url.toDisplayString()));
}

}  // namespace

// Hands back the previous opener, so a caller can restore it later.
AboutBox::UrlOpener AboutBox::set_url_opener(UrlOpener opener) {
  return std::exchange(installed_opener(), std::move(opener));
}

QString AboutBox::qt_source_address() {
  // qVersion() reports the Qt library loaded at run time, so after a library swap the address
  // follows the new one. A version a.b.c gives the path a.b/a.b.c.
  const QString version = QString::fromLatin1(qVersion());
  const QString major_minor = version.section(QLatin1Char('.'), 0, 1);
  return QLatin1String(kQtArchiveLocation) + QStringLiteral("archive/qt/") + major_minor + QLatin1Char('/') +
         version + QStringLiteral("/single/");
}

QString AboutBox::legal_folder() {
  // An executable in /opt/kiv/bin gives /opt/kiv/share/kiv. cleanPath resolves the ".." in the
  // text alone, so the folder need not exist.
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/kiv"));
}

void AboutBox::show_modal(QWidget* parent) {
  QMessageBox box(parent);
  box.setWindowTitle(tr("About Kiv"));
  box.setTextFormat(Qt::RichText);
  box.setText(QStringLiteral("<b>Kiv</b><br>") + tr("Version %1").arg(QLatin1String(kApplicationVersion)) +
              QStringLiteral("<br>") + QString::fromUtf8(kMakerLine));
  // Kept in a variable so the address shown in the text and the one opened by the button are the
  // same.
  const QString address = qt_source_address();
  box.setInformativeText(
      tr("This program uses the Qt toolkit %1 under the terms of the GNU Lesser General Public License version 3 "
         "(LGPLv3). Qt is linked dynamically, and you may replace the Qt libraries shipped with this program with "
         "your own interface-compatible builds.<br><br>Qt source code: %2<br><br>Full licence texts are in the "
         "<i>licenses</i> folder of this installation.")
          .arg(QString::fromLatin1(qVersion()), address));
  QPushButton* notices = box.addButton(tr("Third-Party Notices…"), QMessageBox::ActionRole);
  QPushButton* lgpl = box.addButton(tr("LGPL Compliance…"), QMessageBox::ActionRole);
  QPushButton* sources = box.addButton(tr("Qt Sources"), QMessageBox::ActionRole);
  box.setDefaultButton(box.addButton(QMessageBox::Close));
  modal::exec(box);

  // The buttons belong to the box, so the comparison happens while it is still in scope. Close
  // matches no branch and opens nothing.
  const QAbstractButton* clicked = box.clickedButton();
  if (clicked == notices) open_legal_doc(parent, QLatin1String(kThirdPartyNotices));
  else if (clicked == lgpl) open_legal_doc(parent, QLatin1String(kLgplCompliance));
  else if (clicked == sources) open_url(QUrl(address));
}

void AboutBox::open_legal_doc(QWidget* parent, const QString& file_name) {
  const QDir folder(legal_folder());
  // A missing folder leaves the path empty and so ends in the same warning as a missing file.
  const QString path = folder.exists() ? folder.filePath(file_name) : QString();
  if (!path.isEmpty() && QFileInfo::exists(path)) {
    open_url(QUrl::fromLocalFile(path));
    return;
  }
  QMessageBox box(QMessageBox::Warning, tr("Document not found"),
                  tr("%1 is missing from this installation.").arg(file_name) + QStringLiteral("\n\n") +
                      tr("Please ask %1 for a copy.").arg(QLatin1String(kLegalContact)),
                  QMessageBox::Ok, parent);
  modal::exec(box);
}

}  // namespace kiv_app
