#pragma once
// Names a control as it is created: its objectName is its name in the tool's description
// (tests find it with findChild) and its accessible description is that name, so assistive
// technology and black-box tools outside the process can reach every control. What a control
// shows stays what the accessibility interface reads: a label or a button with a text reports
// that text (it is never given a fixed accessible name), an edit or a list reports its value;
// the caption beside a value is a label whose buddy is the value (NewCaption), which gives the
// value its labelled-by relation.
#include "widgets/Accessibility.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <type_traits>

// `caption`: the accessible name of a control that reports its value apart from its name (an
// edit, a list, a spin box, a group, a page) or shows no text of its own (a picture button);
// it is read with Cyrillic letters where the caption draws Latin look-alikes (SpokenText).
// A label never takes one: its name is the text it shows.
template <class W>
W* Named(W* w, const char* name, const QString& caption = QString()) {
    static_assert(!std::is_base_of_v<QLabel, W>, "a label's accessible name is its text");
    w->setObjectName(QString::fromLatin1(name));
    w->setAccessibleDescription(QString::fromLatin1(name));
    if (!caption.isEmpty()) w->setAccessibleName(SpokenText(caption));
    // A page control takes the focus in its tab row, which is read by the same name.
    if constexpr (std::is_base_of_v<QTabWidget, W>)
        if (!caption.isEmpty()) w->tabBar()->setAccessibleName(SpokenText(caption));
    return w;
}

// A button with a text; the accessibility interface reads the text it shows, also after the
// text changes ("Старт"/"Стоп").
QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption);
// An edit field; `caption` is the label beside it.
QLineEdit* NewEdit(QWidget* parent, const char* name, const QString& caption,
                   const QString& text = QString());
// A drop-down list; `caption` is the label or group caption beside it.
QComboBox* NewCombo(QWidget* parent, const char* name, const QString& caption,
                    const QStringList& items);
// A label that shows a value (a TValueLabel): its text stays its accessible name, "нет данных"
// while it is empty; its caption is a NewCaption with the value as buddy.
QLabel* NewValueLabel(QWidget* parent, const char* name, const QString& text = QString());
QGroupBox* NewGroup(QWidget* parent, const char* name, const QString& caption);
// A read-only table of whole rows, one selected at a time, with column titles and no row
// numbers; the columns fit their contents and the last takes the room left. Tab leaves it
// and Enter presses no button of the window (LeaveByTab).
class QTableWidget;
QTableWidget* NewRowTable(QWidget* parent, const char* name, const QString& caption, const QStringList& titles);
// A caption label with no name of its own: it reads its text, with Cyrillic letters where it
// draws Latin look-alikes. `of`: the control it names (the label's buddy), which the
// accessibility interface then reports as labelled by this caption.
QLabel* NewCaption(QWidget* parent, const QString& text, QWidget* of = nullptr);
