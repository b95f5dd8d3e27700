#pragma once
// What the pages ask of the window that holds them: the master and the line target, the
// status line, the settings file, the page control, the top strip, "Выход" and the locks,
// and each page's connection group. The main window implements it; pages hold a reference
// to it and know no more of the shell, nor of each other: what one page's event does on
// another is a signal the window wires.
#include <QString>

class LineTarget;
class ModbusMaster;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QTabWidget;
class QWidget;
class TIniFile;

class PageHost {
public:
    // The window: the parent of the pages' own windows, dialogs and shortcuts.
    virtual QWidget& Window() = 0;
    virtual ModbusMaster& Master() const = 0;
    virtual LineTarget& Target() const = 0;
    virtual const TIniFile& Ini() const = 0;
    virtual QTabWidget& PageControl() const = 0;
    // The text a validated edit field had when it got the focus, shared by the fields of the
    // settings and external-device pages: a field left with no number gets it back.
    virtual QString& SavedEditText() = 0;

    // A button of the top strip, left of those added before it and of "Скины".
    virtual QPushButton* AddTopStripButton(const char* name, const QString& caption) = 0;
    // The second panel of the status bar, cleared after a while.
    virtual void ShowStatusMessage(const QString& text) = 0;
    // Enables or disables "Выход".
    virtual void EnableExit(bool enabled) = 0;
    // What keeps the line busy now, or an empty text when nothing does.
    virtual QString LineInUse() const = 0;
    // Locks or unlocks the pages and "Выход" that a running metrology link keeps away.
    virtual void LockOtherPages(bool locked) = 0;

    // The "Связь" group of page 0..4.
    virtual QGroupBox* ConnectionGroup(int page) const = 0;
    // Lays out page `index`: its connection group at the top of the left column with `below`
    // (if any) under it. Returns the page's row, to which the page adds its own content.
    virtual QHBoxLayout* LayOutPage(QWidget* page, int index, QWidget* below) const = 0;
    // Shows in each port list's drop-down which device each item stands for.
    virtual void ShowPortDevices() = 0;
    // The port at the fixed line of the external-device and information pages.
    virtual void LoadFixedConnection() = 0;

protected:
    ~PageHost() = default;
};
