// The name a user sees for each text encoding: in the status bar, the
// encoding menus and prompts and the settings page. Only "UTF-8 with BOM" is
// translated (context "EncodingNames"); the others read the same in every
// language.
//
//   status->setEncoding(encoding_display_name(document.encoding()));
#pragma once

#include <QString>

#include "editor/encoding/TextEncoding.h"

namespace kiv_app {

// "UTF-8" also for a value outside the enumeration.
QString encoding_display_name(editor::encoding::TextEncoding encoding);

}  // namespace kiv_app
