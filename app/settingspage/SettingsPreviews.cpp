/*
 * Turns the stored font and indentation settings into small HTML samples and builds the label that
 * shows them. The sample functions read the settings store and the theme's text colour anew on
 * every call and return a finished string. A caller must therefore write a changed setting first
 * and then put the new text on the label, because the label itself watches nothing.
 */
#include "app/settingspage/SettingsPreviews.h"

#include <QLabel>
#include <QLocale>
#include <algorithm>
#include <utility>

#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsStore.h"
#include "app/theme/ThemeManager.h"
#include "app/theme/ThemeStyle.h"

namespace kiv_app {

namespace {

const QStringList kFontSample{QStringLiteral("template <class T>"), QStringLiteral("NodePtr balance(NodePtr n) {"),
                              QStringLiteral("  if (prio(n->l) > prio(n)) rotate_r(n);"),
                              QStringLiteral("  return n;  // treap heap-property")};

const std::pair<int, const char*> kIndentSample[] = {
    {0, "void reindex(Snapshot s) {"}, {1, "for (auto& p : s.pieces) {"}, {2, "if (p.dirty)"},
    {3, "rebuild(p);"},                {1, "}"},                           {0, "}"},
};

QVariant stored(QLatin1StringView key) { return SettingsStore::instance().value(QString(key)); }

}  // namespace

QString font_preview_html() {
  // The family sits in a single-quoted attribute, and a family list may
  // quote its names ("'Fira Code', monospace"): in double quotes, which
  // mean the same to the style, they cannot end the attribute early.
  const QString family = stored(settings::kFontEditorFamily).toString().replace(QLatin1Char('\''), QLatin1Char('"'));
  // The arguments are filled in by one pass, so a family that contains something like %2 is not
  // expanded again; the numbers become strings to fit that call.
  QString html =
      QStringLiteral("<div style='font-family:%1; font-size:%2px; line-height:%3; color:%4; white-space:pre;'>")
          .arg(family, QString::number(stored(settings::kFontEditorSize).toInt()),
               QString::number(stored(settings::kFontEditorLineHeight).toDouble(), 'g',
                               QLocale::FloatingPointShortest),
               ThemeManager::instance().tokens().text.name());
  for (const QString& line : kFontSample) html += QStringLiteral("%1<br/>").arg(line.toHtmlEscaped());
  return html + QStringLiteral("</div>");
}

QString indent_preview_html() {
  const bool tabs = stored(settings::kIndentType).toString() == settings::kIndentTabs;
  // A stored 100 is drawn as 64, and a negative width as 0, which leaves the lines unindented.
  const int width = std::clamp(stored(settings::kIndentWidth).toInt(), 0, kPreviewMaxIndentWidth);
  // With tabs a level is one arrow whatever the width; with spaces and width 4, level 3 becomes 12
  // dots.
  const QString unit = tabs ? QStringLiteral("→") : QString(width, QChar(0x00B7));
  QString html = QStringLiteral("<div style='font-family:monospace; font-size:13px; color:%1; white-space:pre;'>")
                     .arg(ThemeManager::instance().tokens().text.name());
  for (const auto& [level, text] : kIndentSample)
    html += QStringLiteral("%1%2<br/>").arg(unit.repeated(level).toHtmlEscaped(), QString::fromUtf8(text).toHtmlEscaped());
  return html + QStringLiteral("</div>");
}

QLabel* make_preview(const QString& html) {
  const ThemeTokens& tokens = ThemeManager::instance().tokens();
  auto* preview = new QLabel(html);
  preview->setObjectName(QStringLiteral("settingsPreview"));
  preview->setTextFormat(Qt::RichText);
  // Ignoring the horizontal size hint keeps a long unwrapped line from widening the page.
  preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
  // A theme radius of 6 gives 5 here, and anything below 2 gives 0, so the length is never
  // negative.
  const int radius = tokens.radius < 2 ? 0 : tokens.radius - 1;
  preview->setStyleSheet(QStringLiteral("background:%1; border:1px solid %2; border-radius:%3px; padding:10px;")
                             .arg(tokens.bg.name(), css_rgba(tokens.border), QString::number(radius)));
  return preview;
}

}  // namespace kiv_app
