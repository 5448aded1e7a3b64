// A link from a place in the application to the built-in help: an article
// (its slug, a section folder and an article name joined by "/") and
// optionally a heading inside it (its anchor). The named targets below are
// the only ones the program uses, so no widget spells a slug itself.
//
//   help::set_context(findBar, help::kFindLink);   // what F1 opens there
//   emit helpRequested(help::kBigFileLink);        // a banner's help button
//
// A target whose slug or anchor names nothing is not an error here; the help
// window shows its not-found page or the top of the article.
#pragma once

#include <QMetaType>
#include <QString>

class QObject;

namespace kiv_app::help {

struct HelpTarget {
  QString slug;    // empty: the help home page
  QString anchor;  // heading id without "#"; empty: the top of the article

  friend bool operator==(const HelpTarget&, const HelpTarget&) = default;
};

// The dynamic property that holds a widget's context: a list of two strings,
// the slug and the anchor (which may be empty).
inline constexpr char kHelpContextProperty[] = "kivHelpContext";

inline const HelpTarget kBigFileLink{QStringLiteral("40-large-files/large-files"),
                                     QStringLiteral("disabled-features")};
inline const HelpTarget kExternalChangeLink{
    QStringLiteral("30-files/unsaved-changes-external-changes"),
    QStringLiteral("external-changes")};
inline const HelpTarget kRecoveryLink{QStringLiteral("30-files/unsaved-changes-external-changes"),
                                      QStringLiteral("changed-meanwhile")};
inline const HelpTarget kFindLink{QStringLiteral("20-search/find-replace"), {}};
inline const HelpTarget kFindInFilesLink{QStringLiteral("20-search/find-in-files"), {}};
inline const HelpTarget kCommandsLink{QStringLiteral("99-reference/commands"), {}};
inline const HelpTarget kProjectsLink{QStringLiteral("00-getting-started/projects"), {}};
inline const HelpTarget kGitLink{QStringLiteral("70-git/overview"), {}};
inline const HelpTarget kPluginsLink{QStringLiteral("90-plugins/plugins-panel"), {}};
inline const HelpTarget kSettingsLink{QStringLiteral("80-personalize/settings"), {}};
// A text tab's context while it is in a large-file mode.
inline const HelpTarget kLargeFilesLink{QStringLiteral("40-large-files/large-files"), {}};
inline const HelpTarget kMarkdownLink{QStringLiteral("60-formats/markdown"), {}};
inline const HelpTarget kBooksLink{QStringLiteral("60-formats/books"), {}};
inline const HelpTarget kPdfLink{QStringLiteral("60-formats/pdf"), {}};
inline const HelpTarget kCsvLink{QStringLiteral("60-formats/csv"), {}};
inline const HelpTarget kImagesLink{QStringLiteral("60-formats/images"), {}};
inline const HelpTarget kShortcutsLink{QStringLiteral("99-reference/shortcuts"), {}};
inline const HelpTarget kTroubleshootingLink{QStringLiteral("99-reference/troubleshooting"), {}};

// Stores `target` as the context of `object`. A target with an empty slug
// removes the property, whatever its anchor holds, so the context of the
// nearest parent applies again.
void set_context(QObject* object, const HelpTarget& target);

// The context of the nearest of `object` and its parents whose property
// reads as exactly two strings; the empty target when none does (or for
// null).
HelpTarget context_of(const QObject* object);

}  // namespace kiv_app::help

Q_DECLARE_METATYPE(kiv_app::help::HelpTarget)
