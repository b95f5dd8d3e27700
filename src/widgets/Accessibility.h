#pragma once
// What assistive technology reads where the text a control shows would mislead: the Latin
// letters that stand for Cyrillic ones on screen ("Стoп", "Bт", "0c 1mc") are read as the
// Cyrillic letters they look like, an empty value reads as empty instead of as its caption,
// and controls Qt knows no role for (a lamp, a chart, a window of plain widgets) get one.
#include <QAccessible>
#include <QLabel>
#include <QString>

class QAbstractButton;
class QWidget;

// The name a screen reader should speak for `shown`: within a word that mixes Cyrillic and
// Latin letters the Latin look-alikes become Cyrillic ("Bт" "Вт", "Стoп" "Стоп"), and a unit
// written in Latin look-alikes after a number or after ", " becomes Cyrillic ("Ua, B" "Ua, В",
// "0c 1mc" "0с 1мс"). Latin symbols of their own ("Ua", "фаза A", "Rs485") stay.
QString SpokenText(const QString& shown);
// The text a button or label draws: its mnemonic markers removed ("&&" is a drawn '&').
QString DrawnText(const QString& text);

// What an empty value reads as.
inline const QString kEmptyValue = QStringLiteral("нет данных");

// A label that shows a value: the accessibility interface reads the text it shows, spoken
// as SpokenText, and "нет данных" while it shows nothing (never the caption beside it).
class TValueLabel : public QLabel {
    Q_OBJECT
public:
    explicit TValueLabel(const QString& text, QWidget* parent = nullptr);
};

// Reports `w` to the accessibility interface in `role` (a window of plain widgets as a
// window, a chart view as a chart).
void SetAccessibleRole(QWidget* w, QAccessible::Role role);
// Describes which of several alike controls `w` is, where its name cannot say it: a list's
// name is the item it shows on Linux, so two lists showing "100" are told apart here. The
// description then says this instead of the control's objectName.
void DescribeWhich(QWidget* w, const QString& which);
// Names a button of which several show the same text: its name is what it shows followed by
// which one it is ("Запись: скорость канала 1"), so it still begins with its text.
void NameWhich(QAbstractButton* button, const QString& which);
// Sets a button's text and keeps its accessible name the spoken form of it, so a text drawn
// with Latin look-alikes is still read in Russian after each change.
void SetButtonText(QAbstractButton* button, const QString& text);

// Makes the tool's accessible interfaces known to Qt; the controls above call it themselves.
void InstallAccessibleInterfaces();
