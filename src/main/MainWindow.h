#pragma once
// The main window, the tool's shell: the page tree and the page change, the skins, the
// status line, the connection groups with the settings file, and the locks one page puts
// on the others. It owns the Modbus master (port/) and the pages (pages/), each a class
// that owns its controls and reacts to the master's signals; it holds only what they share.
#include "device/LineOptions.h"
#include "pages/PageHost.h"
#include "pages/Pages.h"
#include "port/Inquiry.h"

#include <QMainWindow>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class ConnectionGroups;
class Page;
class LineTarget;
class LineWindow;
class ModbusMaster;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class TIniFile;
class TTimer;

class MainWindow : public QMainWindow, public PageHost {
    Q_OBJECT
public:
    // `iniPath`: the settings file; empty means the user's configuration folder.
    explicit MainWindow(const QString& iniPath = QString(), QWidget* parent = nullptr);
    ~MainWindow() override;

    static QString DefaultIniPath();
    QWidget& Window() override { return *this; }
    const TIniFile& Ini() const override { return *ini; }
    ModbusMaster& Master() const override { return *master; }
    ConnectionGroups& Connection() const { return *connection; }
    LineTarget& Target() const override { return *target; }
    // The pages, for the window and its tests; pages do not reach each other through it.
    const Pages& pages() const { return pageSet; }
    QString& SavedEditText() override { return savedEditText; }
    QTabWidget& PageControl() const override { return *pageTabs; }

    QTabWidget* pageTabs = nullptr;
    QPushButton* BitBtnExit = nullptr;
    std::array<QLabel*, 2> StatusPanels{};
    TTimer* TimerMess = nullptr;
    // The skin in use.
    const QString& SkinName() const { return skinName; }

    // A button of the top strip, left of those added before it and of "Скины"; the
    // windows and dialogs reached from the strip add theirs.
    QPushButton* AddTopStripButton(const char* name, const QString& caption) override;
    void EnableExit(bool enabled) override;
    QGroupBox* ConnectionGroup(int page) const override;
    QHBoxLayout* LayOutPage(QWidget* page, int index, QWidget* below) const override;
    void ShowPortDevices() override;
    void LoadFixedConnection() override;

    // The line of a run without the window, given on its command line in place of the
    // settings file's: the port (by number, mapped as usual, or by its device), the speed
    // and the parity; what is not given stays. The settings file is not written.
    void UseLine(const LinePort& port, std::optional<int> baud, std::optional<int> parity);

    void prepareFirstShow();
    void pageChanged();
    void skinsButtonClicked();
    void applyChosenSkin();
    void LoadSkin();
    void SaveSkin(const QString& name);
    // Shows the tabs that are hidden by default: the device clock and the energy page.
    void ShowAllPages();
    // Shows a page without it counting as the user's page change.
    void ShowPage(int index);
    // The port failed while the information channel was shown: page 0 instead, and the
    // stream is no longer listened to.
    void FallBackToMeasurePage();
    // The second panel of the status bar, cleared by TimerMess.
    void ShowStatusMessage(const QString& text) override;
    void clearStatusMessage();
    void ShowDeviceError(uint8_t code);
    // What keeps the line busy now (an exchange, a poll, a link, a profile reading, the
    // information channel), or an empty text when nothing does and the port may be lent.
    QString LineInUse() const override;
    // Locks or unlocks the pages and "Выход" that a running metrology link keeps away.
    void LockOtherPages(bool locked) override;
    // Fits the window to the free area of its screen: the size it was laid out for, or on a
    // smaller screen the screen's room with the content scrolling; moved within the screen.
    void FitScreen();

signals:
    // Emitted with every text put into the status line.
    void statusShown(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The pages of the page control, in its order.
    std::array<Page*, 5> PagesInOrder() const;
    void BuildWindow();
    void BuildTopStrip(QWidget* parent);
    void BuildPages();
    void WireMaster();
    void WireLineHold();
    // What holds the line overview (the auto poll, a calibration link), or an empty text.
    QString LineHoldReason() const;

    TIniFile* ini = nullptr;
    ModbusMaster* master = nullptr;
    LineTarget* target = nullptr;
    ConnectionGroups* connection = nullptr;
    LineWindow* lineWindow = nullptr;
    Pages pageSet;
    QString savedEditText;
    bool programmaticPageSwitch = false;
    QString reportedSettingsFailure;
    QString portDevice; // the device given on the command line for every port number
    QWidget* TopStrip = nullptr;
    QScrollArea* ContentScroll = nullptr; // the window's content
    QPushButton* skinsButton = nullptr;
    QComboBox* sComboBoxSkin = nullptr;
    QStatusBar* StatusBar = nullptr;
    QString skinName;
};
