// File sets: named lists of file-name patterns that narrow a search or a
// project's search rules to a kind of file without typing the patterns.
// A name resolves to one list from three sources, the first hit winning:
// the project-local sets of one project's search.json, the user's global
// sets of file-sets.json (SearchRuleFiles), and the fourteen sets shipped
// here. A global or local set named like a shipped id overrides it.
//
//   file_sets::resolve("cpp", {});                      // the C++ patterns
//   file_sets::expand({"cpp", "build"}, {"*.txt"}, {});  // both sets, then *.txt
//   for (const file_sets::BuiltIn& set : file_sets::built_ins())
//     menu->addAction(file_sets::display_name(set));
//
// Set names and ids compare case-insensitively everywhere (CPP names the set
// cpp); patterns compare exactly and are never matched here: the core's root
// rules and query filters do that. Nothing is cached, so an edit of
// file-sets.json shows in the next call. GUI thread only.
#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kiv_app::file_sets {

// The two lists the filter menu and the settings page show apart.
enum class Group : std::int32_t {
  Language = 0,
  Purpose = 1,
};

// One shipped set.
struct BuiltIn {
  QString id;                   // lower-case ASCII: the name it is stored, overridden and named by
  const char* title = nullptr;  // Latin-1, untranslated; shown through display_name
  Group group = Group::Language;
  QStringList patterns;
};

// A set as the user stores it, in file-sets.json or a project's fileSets;
// also the form in which overrides of shipped sets are returned.
struct UserSet {
  QString name;          // as written, trimmed
  QStringList patterns;  // in stored order

  friend bool operator==(const UserSet&, const UserSet&) = default;
};

// The id of the set that is the union of every language set.
inline constexpr QLatin1StringView kSourceId{"source"};
// The id of the set that holds the rich-document reader extensions.
inline constexpr QLatin1StringView kDocumentsId{"documents"};

// The fourteen shipped sets in their fixed order, with the patterns they
// ship with. `source` (the union of the language sets) and `documents`
// (document_patterns) are empty here: what they hold depends on the user's
// overrides and on the loaded plug-ins.
QList<BuiltIn> shipped();

// The title translated in the context "kiv_app::FileSets".
QString display_name(const BuiltIn& set);

// Whether `name` equals one of the fourteen ids, letter case ignored.
bool is_builtin_id(const QString& name);

// The patterns of the `documents` set: one "*.<extension>" per extension an
// enabled rich-document reader handles. Empty until the first set call.
const QStringList& document_patterns();
void set_document_patterns(const QStringList& patterns);

// --- Resolution over the three sources (FileSetResolution.cpp) ---

// The fourteen sets in shipped order. Each keeps its shipped patterns (an
// override shows in `overrides`, not here); `documents` holds
// document_patterns(), and `source` the union of the language sets, each
// taken as the user's last override of it where there is one, first
// occurrence of a pattern kept.
QList<BuiltIn> built_ins();

// Per shipped set that file-sets.json overrides, in shipped order: the id as
// shipped, with the patterns of its last override.
QList<UserSet> overrides();

// The global sets whose name is no shipped id, in stored order. A later set
// with an equal name replaces the earlier one's name and patterns in the
// earlier one's place.
QList<UserSet> user_sets();

// The patterns `name` stands for: the last local set so named, else the last
// global set so named, else the shipped set with that id; no value when
// nothing is. An empty list is a value (a set that matches nothing).
std::optional<QStringList> resolve(const QString& name, const QList<UserSet>& local);

// The patterns of each named set in order, then `patterns`; duplicates
// removed, first occurrence kept. Unknown names add nothing.
QStringList expand(const QStringList& names, const QStringList& patterns, const QList<UserSet>& local);

// The names that resolve to nothing, in input order, repeats kept.
QStringList unknown(const QStringList& names, const QList<UserSet>& local);

}  // namespace kiv_app::file_sets
