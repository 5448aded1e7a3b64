<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>main</name>
    <message>
        <source>Cross-platform extensible text editor</source>
        <translation>Кроссплатформенный расширяемый текстовый редактор</translation>
    </message>
    <message>
        <source>Files or directories to open.</source>
        <translation>Файлы или папки, которые нужно открыть.</translation>
    </message>
</context>
<context>
    <name>kiv_app::help::HelpWindow</name>
    <message>
        <source>Help — Kiv</source>
        <translation>Справка — Kiv</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Вперёд</translation>
    </message>
    <message>
        <source>Contents</source>
        <translation>Содержание</translation>
    </message>
    <message>
        <source>Search help</source>
        <translation>Поиск по справке</translation>
    </message>
    <message>
        <source>Type at least two characters</source>
        <translation>Введите хотя бы два символа</translation>
    </message>
    <message>
        <source>Article not found</source>
        <translation>Статья не найдена</translation>
    </message>
    <message>
        <source>The link leads to %1, and this help has no such article.</source>
        <translation>Ссылка ведёт на %1, но такой статьи в справке нет.</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Правка</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Выделить всё</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Найти</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Вид</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Увеличить</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Уменьшить</translation>
    </message>
    <message>
        <source>Go</source>
        <translation>Переход</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Справка</translation>
    </message>
    <message>
        <source>Task</source>
        <translation>Задача</translation>
    </message>
    <message>
        <source>Concept</source>
        <translation>Понятие</translation>
    </message>
    <message>
        <source>Reference</source>
        <translation>Справочник</translation>
    </message>
    <message>
        <source>Applies to</source>
        <translation>Относится к</translation>
    </message>
    <message>
        <source>Modes</source>
        <translation>Режимы</translation>
    </message>
    <message>
        <source>yyyy-MM-dd</source>
        <extracomment>the format of an article's update date</extracomment>
        <translation>dd.MM.yyyy</translation>
    </message>
    <message>
        <source>updated %1</source>
        <translation>обновлено %1</translation>
    </message>
    <message>
        <source>Nothing found for “%1”</source>
        <translation>По запросу «%1» ничего не найдено</translation>
    </message>
    <message>
        <source>Articles: %1 · matches: %2</source>
        <translation>Статей: %1 · совпадений: %2</translation>
    </message>
</context>
</TS>
