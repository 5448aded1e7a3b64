<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>kiv_app::DiffPeekPopover</name>
    <message numerus="yes">
        <source>+%n more lines</source>
        <translation>
            <numerusform>+%n more line</numerusform>
            <numerusform>+%n more lines</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>removed %n lines · Revert restores them</source>
        <translation>
            <numerusform>removed %n line · Revert restores it</numerusform>
            <numerusform>removed %n lines · Revert restores them</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>added %n lines · Revert removes them</source>
        <translation>
            <numerusform>added %n line · Revert removes it</numerusform>
            <numerusform>added %n lines · Revert removes them</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kiv_app::EditorStatusBar</name>
    <message numerus="yes">
        <source>%n words</source>
        <translation>
            <numerusform>%n word</numerusform>
            <numerusform>%n words</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kiv_app::EditorWidget</name>
    <message numerus="yes">
        <source>%Ln+ matches</source>
        <translation>
            <numerusform>%Ln+ match</numerusform>
            <numerusform>%Ln+ matches</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln matches</source>
        <translation>
            <numerusform>%Ln match</numerusform>
            <numerusform>%Ln matches</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kiv_app::FindInFilesDock</name>
    <message numerus="yes">
        <source>%1 · %n folder(s)</source>
        <translation>
            <numerusform>%1 · %n folder</numerusform>
            <numerusform>%1 · %n folders</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s)</source>
        <translation>
            <numerusform>%Ln file</numerusform>
            <numerusform>%Ln files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %Ln file(s)</source>
        <translation>
            <numerusform>%1 of %Ln file</numerusform>
            <numerusform>%1 of %Ln files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Searching… %Ln match(es) · %1</source>
        <translation>
            <numerusform>Searching… %Ln match · %1</numerusform>
            <numerusform>Searching… %Ln matches · %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %Ln file(s)</source>
        <translation>
            <numerusform>in %Ln file</numerusform>
            <numerusform>in %Ln files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Stopped · %Ln match(es) %1</source>
        <translation>
            <numerusform>Stopped · %Ln match %1</numerusform>
            <numerusform>Stopped · %Ln matches %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln match(es) %1 · %2 s</source>
        <translation>
            <numerusform>%Ln match %1 · %2 s</numerusform>
            <numerusform>%Ln matches %1 · %2 s</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1: %n set(s)</source>
        <translation>
            <numerusform>%1: %n set</numerusform>
            <numerusform>%1: %n sets</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Project: %n set(s)</source>
        <translation>
            <numerusform>Project: %n set</numerusform>
            <numerusform>Project: %n sets</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 and %n more are being checked — results may be incomplete</source>
        <translation>
            <numerusform>%1 and %n more are being checked — results may be incomplete</numerusform>
            <numerusform>%1 and %n more are being checked — results may be incomplete</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kiv_app::MainWindow</name>
    <message numerus="yes">
        <source>%n documents have unsaved changes. Save before closing?</source>
        <translation>
            <numerusform>%n document has unsaved changes. Save before closing?</numerusform>
            <numerusform>%n documents have unsaved changes. Save before closing?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Discard changes to %n files? This cannot be undone.</source>
        <translation>
            <numerusform>Discard changes to %n file? This cannot be undone.</numerusform>
            <numerusform>Discard changes to %n files? This cannot be undone.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files could not be discarded</source>
        <translation>
            <numerusform>%n file could not be discarded</numerusform>
            <numerusform>%n files could not be discarded</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kiv_app::RecoveryBanner</name>
    <message numerus="yes">
        <source>%1 changed on disk: %2 of %n unsaved changes from the last session no longer fit it.</source>
        <translation>
            <numerusform>%1 changed on disk: %2 of %n unsaved change from the last session no longer fits it.</numerusform>
            <numerusform>%1 changed on disk: %2 of %n unsaved changes from the last session no longer fit it.</numerusform>
        </translation>
    </message>
</context>
</TS>
