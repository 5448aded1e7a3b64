#!/usr/bin/env bash
# Brings the interface catalogues up to date with the texts of app/ and
# plugins/: Qt's lupdate adds each new tr() / QT_TRANSLATE_NOOP text to
# kiv_ru.ts and kiv_es.ts as unfinished, keeps every translation already made,
# and drops the texts no source holds any more (git keeps their history, and a
# lightly edited text still inherits its old translation, marked unfinished).
# kiv_en.ts holds only the plural messages, the one thing English needs a
# catalogue for, as the sources are English.
#
#   scripts/update-translations.sh           update app/i18n/*.ts in place
#   scripts/update-translations.sh FOLDER    update FOLDER's kiv_*.ts instead
#                                            (the catalogue check runs it on copies)
#
# Run it after changing texts in the sources and commit the .ts files; the
# build only compiles them (lrelease), it never edits them.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
folder=${1:-$root/app/i18n}

lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
if [[ ! -x "$lupdate" ]]; then
  echo "update-translations: $lupdate is missing (scripts/deps.sh installs qt6-l10n-tools)" >&2
  exit 1
fi

# Headers are included from the project root ("app/shell/MainWindow.h"), and
# lupdate needs them to name each class's context. No source locations: line
# numbers would change with every edit and make each catalogue conflict
# between branches.
options=(-I "$root" -locations none -no-obsolete -silent)
sources=("$root/app" "$root/plugins")

for language in ru es; do
  "$lupdate" "${options[@]}" "${sources[@]}" -ts "$folder/kiv_$language.ts"
done
"$lupdate" "${options[@]}" -pluralonly "${sources[@]}" -ts "$folder/kiv_en.ts"
