// The richrun_codec plug-in's reader and writer entries. Like every entry
// they zero their output record first, return 0 or a negative
// EDITOR_ERR_* code, throw nothing and write no log line; what they hand
// out comes from malloc and goes back through the record's `free`
// (plugins/richtext/RichResult.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/PluginAPI.h"

namespace rtf_plugin {

// rich_read: the RTF as HTML (kind 1, format "rtf") with its pictures.
// -3 for a null `out`, null bytes with a length, or input that does not
// start with "{\rtf" after leading white space; -6 when memory runs out,
// a picture's copy included. `out` holds nothing unless the call returns 0.
int rtf_rich_read(const std::uint8_t* bytes, std::size_t length, EditorRichResult* out);

// rich_write: the record's document as RTF (RtfWrite.h). -3 for a null
// argument, -6 when memory runs out.
int rtf_rich_write(const EditorRichDocument* doc, EditorBuffer* out);

}  // namespace rtf_plugin
