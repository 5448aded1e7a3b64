// The palette's model: collecting menu commands, matching and ranking them,
// and their glyphs.
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "app/shell/CommandPalette.h"
#include "app/widgets/VectorIcon.h"

namespace kiv_app {

namespace {

// Walks the menu depth first in menu order. The prefix is replaced at each level, not extended:
// "a.txt" in a submenu "Recent" of "File" becomes "Recent: a.txt". Glyphs likewise go by the
// object name of the innermost menu.
void collect_from(const QMenu* menu, const QString& prefix, QList<Command>* out) {
  const QString menu_name = menu->objectName();
  for (QAction* action : menu->actions()) {
    // Tested before descending, so a disabled or hidden submenu takes all its entries out of the
    // palette.
    if (action->isSeparator() || !action->isEnabled() || !action->isVisible()) continue;
    if (const QMenu* submenu = action->menu()) {
      collect_from(submenu, strip_mnemonics(action->text()), out);
      continue;
    }
    if (action->objectName() == kCommandPaletteName) continue;
    const QString title = strip_mnemonics(action->text());
    if (title.isEmpty()) continue;
    Command command;
    command.action = action;
    command.label = prefix.isEmpty() ? title : prefix + QStringLiteral(": ") + title;
    command.shortcut = action->shortcut().toString(QKeySequence::NativeText);
    command.glyph = glyph_for(action->objectName(), menu_name);
    out->append(std::move(command));
  }
}

bool starts_word(QChar before) {
  return before == u' ' || before == u'(' || before == u'-' || before == u'.' || before == u'/' || before == u':';
}

// Folding one UTF-16 unit at a time and keeping one unit means index j stays valid in the original
// label, where the delegate colours it.
QChar folded(QChar c) { return QString(c).toCaseFolded().at(0); }

}  // namespace

// "Save &As" becomes "Save As" and "Find && Replace" becomes "Find & Replace"; a lone ampersand at
// the end is dropped.
QString strip_mnemonics(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'&') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == u'&') {
      out += u'&';
      ++i;
    }
  }
  return out;
}

QList<Command> collect_commands(const QMenuBar* menu_bar) {
  QList<Command> commands;
  if (!menu_bar) return commands;
  for (const QAction* top : menu_bar->actions())
    if (const QMenu* menu = top->menu()) collect_from(menu, strip_mnemonics(top->text()), &commands);
  return commands;
}

// Names are tested before the menu, so a find action in the File menu gets the Find glyph. The
// test is case-sensitive: "findNext" matches, "goFind" does not.
CommandGlyph glyph_for(const QString& action_name, const QString& menu_name) {
  if (action_name == u"goToLine") return CommandGlyph::Lines;
  if (action_name.contains(u"find", Qt::CaseSensitive) || action_name == u"replace") return CommandGlyph::Find;
  if (menu_name == u"menuFile") return CommandGlyph::Document;
  return CommandGlyph::Prompt;
}

QIcon command_icon(CommandGlyph glyph, const QColor& color, int size) {
  QString body;
  switch (glyph) {
    case CommandGlyph::Prompt:
      body = QStringLiteral("<path d='M6 8l4 4-4 4'/><path d='M13 16h5'/>");
      break;
    case CommandGlyph::Lines:
      body = QStringLiteral("<path d='M4 6h16 M4 12h16 M4 18h10'/>");
      break;
    case CommandGlyph::Find:
      body = QStringLiteral("<path d='M11 4a7 7 0 1 0 0 14 7 7 0 0 0 0-14z'/><path d='M20 20l-4-4'/>");
      break;
    case CommandGlyph::Document:
      body = QStringLiteral("<path d='M7 3h8l4 4v14H7z'/><path d='M15 3v4h4'/>");
      break;
  }
  return vector_icon(body, color, size);
}

// For "gl" in "Edit: Go to Line", g matches at 6 and l at 12, each after a space: 11 + 11 = 22.
// For "go" the o at 7 continues a run: 11 + 1 + 5 = 17. Being greedy, it takes the first fitting
// character: "l" in "File: Line" matches at 2 for 1 point, not at 6 for 11.
std::optional<FuzzyMatch> fuzzy_match(const QString& query, const QString& text) {
  FuzzyMatch match;
  if (query.isEmpty()) return match;
  const QString wanted = query.toCaseFolded();
  qsizetype next = 0;
  bool in_run = false;
  for (qsizetype j = 0; j < text.size() && next < wanted.size(); ++j) {
    if (folded(text[j]) != wanted[next]) {
      in_run = false;
      continue;
    }
    int points = (j == 0 || starts_word(text[j - 1])) ? 11 : 1;
    if (in_run) points += 5;
    match.score += points;
    match.positions.append(static_cast<int>(j));
    in_run = true;
    ++next;
  }
  if (next < wanted.size()) return std::nullopt;
  return match;
}

QList<Command> filter_commands(const QList<Command>& commands, const QString& query) {
  // Returns before any matching, so the commands keep menu order and whatever positions and scores
  // they came with.
  if (query.isEmpty()) return commands;
  QList<Command> matched;
  for (const Command& command : commands) {
    const std::optional<FuzzyMatch> match = fuzzy_match(query, command.label);
    if (!match) continue;
    // Works on a copy, so the caller's full list carries no highlights over into the next query.
    Command hit = command;
    hit.positions = match->positions;
    hit.score = match->score;
    matched.append(std::move(hit));
  }
  // The stable sort keeps equal scores in menu order, so ties do not depend on the sorting
  // algorithm.
  std::stable_sort(matched.begin(), matched.end(),
                   [](const Command& a, const Command& b) { return a.score > b.score; });
  return matched;
}

}  // namespace kiv_app
