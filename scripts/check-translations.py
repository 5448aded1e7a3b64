#!/usr/bin/env python3
"""Checks the interface catalogues in app/i18n/ before they ship.

For kiv_ru.ts and kiv_es.ts: every message is translated (not unfinished,
not empty), keeps exactly the placeholders of its source (%1 ... %99, %L1,
%n, %Ln, and a progress bar's %v, %m, %p) and its & accelerator, and a
plural message has as many forms as the language has (Russian three, Spanish
two). kiv_en.ts holds the plural messages only, each with English's two
forms. Then scripts/update-translations.sh runs on copies of the catalogues:
a text of the sources the catalogue lacks, or one it still holds that no
source has, means the catalogue was not updated.

    scripts/check-translations.py [FOLDER]    (default: app/i18n)

Prints one line per fault and exits 1 if there is any.
"""

import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

ROOT = pathlib.Path(__file__).resolve().parent.parent

# language -> its number of plural forms
CATALOGUES = {"ru": 3, "es": 2, "en": 2}

# Argument markers, and a progress bar's value, maximum and percentage.
PLACEHOLDER = re.compile(r"%L?(?:[1-9][0-9]?|n)|%[vmp]\b")
# An accelerator is a single & before a character; && is a literal ampersand.
ACCELERATOR = re.compile(r"(?<!&)&(?!&)(?=\S)")


def message_key(context, message):
    return (context, message.findtext("source", ""), message.findtext("comment", ""))


def read_messages(path):
    """(context, source, comment) -> <message> element, in file order."""
    messages = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name", "")
        for message in context.iter("message"):
            messages[message_key(name, message)] = message
    return messages


def shorten(text):
    """One line of at most 70 characters, for a fault's line."""
    text = text.replace("\n", "\\n")
    return text if len(text) <= 70 else text[:69] + "…"


def describe(key):
    context, source, comment = key
    where = f"{context}: \"{shorten(source)}\""
    return f"{where} ({comment})" if comment else where


def placeholders(text):
    return sorted(set(PLACEHOLDER.findall(text)))


def has_accelerator(text):
    return bool(ACCELERATOR.search(text.replace("&&", "")))


def check_translations(language, messages):
    forms_wanted = CATALOGUES[language]
    faults = []
    for key, message in messages.items():
        source = key[1]
        translation = message.find("translation")
        if translation is None:
            faults.append(f"{describe(key)}: no translation")
            continue
        if message.get("numerus") == "yes":
            forms = [form.text or "" for form in translation.iter("numerusform")]
        else:
            forms = [translation.text or ""]
        kind = translation.get("type")
        if kind == "unfinished" and not any(form.strip() for form in forms):
            faults.append(f"{describe(key)}: not translated")
            continue
        if kind in ("unfinished", "vanished", "obsolete"):
            faults.append(f"{describe(key)}: {kind}")
        if message.get("numerus") == "yes" and len(forms) != forms_wanted:
            faults.append(f"{describe(key)}: {len(forms)} plural forms, {language} has {forms_wanted}")
        for form in forms:
            if not form.strip():
                faults.append(f"{describe(key)}: empty translation")
                continue
            if placeholders(form) != placeholders(source):
                faults.append(f"{describe(key)}: \"{shorten(form)}\" has {placeholders(form)}, "
                              f"the source {placeholders(source)}")
            if has_accelerator(source) != has_accelerator(form):
                faults.append(f"{describe(key)}: \"{shorten(form)}\" does not keep the source's & accelerator"
                              if has_accelerator(source) else
                              f"{describe(key)}: \"{shorten(form)}\" adds an & accelerator the source lacks")
    return faults


def check_up_to_date(folder, catalogues):
    """Runs the update script on copies and compares the message lists."""
    faults = []
    with tempfile.TemporaryDirectory(prefix="kiv-i18n-") as scratch:
        for language in CATALOGUES:
            shutil.copy(folder / f"kiv_{language}.ts", scratch)
        subprocess.run(["bash", str(ROOT / "scripts/update-translations.sh"), scratch], check=True)
        for language, messages in catalogues.items():
            updated = read_messages(pathlib.Path(scratch) / f"kiv_{language}.ts")
            for key in updated.keys() - messages.keys():
                faults.append(f"kiv_{language}.ts lacks {describe(key)}")
            for key in messages.keys() - updated.keys():
                faults.append(f"kiv_{language}.ts holds {describe(key)}, which no source has")
            for key in updated.keys() & messages.keys():
                if updated[key].get("numerus") != messages[key].get("numerus"):
                    faults.append(f"kiv_{language}.ts: {describe(key)} changed between plural and single")
    return faults


def main():
    folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "app/i18n"
    catalogues = {language: read_messages(folder / f"kiv_{language}.ts") for language in CATALOGUES}
    faults = []
    for language, messages in catalogues.items():
        faults += [f"kiv_{language}.ts: {fault}" for fault in check_translations(language, messages)]
    faults += check_up_to_date(folder, catalogues)
    if faults:
        print("\n".join(faults))
        print(f"{len(faults)} fault(s); scripts/update-translations.sh adds new texts, "
              "then translate them in the catalogue", file=sys.stderr)
        return 1
    print(f"catalogues in {folder} are complete: "
          + ", ".join(f"kiv_{language}.ts {len(messages)} messages" for language, messages in catalogues.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
