// The parchment_scheme plug-in: a record that carries one theme document,
// warm paper colours in a light and a dark scheme on the slate metrics. The
// host parses the document once when it loads the plug-in; nothing here
// runs.
#include "editor/PluginAPI.h"

namespace {

// Aliases in braces name another value of the same scheme. The syntax
// classes whose colours are aliases read the same in both schemes; they are
// a macro so that the compiler joins them into the document's one literal
// and the record stays a constant.
#define PARCHMENT_ALIASED_SYNTAX \
  R"json("plain": {"color": "{text}", "bold": false, "italic": false, "underline": false},)json" \
  R"json("operator": {"color": "{textDim}", "bold": false, "italic": false, "underline": false},)json" \
  R"json("punctuation": {"color": "{textDim}", "bold": false, "italic": false, "underline": false},)json" \
  R"json("heading": {"color": "{syn.keyword.color}", "bold": true, "italic": false, "underline": false},)json" \
  R"json("link": {"color": "{accent}", "bold": false, "italic": false, "underline": true},)json" \
  R"json("emphasis": {"color": "{text}", "bold": false, "italic": true, "underline": false},)json" \
  R"json("strong": {"color": "{text}", "bold": true, "italic": false, "underline": false},)json" \
  R"json("code_inline": {"color": "{syn.number.color}", "bold": false, "italic": false, "underline": false},)json" \
  R"json("table_header": {"color": "{syn.type.color}", "bold": true, "italic": false, "underline": false})json"

// The raw string needs its own delimiter: values such as "rgba(44,45,48,0.12)" contain a
// parenthesis followed by a quote, which would end a plain raw literal. The macro's last entry has
// no trailing comma because the closing brace of "syn" follows it, while the "variable" line
// before it must keep its comma. Aliases follow their target, so "danger" changes with "del", but
// equal literals are not linked: in the light scheme "del" and "keyword" are both #793534 and have
// to be edited separately. The rgba tints are literals too: 44,45,48 is #2c2d30, the light "text",
// written in decimal.
constexpr const char kThemeJson[] = R"json({
  "id": "paper-gradients",
  "name": "Paper",
  "description": "warm parchment",
  "i18n": {
    "ru": {"description": "тёплый пергамент"},
    "es": {"description": "pergamino cálido"}
  },
  "base": "slate",
  "schemes": [
    {
      "id": "light",
      "bg": "#f4eee4",
      "chrome": "#ebe3d5",
      "chrome2": "#efe8dc",
      "panel": "#efe8dc",
      "elevated": "#faf6ef",
      "overlay": "#faf6ef",
      "border": "rgba(44,45,48,0.12)",
      "borderStrong": "rgba(44,45,48,0.22)",
      "text": "#2c2d30",
      "textDim": "#55575b",
      "textFaint": "#606164",
      "accent": "#2c629c",
      "accentText": "#ffffff",
      "accentDim": "rgba(76,140,204,0.15)",
      "gutter": "#646568",
      "activeLine": "rgba(204,177,139,0.16)",
      "sel": "rgba(76,140,204,0.20)",
      "match": "rgba(204,151,64,0.32)",
      "matchActive": "rgba(204,151,64,0.62)",
      "add": "#4c6a2c",
      "addBg": "rgba(85,116,51,0.11)",
      "del": "#793534",
      "delBg": "rgba(121,53,52,0.09)",
      "warn": "#7c5618",
      "scroll": "rgba(44,45,48,0.20)",
      "rainbow": ["#7c5618", "#2c629c", "#793534", "#4c6a2c", "#6e5335", "#55575b", "#963f38"],
      "sheet": "#faf6ef",
      "sheetInk": "#2c2d30",
      "sheetInkDim": "#55575b",
      "sheetCanvas": "{bg}",
      "syn": {
        "comment": {"color": "#606164", "bold": false, "italic": true, "underline": false},
        "keyword": {"color": "#793534", "bold": true, "italic": false, "underline": false},
        "type": {"color": "#2c629c", "bold": false, "italic": false, "underline": false},
        "string": {"color": "#4c6a2c", "bold": false, "italic": false, "underline": false},
        "number": {"color": "#7c5618", "bold": false, "italic": false, "underline": false},
        "function": {"color": "#6e5335", "bold": false, "italic": false, "underline": false},
        "variable": {"color": "#3b4f66", "bold": false, "italic": false, "underline": false},
)json" PARCHMENT_ALIASED_SYNTAX R"json(
      },
      "hover": "rgba(44,45,48,0.055)",
      "scrim": "rgba(44,45,48,0.16)",
      "diffPillUnstaged": "rgba(44,45,48,0.06)",
      "diffFiller": "rgba(44,45,48,0.03)",
      "placeholderStripe": "rgba(204,177,139,0.22)",
      "placeholderStripeAlt": "rgba(204,177,139,0.10)",
      "shadowDialog": "rgba(44,45,48,0.24)",
      "danger": "{del}",
      "projectMark": "#503a16",
      "fileDots": {
        "csv": "{add}",
        "cpp": "{syn.type.color}",
        "h": "#2f4a6e",
        "md": "{text}",
        "log": "{warn}",
        "txt": "{textFaint}",
        "fb2": "#1d6a60",
        "epub": "#5a4a86",
        "pdf": "{del}",
        "rtf": "#7a3f6a"
      }
    },
    {
      "id": "dark",
      "bg": "#2c2d30",
      "chrome": "#242528",
      "chrome2": "#313236",
      "panel": "#27282b",
      "elevated": "#36373b",
      "overlay": "#343539",
      "border": "rgba(210,217,218,0.09)",
      "borderStrong": "rgba(210,217,218,0.17)",
      "text": "#d2d9da",
      "textDim": "#b4b3b6",
      "textFaint": "#a6a5a7",
      "accent": "#74a9de",
      "accentText": "#17181b",
      "accentDim": "rgba(76,140,204,0.20)",
      "gutter": "#a2a3a5",
      "activeLine": "rgba(210,217,218,0.045)",
      "sel": "rgba(76,140,204,0.30)",
      "match": "rgba(204,151,64,0.30)",
      "matchActive": "rgba(204,151,64,0.58)",
      "add": "#9bb871",
      "addBg": "rgba(155,184,113,0.13)",
      "del": "#dc958d",
      "delBg": "rgba(121,53,52,0.32)",
      "warn": "#cc9740",
      "scroll": "rgba(210,217,218,0.15)",
      "rainbow": ["#cc9740", "#78aade", "#ccb18b", "#d2d9da", "#dc958d", "#9bb871", "#b4b3b6"],
      "sheet": "#333438",
      "sheetInk": "#d2d9da",
      "sheetInkDim": "#b4b3b6",
      "sheetCanvas": "{bg}",
      "syn": {
        "comment": {"color": "#a6a5a7", "bold": false, "italic": true, "underline": false},
        "keyword": {"color": "#dc958d", "bold": true, "italic": false, "underline": false},
        "type": {"color": "#78aade", "bold": false, "italic": false, "underline": false},
        "string": {"color": "#9bb871", "bold": false, "italic": false, "underline": false},
        "number": {"color": "#cc9740", "bold": false, "italic": false, "underline": false},
        "function": {"color": "#ccb18b", "bold": false, "italic": false, "underline": false},
        "variable": {"color": "#b9c4d6", "bold": false, "italic": false, "underline": false},
)json" PARCHMENT_ALIASED_SYNTAX R"json(
      },
      "hover": "rgba(210,217,218,0.04)",
      "scrim": "rgba(0,0,0,0.32)",
      "diffPillUnstaged": "rgba(210,217,218,0.07)",
      "diffFiller": "rgba(210,217,218,0.025)",
      "placeholderStripe": "rgba(210,217,218,0.045)",
      "placeholderStripeAlt": "rgba(210,217,218,0.02)",
      "shadowDialog": "rgba(0,0,0,0.55)",
      "danger": "{del}",
      "projectMark": "#e5c9a2",
      "fileDots": {
        "csv": "{add}",
        "cpp": "{syn.type.color}",
        "h": "#aa9fe0",
        "md": "{text}",
        "log": "{warn}",
        "txt": "{textFaint}",
        "fb2": "#6cc2b4",
        "epub": "#d08fbd",
        "pdf": "{del}",
        "rtf": "{syn.function.color}"
      }
    }
  ]
}
)json";
#undef PARCHMENT_ALIASED_SYNTAX

// Every field not set here stays null.
constexpr EditorPluginInfo make_info() {
  // The braces zero the whole record. They are also what lets it be built at compile time, since a
  // constant may not hold indeterminate values.
  EditorPluginInfo info{};
  // The constant and the record's type come from the same include, so a rebuild against a changed
  // header updates the version and the layout together.
  info.api_version = EDITOR_PLUGIN_API_VERSION;
  // The last part repeats the "id" inside the theme document. The two are separate literals, so
  // renaming one leaves the other as it was.
  info.id = "com.editor.theme.paper-gradients";
  // This names the plug-in, while the document's own "name" is the shorter "Paper". The middle
  // dot, like the Russian and Spanish texts in the document, is not ASCII, so the bytes stored
  // here depend on the compiler reading and emitting UTF-8.
  info.name = "Paper · Gradients";
  info.version = "1.0.0";
  info.author = "editor";
  // Plain English only: the "i18n" block in the document translates the document's own
  // "description" and not this one.
  info.description = "Warm paper colour theme, light and dark.";
  // The theme capability is the only one declared, and it matches the fields set here: no read,
  // write or highlight function is filled in.
  info.capabilities = EDITOR_CAP_THEME;
  // Only the pointer is stored, with no length beside it, so the end of the document is the
  // literal's terminating zero. The array is a constant at namespace scope and lives as long as
  // the loaded plug-in, so nothing has to be copied or freed.
  info.theme_json = kThemeJson;
  return info;
}

// Evaluated by the compiler, so the record is complete before any code runs and does not depend on
// the order in which other globals are initialised. A field given a value known only at run time
// would stop this line from compiling.
constexpr EditorPluginInfo g_info = make_info();

}  // namespace

// Stands outside the unnamed namespace because a name in there has internal linkage and could not
// be exported. Each call returns the address of the same constant record, which the caller must
// neither change nor free.
EDITOR_PLUGIN_EXPORT const EditorPluginInfo* editor_plugin_register(void) { return &g_info; }
