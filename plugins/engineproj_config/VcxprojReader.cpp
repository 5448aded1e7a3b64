/*
 * Extracts include folders, a few compiler flags and a forced-include header from Visual Studio
 * project text by plain string search, without an XML parser. parse_vcxproj loads the project and
 * the property sheet beside it; parse_vcxproj_text then works on the two texts alone. Candidates
 * are gathered first, relative ones are resolved against the project files' folder, and repeats
 * are dropped with the first-seen order kept. The helpers pass views into those texts, and what
 * ends up in the model is copied.
 */
#include "plugins/engineproj_config/VcxprojReader.h"

#include <algorithm>
#include <system_error>

#include "editor/encoding/PathUtf8.h"
#include "plugins/engineproj_config/ProjectFiles.h"

namespace ue {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPropsFileName = "UECommon.props";
constexpr std::string_view kIncludePathTag = "IncludePath";
constexpr std::string_view kSearchPathTag = "NMakeIncludeSearchPath";
// Opens with '<' but leaves out '>', so the search also matches an element that carries
// attributes.
constexpr std::string_view kAdditionalIncludesTag = "<ProjectAdditionalIncludeDirectories";
constexpr std::string_view kOptionsTag = "AdditionalOptions";
constexpr std::string_view kPropertyReference = "$(";
constexpr std::string_view kSolutionDir = "$(SolutionDir)";
constexpr std::string_view kTrimmed = "\t\n\r ";

constexpr std::string_view kStandardOption = "/std:c++";
constexpr std::string_view kPermissive = "/permissive-";
constexpr std::string_view kCplusplusMacro = "/Zc:__cplusplus";

bool is_separator(char c) { return c == '/' || c == '\\'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// True for a drive such as C:\UE and for two leading separators such as \\host\share. Entries that
// pass go into the model as written; only the others are joined and normalised.
bool is_absolute(std::string_view path) {
  return path.size() >= 2 &&
         ((is_letter(path[0]) && path[1] == ':') || (is_separator(path[0]) && is_separator(path[1])));
}

// The text between the first "<element>" (no attributes) and the next
// "</element>"; empty when either is missing.
std::string_view tag_text(std::string_view text, std::string_view element) {
  const std::string open = "<" + std::string(element) + ">";
  const std::string close = "</" + std::string(element) + ">";
  const std::size_t start = text.find(open);
  if (start == std::string_view::npos) return {};
  const std::size_t begin = start + open.size();
  const std::size_t end = text.find(close, begin);
  if (end == std::string_view::npos) return {};
  return text.substr(begin, end - begin);
}

// Appends the usable entries of a ';'-separated list: trimmed of tab, LF, CR
// and space only, without empty pieces and without unexpanded properties.
void split_paths(std::string_view list, std::vector<std::string>& out) {
  // For " C:\A ;$(X);;D:\B" this yields C:\A and D:\B. The last piece has no ';' after it, so it
  // is taken with the whole rest of the list and handled before the return.
  while (true) {
    const std::size_t cut = list.find(';');
    std::string_view piece = list.substr(0, cut);
    const std::size_t first = piece.find_first_not_of(kTrimmed);
    if (first != std::string_view::npos) {
      piece = piece.substr(first, piece.find_last_not_of(kTrimmed) - first + 1);
      if (piece.find(kPropertyReference) == std::string_view::npos) out.emplace_back(piece);
    }
    if (cut == std::string_view::npos) return;
    list.remove_prefix(cut + 1);
  }
}

// A joined path with '\' separators, "." and empty components dropped and
// ".." taking back one component, never the root.
std::string normalise(std::string_view path) {
  std::string root;
  // The root is set aside before the components are collected, so ".." has nothing of it to
  // remove. A drive gets its '\' even when the path has none after the colon.
  if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') {
    root = std::string(path.substr(0, 2)) + "\\";
    path.remove_prefix(2);
    if (!path.empty() && is_separator(path[0])) path.remove_prefix(1);
  } else if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    root = "\\\\";
    path.remove_prefix(2);
  } else if (!path.empty() && is_separator(path[0])) {
    root = "\\";
    path.remove_prefix(1);
  }
  std::vector<std::string_view> components;
  while (!path.empty()) {
    const auto cut = std::find_if(path.begin(), path.end(), is_separator);
    const std::string_view component(path.begin(), cut);
    // C:\P\Intermediate\ProjectFiles\..\..\Source becomes C:\P\Source; a ".." with no component
    // left is dropped.
    if (component == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    // Skips the component and the separator after it. The last component has no separator, and
    // removing more than the view holds would be undefined, hence the minimum.
    path.remove_prefix(std::min(path.size(), component.size() + 1));
  }
  std::string result = root;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) result += '\\';
    result += components[i];
  }
  return result;
}

// The order of the three sources matters: it becomes the order of the include folders in the
// model, since later repeats are the ones dropped.
std::vector<std::string> include_candidates(std::string_view vcxproj, std::string_view props) {
  std::vector<std::string> candidates;
  split_paths(tag_text(vcxproj, kIncludePathTag), candidates);
  split_paths(tag_text(props, kSearchPathTag), candidates);
  // Every configuration's element counts, with or without attributes.
  for (std::size_t at = vcxproj.find(kAdditionalIncludesTag); at != std::string_view::npos;
       at = vcxproj.find(kAdditionalIncludesTag, at)) {
    const std::size_t close = vcxproj.find('>', at + kAdditionalIncludesTag.size());
    if (close == std::string_view::npos) break;
    const std::size_t begin = close + 1;
    // Without a further '<' the find gives npos, and the minimum makes the list run to the end of
    // the text.
    const std::size_t end = std::min(vcxproj.find('<', begin), vcxproj.size());
    split_paths(vcxproj.substr(begin, end - begin), candidates);
    // Resumes at the '<' that ended the list, so the search moves forward on each pass and comes
    // to the next configuration's element.
    at = end;
  }
  return candidates;
}

// Picks out the first language standard and two fixed switches; other options are left behind. The
// result has a fixed order, whatever the order in the project.
std::vector<std::string> flags_of(std::string_view options) {
  std::vector<std::string> flags;
  if (const std::size_t at = options.find(kStandardOption); at != std::string_view::npos) {
    // clang-cl ignores the "-std=" spelling, so the standard keeps the
    // Visual Studio form like the other flags.
    const std::size_t end = options.find(' ', at);
    // "/std:c++20 /permissive-" gives "/std:c++20"; with no space after it, npos as the count
    // takes the rest.
    flags.emplace_back(options.substr(at, end == std::string_view::npos ? end : end - at));
  }
  if (options.find(kPermissive) != std::string_view::npos) flags.emplace_back(kPermissive);
  if (options.find(kCplusplusMacro) != std::string_view::npos) flags.emplace_back(kCplusplusMacro);
  return flags;
}

// Finds the first mention of the header and walks back to the '>' or ';' before it to get the full
// path. With name Game and folder C:\P, ";$(SolutionDir)X\Definitions.Game.h" gives
// C:\P\X\Definitions.Game.h. Empty when the header is not mentioned.
std::string forced_include_of(std::string_view vcxproj, std::string_view name, std::string_view project_folder) {
  const std::string needle = "Definitions." + std::string(name) + ".h";
  const std::size_t at = vcxproj.find(needle);
  if (at == std::string_view::npos) return {};
  // At position 0 nothing precedes the match, and at - 1 would wrap to npos and search the whole
  // text.
  const std::size_t before = at == 0 ? std::string_view::npos : vcxproj.find_last_of(">;", at - 1);
  const std::size_t begin = before == std::string_view::npos ? 0 : before + 1;
  std::string value(vcxproj.substr(begin, at + needle.size() - begin));
  if (const std::size_t solution = value.find(kSolutionDir); solution != std::string::npos) {
    std::string folder(project_folder);
    // The path continues right after the property, so the folder has to end in a separator.
    if (folder.empty() || !is_separator(folder.back())) folder += '\\';
    value.replace(solution, kSolutionDir.size(), folder);
  }
  return value;
}

}  // namespace

CompileModel parse_vcxproj_text(std::string_view vcxproj, std::string_view props, std::string_view name,
                                std::string_view project_folder, std::string_view project_files_folder) {
  CompileModel model;
  for (std::string& entry : include_candidates(vcxproj, props)) {
    if (!is_absolute(entry)) {
      std::string joined(project_files_folder);
      if (!joined.empty() && !is_separator(joined.back())) joined += '\\';
      entry = normalise(joined + entry);
    }
    // Compares the exact text, so two spellings of one folder that differ in case both stay.
    if (std::find(model.includes.begin(), model.includes.end(), entry) == model.includes.end()) {
      model.includes.push_back(std::move(entry));
    }
  }
  model.flags = flags_of(tag_text(vcxproj, kOptionsTag));
  model.forced_include = forced_include_of(vcxproj, name, project_folder);
  // One include folder is enough for success. Missing flags or a missing forced include do not
  // fail the model, which lets the caller retry with another name.
  model.ok = !model.includes.empty();
  return model;
}

CompileModel parse_vcxproj(const fs::path& vcxproj, std::string_view name) {
  std::error_code error;
  if (!fs::exists(vcxproj, error)) return {};
  const fs::path project_files = vcxproj.parent_path();
  const std::string text = read_all(vcxproj);
  // A sheet that cannot be read gives empty text, in which no search path is found, so the
  // project's own lists still count.
  const std::string props = read_all(project_files / kPropsFileName);
  // The project folder is two levels above the project files: /w/G/Intermediate/ProjectFiles gives
  // /w/G.
  return parse_vcxproj_text(text, props, name, editor::path_to_utf8(project_files.parent_path().parent_path()),
                            editor::path_to_utf8(project_files));
}

}  // namespace ue
