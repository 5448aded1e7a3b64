// A document the web renderer serves through its private "kiv-doc" scheme:
// the entry page from memory, every other file from below a root folder, all
// under one content-security policy. The caller fills it, the renderer keeps
// its own copy.
//
//   WebDocument document;
//   document.html = page_bytes;
//   document.root = folder;
//   document.entry = QStringLiteral("index.html");
//   renderer->load_document(view, document);
//
// Qt values only; shared by the application and the web plug-ins.
#pragma once

#include <QByteArray>
#include <QString>

struct WebDocument {
  // The entry page's bytes, served from memory as UTF-8 HTML.
  QByteArray html;
  // The folder every request but the entry's is served from.
  QString root;
  // The entry page's path relative to root, as it follows "kiv-doc://doc/" in
  // a request URL once percent-decoded ("sub dir/page.html").
  QString entry;
  // The Content-Security-Policy of every answer; empty means "default-src 'none'".
  QByteArray csp;
  // The page may run its own scripts.
  bool allow_scripts = false;
};
