/*
 * Maps each text encoding to its label with one switch that keeps no state; a translated label is
 * looked up again on every call.
 */
#include "app/widgets/EncodingDisplayName.h"

#include <QCoreApplication>

namespace kiv_app {

QString encoding_display_name(editor::encoding::TextEncoding encoding) {
  using editor::encoding::TextEncoding;
  // There is no default label, so a compiler that checks enum switches can report an encoding
  // added without a name.
  switch (encoding) {
    case TextEncoding::Utf8:
      return QStringLiteral("UTF-8");
    case TextEncoding::Utf8Bom:
      return QCoreApplication::translate("EncodingNames", "UTF-8 with BOM");
    case TextEncoding::Utf16Le:
      return QStringLiteral("UTF-16 LE");
    case TextEncoding::Utf16Be:
      return QStringLiteral("UTF-16 BE");
    case TextEncoding::Windows1251:
      return QStringLiteral("Windows-1251");
    case TextEncoding::Cp866:
      return QStringLiteral("CP866");
    case TextEncoding::Windows1252:
      return QStringLiteral("Windows-1252");
  }
  return QStringLiteral("UTF-8");
}

}  // namespace kiv_app
