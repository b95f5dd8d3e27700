#pragma once
// Names a control as it is created: its objectName is its name in the tool's description
// (tests find it with findChild), its accessible name is the caption a user sees on or
// beside it, and its accessible description is its name, so assistive technology and
// black-box tools outside the process can reach every control.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

// `caption` empty: the accessible name is left to Qt (a label then exposes its own text).
template <class W>
W* Named(W* w, const char* name, const QString& caption = QString()) {
    w->setObjectName(QString::fromLatin1(name));
    w->setAccessibleDescription(QString::fromLatin1(name));
    if (!caption.isEmpty()) w->setAccessibleName(caption);
    return w;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption);
// An edit field; `caption` is the label beside it.
QLineEdit* NewEdit(QWidget* parent, const char* name, const QString& caption,
                   const QString& text = QString());
// A drop-down list; `caption` is the label or group caption beside it.
QComboBox* NewCombo(QWidget* parent, const char* name, const QString& caption,
                    const QStringList& items);
// A label that shows a value: its text stays its accessible name.
QLabel* NewValueLabel(QWidget* parent, const char* name, const QString& text = QString());
QGroupBox* NewGroup(QWidget* parent, const char* name, const QString& caption);
// A read-only table of whole rows, one selected at a time, with column titles and no row
// numbers; the columns fit their contents and the last takes the room left.
class QTableWidget;
QTableWidget* NewRowTable(QWidget* parent, const char* name, const QString& caption, const QStringList& titles);
// A plain caption label with no name of its own.
QLabel* NewCaption(QWidget* parent, const QString& text);
