/*
 * Makes ThemeTokens records from UI-theme JSON, or from a built-in table for slate. For JSON, the
 * mode's name picks a colour block, the block fills the colours of a fresh record, and the metrics
 * then come from the root object, where both modes share them. Colours are strict and metrics
 * lenient: a bad colour fails the whole parse with an error text, while an unusable metric leaves
 * the record's default. Both ways read colour text with parse_css_color and end the colours with
 * fill_token_defaults.
 */
#include "app/theme/UiTheme.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kiv_app {

namespace {

constexpr char kMissingBlockError[] = "ui-theme JSON missing dark/light color block";
constexpr char kMissingColorError[] = "ui-theme JSON has a missing or malformed color";
constexpr char kOptionalColorError[] = "ui-theme JSON has a malformed optional color";
constexpr char kSynError[] = "ui-theme JSON: syn must be an object";

struct IntMetric {
  QLatin1String key;
  int ThemeTokens::*field;
};

// Whole-number metrics only; fontSize may be fractional and is read on its own in
// parse_theme_tokens.
constexpr std::array<IntMetric, 7> kIntMetrics{{
    {QLatin1String("rowH"), &ThemeTokens::rowH},
    {QLatin1String("uiFont"), &ThemeTokens::uiFont},
    {QLatin1String("tabH"), &ThemeTokens::tabH},
    {QLatin1String("radius"), &ThemeTokens::radius},
    {QLatin1String("railW"), &ThemeTokens::railW},
    {QLatin1String("railIcon"), &ThemeTokens::railIcon},
    {QLatin1String("statusH"), &ThemeTokens::statusH},
}};

struct TextMetric {
  QLatin1String key;
  QString ThemeTokens::*field;
};

constexpr std::array<TextMetric, 3> kTextMetrics{{
    {QLatin1String("density"), &ThemeTokens::density},
    {QLatin1String("mono"), &ThemeTokens::mono},
    {QLatin1String("chromeKind"), &ThemeTokens::chromeKind},
}};

// The slate colour blocks, as the slate resource writes them.
struct SlateColor {
  QColor ThemeTokens::*field;
  const char* dark;
  const char* light;
};

// Sized by the required roles, so a role added there needs a row here: a missing row still
// compiles but leaves null pointers that builtin_slate would use.
constexpr std::array<SlateColor, kRequiredColorRoles.size()> kSlateColors{{
    {&ThemeTokens::bg, "#1b1e24", "#ffffff"},
    {&ThemeTokens::chrome, "#16181d", "#edeff2"},
    {&ThemeTokens::chrome2, "#1f232a", "#f5f6f8"},
    {&ThemeTokens::panel, "#191c22", "#f5f6f8"},
    {&ThemeTokens::elevated, "#242831", "#ffffff"},
    {&ThemeTokens::overlay, "#23272f", "#ffffff"},
    {&ThemeTokens::border, "rgba(255,255,255,0.07)", "rgba(20,24,32,0.10)"},
    {&ThemeTokens::borderStrong, "rgba(255,255,255,0.13)", "rgba(20,24,32,0.18)"},
    {&ThemeTokens::text, "#cbd1da", "#2b303a"},
    {&ThemeTokens::textDim, "#888f9b", "#6b7280"},
    {&ThemeTokens::textFaint, "#596067", "#9aa1ab"},
    {&ThemeTokens::accent, "#4c8dff", "#2f6fe0"},
    {&ThemeTokens::accentText, "#ffffff", "#ffffff"},
    {&ThemeTokens::accentDim, "rgba(76,141,255,0.16)", "rgba(47,111,224,0.11)"},
    {&ThemeTokens::gutter, "#4d5462", "#a9b0bb"},
    {&ThemeTokens::activeLine, "rgba(255,255,255,0.035)", "rgba(20,24,32,0.04)"},
    {&ThemeTokens::sel, "rgba(76,141,255,0.24)", "rgba(47,111,224,0.16)"},
    {&ThemeTokens::match, "rgba(231,178,84,0.28)", "rgba(217,154,40,0.30)"},
    {&ThemeTokens::matchActive, "rgba(231,178,84,0.55)", "rgba(217,154,40,0.6)"},
    {&ThemeTokens::add, "#3fb950", "#1a7f37"},
    {&ThemeTokens::addBg, "rgba(63,185,80,0.14)", "rgba(26,127,55,0.10)"},
    {&ThemeTokens::del, "#f0626a", "#cf222e"},
    {&ThemeTokens::delBg, "rgba(240,98,106,0.13)", "rgba(207,34,46,0.08)"},
    {&ThemeTokens::warn, "#e3a83c", "#9a6700"},
    {&ThemeTokens::scroll, "rgba(255,255,255,0.13)", "rgba(20,24,32,0.18)"},
}};

// Returns false so that a caller can report and leave in one statement; a null `error` drops the
// text.
bool fail(QString* error, const char* text) {
  if (error)
    *error = QString::fromLatin1(text);
  return false;
}

// A colour the block gives under `key`, or an unset one (also for a JSON
// value that is not a string).
QColor color_member(const QJsonObject& object, QLatin1String key) {
  return parse_css_color(object.value(key).toString());
}

// Reads an optional colour: a missing key leaves `role` as it is, a present
// one must be a colour.
bool read_optional(const QJsonObject& object, QLatin1String key, QColor* role) {
  if (!object.contains(key))
    return true;
  // A key whose value is JSON null counts as present and fails here; only an absent key is let
  // through.
  const QColor color = color_member(object, key);
  if (!color.isValid())
    return false;
  *role = color;
  return true;
}

// Needs an array of exactly seven colours. A bad entry may leave earlier ones already written, so
// after false the array must not be used.
bool read_rainbow(const QJsonValue& value, std::array<QColor, kRainbowSize>* rainbow) {
  const QJsonArray colors = value.toArray();
  if (!value.isArray() || colors.size() != qsizetype(kRainbowSize))
    return false;
  for (std::size_t i = 0; i < kRainbowSize; ++i) {
    const QColor color = parse_css_color(colors.at(qsizetype(i)).toString());
    if (!color.isValid())
      return false;
    (*rainbow)[i] = color;
  }
  return true;
}

void read_int_metric(const QJsonValue& value, int* metric) {
  if (!value.isDouble())
    return;
  const double number = value.toDouble();
  // The range is tested before the cast because converting an out-of-range double to int is
  // undefined. So 24 is taken, while 24.5 and 3000000000 leave the metric as it was.
  if (number != std::trunc(number) || number < std::numeric_limits<int>::min() ||
      number > std::numeric_limits<int>::max())
    return;
  *metric = int(number);
}

}  // namespace

// Accepts a # form or rgb()/rgba() with surrounding blanks, and returns an unset colour for
// anything else. Colour names such as "red" are refused, since only text starting with # reaches
// QColor's own parser.
QColor parse_css_color(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.startsWith(u'#'))
    return QColor::fromString(trimmed);

  // Compiled once and shared by later calls. The alpha is optional under either name, and a sign
  // or a percent mark does not match.
  static const QRegularExpression pattern = [] {
    QRegularExpression compiled(QStringLiteral(
        R"(^rgba?\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*(?:,\s*([0-9]*\.?[0-9]+)\s*)?\)$)"));
    compiled.optimize();
    return compiled;
  }();
  const QRegularExpressionMatch match = pattern.match(trimmed);
  if (!match.hasMatch())
    return {};
  int components[3];
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    // A number too large for int clears `ok`, and 256 or more is refused rather than clamped.
    components[i] = match.capturedView(i + 1).toInt(&ok);
    if (!ok || components[i] > 255)
      return {};
  }
  QColor color(components[0], components[1], components[2]);
  // Unlike the components, an alpha above 1 is clamped: 0.16 stays as it is, 1.5 becomes opaque.
  // Without an alpha the colour is already opaque.
  if (match.hasCaptured(4))
    color.setAlphaF(std::min(match.capturedView(4).toFloat(), 1.0f));
  return color;
}

// Expects a record whose optional colours are still unset: a value left from an earlier block
// would pass for a given one and block its default. On false the record is partly written and
// should be dropped, as parse_theme_tokens does.
bool parse_scheme_colors(const QJsonObject& block, ThemeMode mode, ThemeTokens* tokens,
                         QString* error) {
  bool all_required = true;
  for (const ThemeColorRole& role : kRequiredColorRoles) {
    tokens->*role.field = color_member(block, role.key);
    all_required = all_required && (tokens->*role.field).isValid();
  }
  if (!all_required)
    return fail(error, kMissingColorError);

  const QLatin1String rainbow_key("rainbow");
  if (block.contains(rainbow_key) && !read_rainbow(block.value(rainbow_key), &tokens->rainbow))
    return fail(error, kOptionalColorError);

  // Without a fileDots object this is an empty one, so each lookup below finds no key and the dots
  // stay unset.
  const QJsonObject dots = block.value(QLatin1String("fileDots")).toObject();
  for (std::size_t i = 0; i < kFileDotKeys.size(); ++i) {
    if (!read_optional(dots, kFileDotKeys[i], &tokens->fileDots[i]))
      return fail(error, kOptionalColorError);
  }

  for (const ThemeColorRole& role : kOptionalColorRoles) {
    if (!read_optional(block, role.key, &(tokens->*role.field)))
      return fail(error, kOptionalColorError);
  }

  const QLatin1String syn_key("syn");
  if (block.contains(syn_key)) {
    const QJsonValue syn = block.value(syn_key);
    if (!syn.isObject())
      return fail(error, kSynError);
    // Only the JSON type is checked here; the object's content is passed on as compact text.
    tokens->syn = QJsonDocument(syn.toObject()).toJson(QJsonDocument::Compact);
  }

  // Comes last because defaults copy colours read above and must not pre-empt given ones. A dark
  // block with accent #4c8dff and no projectMark ends with projectMark #4c8dff.
  fill_token_defaults(tokens, mode);
  return true;
}

std::optional<ThemeTokens> parse_theme_tokens(const QByteArray& bytes, ThemeMode mode,
                                              QString* error) {
  QJsonParseError parse_error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse_error);
  if (parse_error.error != QJsonParseError::NoError || !document.isObject()) {
    if (error)
      *error = QStringLiteral("ui-theme JSON parse error: %1").arg(parse_error.errorString());
    return std::nullopt;
  }
  const QJsonObject root = document.object();
  const QJsonObject block = root.value(theme_mode_name(mode)).toObject();
  // A missing block, one that is not an object and an empty one all end here.
  if (block.isEmpty()) {
    fail(error, kMissingBlockError);
    return std::nullopt;
  }

  // A fresh record supplies the metrics that the root leaves out or gives with the wrong type.
  ThemeTokens tokens;
  if (!parse_scheme_colors(block, mode, &tokens, error))
    return std::nullopt;
  for (const IntMetric& metric : kIntMetrics)
    read_int_metric(root.value(metric.key), &(tokens.*metric.field));
  const QJsonValue font_size = root.value(QLatin1String("fontSize"));
  if (font_size.isDouble())
    tokens.fontSize = font_size.toDouble();
  for (const TextMetric& metric : kTextMetrics) {
    const QJsonValue value = root.value(metric.key);
    if (value.isString())
      tokens.*metric.field = value.toString();
  }
  return tokens;
}

// Needs no file and has no failure path. `mode` picks the column of the table; the defaults run
// after the loop because they copy from it, so dark mode gets its sheet from elevated, #242831,
// while light mode uses a fixed colour.
ThemeTokens builtin_slate(ThemeMode mode) {
  ThemeTokens tokens;  // the record's default metrics are slate's
  const bool dark = mode == ThemeMode::dark;
  for (const SlateColor& color : kSlateColors)
    tokens.*color.field = parse_css_color(QString::fromLatin1(dark ? color.dark : color.light));
  tokens.density = QStringLiteral("comfortable");
  tokens.mono = QStringLiteral("JetBrains Mono, ui-monospace, monospace");
  tokens.chromeKind = QStringLiteral("mac");
  fill_token_defaults(&tokens, mode);
  return tokens;
}

}  // namespace kiv_app
