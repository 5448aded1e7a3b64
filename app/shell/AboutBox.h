// Help > About: the program's name, version and maker, the terms under
// which it uses Qt, and buttons to the legal documents of the installation
// and to Qt's sources. The documents live in share/kiv beside the program's
// folder (<application folder>/../share/kiv, in the build folder as when
// installed), with the licence texts in its "licenses" folder.
//
//   AboutBox::show_modal(window);                              // Help > About
//   AboutBox::open_legal_doc(window, AboutBox::kLgplCompliance);
//
// Documents and addresses open with the desktop's handler (xdg-open), or
// with what set_url_opener installed. GUI thread only.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace kiv_app {

class AboutBox {
  // Its texts are the Help menu's.
  Q_DECLARE_TR_FUNCTIONS(kiv_app::MainWindow)

 public:
  // Product data, fixed at build time.
  static constexpr char kMakerLine[] = "© 2026 Jexa";
  static constexpr char kLegalContact[] = "legal@jexa.example";
  // Where the Qt project keeps the sources of every release.
  static constexpr char kQtArchiveLocation[] = "https://download.qt.io/";
  // The documents the box offers, in the legal folder.
  static constexpr char kThirdPartyNotices[] = "THIRD-PARTY-NOTICES.txt";
  static constexpr char kLgplCompliance[] = "LGPL-COMPLIANCE.txt";

  // Opens a document or an address; false when nothing could.
  using UrlOpener = std::function<bool(const QUrl&)>;
  // Installs what opens documents and addresses in place of the desktop's
  // handler (tests); an empty one restores that. Returns the previous one.
  static UrlOpener set_url_opener(UrlOpener opener);

  // The sources of the Qt the program runs on: the archive location, then
  // "archive/qt/<major.minor>/<version>/single/".
  static QString qt_source_address();
  // <application folder>/../share/kiv, cleaned.
  static QString legal_folder();

  // The box, modal over `parent`; after it closes, what its button asks for.
  static void show_modal(QWidget* parent);
  // Opens `file_name` of the legal folder, or tells, over `parent`, that it
  // is missing and whom to ask for it.
  static void open_legal_doc(QWidget* parent, const QString& file_name);
};

}  // namespace kiv_app
