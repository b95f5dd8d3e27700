#pragma once
// Windows-1251, the code page of the settings file. Every byte decodes (0x98, unassigned,
// maps to U+0098); characters with no byte encode as '?'.
#include <QByteArray>
#include <QString>

QString DecodeCp1251(const QByteArray& bytes);
QByteArray EncodeCp1251(const QString& text);
