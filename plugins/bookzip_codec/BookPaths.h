// References inside a book are URLs relative to the file that holds them:
// a manifest href to the package document's folder, an image source to its
// chapter's folder. These turn such a reference into the zip entry it names.
//
//   richtext::resolve_reference(u"OEBPS/Text/c1.xhtml"_s, u"../Images/a%20b.png"_s,
//                               [&](const QString& name) { return zip.find(name); });
//   // "OEBPS/Images/a b.png", when the archive has it
//   richtext::relative_reference(u"OEBPS/Text/c1.xhtml"_s, u"OEBPS/Images/a b.png"_s);
//   // "../Images/a%20b.png", the way back
#pragma once

#include <QString>
#include <QUrl>

namespace richtext {

// The folder part of an entry name, up to and including its last '/'; empty
// for a name at the root.
QString folder_of(const QString& entry);

// Whether `reference` starts with a URL scheme ("http:", "epub:", "data:").
bool has_url_scheme(const QString& reference);

// The entry name `path` (a relative URL path, not decoded) names from the
// entry `base`: a leading '/' starts at the root, "." and empty steps are
// dropped, ".." climbs one folder. Empty when it climbs above the root or
// names nothing.
QString resolve_path(const QString& base, const QString& path);

// The entry `reference` names from the entry `base`, as `accept` knows it:
// the reference as written, else percent-decoded. Empty for a reference
// with a scheme or a fragment ('#'), and when neither form is accepted.
template <typename Accept>
QString resolve_reference(const QString& base, const QString& reference, Accept&& accept) {
  if (reference.isEmpty() || reference.contains(u'#') || has_url_scheme(reference)) return {};
  const QString plain = resolve_path(base, reference);
  if (!plain.isEmpty() && accept(plain)) return plain;
  const QString decoded_reference = QUrl::fromPercentEncoding(reference.toUtf8());
  if (decoded_reference == reference) return {};
  const QString decoded = resolve_path(base, decoded_reference);
  if (!decoded.isEmpty() && accept(decoded)) return decoded;
  return {};
}

// The reference from the entry `base` to the entry `target` that
// resolve_reference turns back into `target`: "../" for each folder of
// `base` that `target` is not in, then the rest of `target`'s path, each
// step percent-encoded where a URL path needs it (so a ':' cannot read as a
// scheme, nor a '#' or '?' end the path).
QString relative_reference(const QString& base, const QString& target);

}  // namespace richtext
