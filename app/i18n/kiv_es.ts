<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>main</name>
    <message>
        <source>Cross-platform extensible text editor</source>
        <translation>Editor de texto multiplataforma y extensible</translation>
    </message>
    <message>
        <source>Files or directories to open.</source>
        <translation>Archivos o carpetas que abrir.</translation>
    </message>
</context>
</TS>
