#!/usr/bin/env python3
"""Tests scripts/check-translations.py on copies of the shipped catalogues:
the Russian and English ones as they are pass, and each fault put into the
Russian copy is reported with its message.

    check-translations-test.py <source root>
"""

import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(sys.argv[1]).resolve()
CHECK = ROOT / "scripts/check-translations.py"


def locate(text, context, source):
    """Where the <message> of `source` (as the file spells it) in `context` starts and ends."""
    head = text.index(f"<name>{context}</name>")
    tail = text.index("</context>", head)
    at = text.index(f"<source>{source}</source>", head, tail)
    return text.rindex("<message", head, at), text.index("</message>", at) + len("</message>")


def replace_in_message(context, source, old, new):
    def edit(text):
        start, end = locate(text, context, source)
        message = text[start:end]
        assert old in message, f"{old!r} not in {message!r}"
        return text[:start] + message.replace(old, new, 1) + text[end:]
    return edit


def remove_message(context, source):
    def edit(text):
        start, end = locate(text, context, source)
        return text[:start] + text[end:]
    return edit


def add_message(text):
    return text.replace("</context>", "    <message>\n        <source>A text no source has</source>\n"
                        "        <translation>Текст, которого нет в исходниках</translation>\n    </message>\n"
                        "</context>", 1)


MW = "kiv_app::MainWindow"
# name, edit of kiv_ru.ts, the line the check must print
CASES = [
    ("a placeholder dropped", replace_in_message(MW, "Autosave failed: %1", "%1</translation>", "</translation>"),
     'kiv_ru.ts: kiv_app::MainWindow: "Autosave failed: %1": "Ошибка автосохранения: " has [], the source [\'%1\']'),
    ("a placeholder added", replace_in_message(MW, "Ready", "Готово", "Готово %2"),
     'kiv_ru.ts: kiv_app::MainWindow: "Ready": "Готово %2" has [\'%2\'], the source []'),
    ("unfinished", replace_in_message(MW, "Ready", "<translation>", '<translation type="unfinished">'),
     'kiv_ru.ts: kiv_app::MainWindow: "Ready": unfinished'),
    ("empty", replace_in_message(MW, "Ready", "Готово", ""),
     'kiv_ru.ts: kiv_app::MainWindow: "Ready": empty translation'),
    ("a plural form short", replace_in_message("kiv_app::EditorStatusBar", "%n words",
                                               "<numerusform>%n слов</numerusform>", ""),
     'kiv_ru.ts: kiv_app::EditorStatusBar: "%n words": 2 plural forms, ru has 3'),
    ("a plural form without its count", replace_in_message("kiv_app::EditorStatusBar", "%n words",
                                                           "%n слова", "слова"),
     'kiv_ru.ts: kiv_app::EditorStatusBar: "%n words": "слова" has [], the source [\'%n\']'),
    ("an accelerator dropped", replace_in_message(MW, "&amp;File", "&amp;Файл", "Файл"),
     'kiv_ru.ts: kiv_app::MainWindow: "&File": "Файл" does not keep the source\'s & accelerator'),
    ("a new source text", remove_message(MW, "Ready"), 'kiv_ru.ts lacks kiv_app::MainWindow: "Ready"'),
    ("a text no source has", add_message, "kiv_ru.ts holds EncodingNames: \"A text no source has\", which no source has"),
]


def run_check(folder):
    result = subprocess.run([sys.executable, str(CHECK), str(folder)], capture_output=True, text=True)
    return result.returncode, result.stdout.splitlines()


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix="kiv-i18n-test-") as scratch:
        base = pathlib.Path(scratch) / "base"
        shutil.copytree(ROOT / "app/i18n", base)
        code, lines = run_check(base)
        if code != 0:
            failures.append("the shipped catalogues have faults:\n  " + "\n  ".join(lines))
        for name, edit, expected in CASES:
            folder = pathlib.Path(scratch) / name.replace(" ", "-")
            shutil.copytree(base, folder)
            ts = folder / "kiv_ru.ts"
            ts.write_text(edit(ts.read_text(encoding="utf-8")), encoding="utf-8")
            code, lines = run_check(folder)
            if code != 1 or expected not in lines:
                failures.append(f"{name}: exit {code}, expected\n  {expected}\namong\n  " + "\n  ".join(lines))
    if failures:
        print("\n".join(failures))
        return 1
    print(f"{len(CASES)} faults reported")
    return 0


if __name__ == "__main__":
    sys.exit(main())
