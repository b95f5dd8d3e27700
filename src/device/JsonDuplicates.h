#pragma once
// A key given twice in one object of a JSON text. Qt's JSON reader keeps the last of them
// without a word, so a file edited by hand could change a setting the reader never sees;
// the configuration file is refused instead, naming the key and both lines.
#include <QByteArray>
#include <QString>
#include <optional>

struct JsonDuplicate {
    QString path;      // the key behind the keys of the objects around it: "settings.brightness"
    int firstLine = 0; // the lines of its first and second appearance, from 1
    int line = 0;
};

// The first key `text` gives twice in one object; nothing when every key is given once.
// `text` is well-formed JSON (Qt's reader took it): its syntax is not checked again.
std::optional<JsonDuplicate> FindDuplicateJsonKey(const QByteArray& text);
