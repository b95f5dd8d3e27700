#pragma once
// Picture-pattern number formatting: '0' a digit always shown, '#' a digit shown only when
// significant, ',' grouping of thousands, '.' the decimal point. The value is rounded half
// away from zero at the last shown decimal, from its 15 significant digits. Grouping and
// decimal characters come from the given locale (by default the user's).
#include <QLocale>
#include <QString>

QString FormatFloat(const QString& pattern, double value, const QLocale& locale = QLocale());
