// The main window: the page tree, its first showing, page switching, the status line and exit.
#include "main/MainWindow.h"

#include "main/ConnectionGroups.h"
#include "platform/Settings.h"
#include "main/Skins.h"
#include "port/StatusTexts.h"
#include "device/CalibrationSequence.h"
#include "pages/LineTarget.h"
#include "pages/config/ConfigWindow.h"
#include "pages/config/LineProtocol.h"
#include "pages/energy/EnergyPage.h"
#include "pages/extdev/ExtDevPage.h"
#include "pages/line/LineReportButton.h"
#include "pages/line/LineReportRun.h"
#include "pages/line/LineWindow.h"
#include "pages/measure/InfoChannelPage.h"
#include "pages/measure/MeasurePage.h"
#include "pages/measure/PollGroup.h"
#include "pages/monitor/FrameMonitor.h"
#include "pages/ports/PortsDialog.h"
#include "pages/scan/DeviceScanDialog.h"
#include "pages/settings/MainParamsTab.h"
#include "pages/settings/SettingsPage.h"
#include "widgets/Controls.h"
#include "widgets/Handlers.h"
#include "widgets/Keyboard.h"
#include "widgets/ScreenFit.h"
#include "widgets/MessageBoxes.h"
#include "platform/TIniFile.h"
#include "widgets/TPageControl.h"
#include "platform/TComPort.h"
#include "platform/TcpLink.h"
#include "platform/TTimer.h"
#include "device/DeviceErrors.h"
#include "device/GatewayErrors.h"
#include "port/ModbusMaster.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const char* const kCaption = "4416 v2.14.3";
constexpr int kTabHeight = 40; // the main page control's button tabs
constexpr QSize kDesignedSize(846, 630);
} // namespace

QString MainWindow::DefaultIniPath() { return settings::DefaultPath(); }

MainWindow::MainWindow(const QString& iniPath, QWidget* parent)
    : QMainWindow(parent), ini(new TIniFile(iniPath.isEmpty() ? DefaultIniPath() : iniPath)) {
    setObjectName(QStringLiteral("Form1"));
    const TIniFile::Burst startUp(*ini); // the settings file is read once for all of start-up
    // The icon the desktop shows for the program, in every size it has.
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/it4416.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    // A change that cannot be stored is said once; the same failure again is not repeated.
    ini->setWriteFailureHandler([this](const QString& path, const QString& reason) {
        const QString text = QStringLiteral("Не удалось сохранить настройки \r%1 \r%2").arg(path, reason);
        if (text == reportedSettingsFailure) return;
        reportedSettingsFailure = text;
        ShowMessage(text);
    });
    master = new ModbusMaster(
        [this](int n) {
            return portDevice.isEmpty() ? ini->ReadString(settings::kPorts, settings::PortKey(n), {})
                                        : portDevice;
        },
        this);
    // A gateway adds the network's delay: both waits can be set in the settings file.
    master->setAnswerTimeout(
        settings::TimeoutSetting(*ini, settings::kAnswerTimeout, ModbusMaster::kAnswerTimeoutMs));
    master->Port().setConnectLimit(
        settings::TimeoutSetting(*ini, settings::kConnectTimeout, TcpLink::kConnectLimitMs));
    TimerMess = new TTimer(this, 3000);
    TimerMess->setObjectName(QStringLiteral("TimerMess"));
    On(TimerMess, &TTimer::timeout, this, [this] { clearStatusMessage(); });
    BuildWindow();
    WireMaster();
    prepareFirstShow();
}

MainWindow::~MainWindow() {
    // The line overview's runs give their requests back to the master as they go: before
    // the master, which was made first and goes first among the children.
    delete lineWindow;
    delete ini;
}

void MainWindow::UseLine(const LinePort& port, std::optional<int> baud, std::optional<int> parity) {
    TComPort& com = master->Port();
    if (!port.device.isEmpty()) {
        com.close();
        portDevice = port.device;
    } else if (port.number > 0) {
        com.setPortNumber(port.number);
    }
    if (baud) com.setBaud(*baud);
    if (parity) com.setParity(*parity);
}

void MainWindow::BuildWindow() {
    // The window's content in a scroll area: on a screen smaller than the window was laid
    // out for, the window fits the screen and its content scrolls (FitScreen).
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    BuildTopStrip(central);
    column->addWidget(TopStrip);
    pageTabs = Named(new TPageControl(central, kTabHeight, 10), "PageControl1", QStringLiteral("Страницы"));
    column->addWidget(pageTabs, 1);
    ContentScroll = Named(new QScrollArea(this), "ContentScroll");
    ContentScroll->setFrameShape(QFrame::NoFrame);
    ContentScroll->setWidgetResizable(true);
    ContentScroll->setFocusPolicy(Qt::NoFocus); // the controls in it take the focus, not the area
    ContentScroll->setWidget(central);
    setCentralWidget(ContentScroll);

    // "Выход" at the right end of the tab row, within the row's height and off the window's edge.
    auto* exitCorner = new QWidget(pageTabs);
    auto* exitRow = new QHBoxLayout(exitCorner);
    exitRow->setContentsMargins(0, 0, 4, 4);
    BitBtnExit = NewButton(exitCorner, "BitBtnExit", QStringLiteral("Выход"));
    BitBtnExit->setFixedHeight(kTabHeight - 8);
    exitRow->addWidget(BitBtnExit);
    pageTabs->setCornerWidget(exitCorner, Qt::TopRightCorner);
    On(BitBtnExit, &QPushButton::clicked, this, [this] { close(); });

    StatusBar = Named(new QStatusBar(this), "StatusBar");
    for (int i = 0; i < 2; ++i) {
        StatusPanels[size_t(i)] = NewValueLabel(StatusBar, i ? "StatusBarPanel1" : "StatusBarPanel0");
        StatusBar->addWidget(StatusPanels[size_t(i)], i);
    }
    StatusPanels[0]->setMinimumWidth(120);
    setStatusBar(StatusBar);

    target = new LineTarget(this);
    connection = new ConnectionGroups(*this);
    // A reply handler or a core timer that fails shows the default error report.
    master->setHandlerGuard(RunGuarded);
    BuildPages();
    new FrameMonitor(*this); // a window of its own, opened from the top strip
    auto* scanDialog = new DeviceScanDialog(*this); // the same
    lineWindow = new LineWindow(*this, *scanDialog->Scan()); // the same, with the search's finds
    WireLineHold();
    // The line overview's protocols are printed as the configuration window's are.
    auto* lineReport = lineWindow->findChild<LineReportButton*>();
    lineReport->UseWriter(WriteLineProtocol);
    new PortsDialog(*this);
    auto* config = new ConfigWindow(*this);
    // The line's protocols show each device's last configuration write of this session.
    LineReportRun* run = lineReport->Run();
    On(config, &ConfigWindow::configurationWritten, run,
       [run](const QString& identity, const QString& outcome) { run->RecordWrite(identity, outcome); });
    On(pageTabs, &QTabWidget::currentChanged, this, [this] {
        if (!programmaticPageSwitch) pageChanged();
    });

    // The window was laid out for a small 8-point dialog font.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    setFixedSize(kDesignedSize);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Once the window is complete (the flags above rebuild its focus chain).
    OrderTabsByLayout(ContentScroll);
}

QString MainWindow::LineInUse() const {
    // The information channel first: it takes everything the line brings.
    const Page* const asked[] = {pageSet.infoChannel, pageSet.measure, pageSet.settings, pageSet.energy,
                                 pageSet.extDev};
    for (const Page* page : asked)
        if (QString use = page->lineUse(); !use.isEmpty()) return use;
    if (master->AwaitingAnswer() && !master->backgroundInFlight()) return QStringLiteral("идет обмен с прибором");
    // The line overview shares the line with the pages; what takes the port away waits for it.
    if (lineWindow)
        if (QString use = lineWindow->LineUse(); !use.isEmpty()) return use;
    return QString();
}

QString MainWindow::LineHoldReason() const {
    if (QString use = pageSet.measure->lineUse(); !use.isEmpty()) return use;
    // The external devices and the information channel use the fixed line, not the devices'.
    const int page = pageTabs->currentIndex();
    if (page == 2 || page == 3)
        return QStringLiteral("открыта страница «%1» со своей линией").arg(pageTabs->tabText(page).trimmed());
    if (pageSet.sequence->linkState(Link::Metrology) != LinkState::Closed)
        return QStringLiteral("установлена связь с прибором для настройки метрологии");
    if (pageSet.sequence->linkState(Link::CurrentOutputs) != LinkState::Closed)
        return QStringLiteral("установлена связь с прибором для настройки токовых выходов");
    return QString();
}

void MainWindow::WireLineHold() {
    // The auto poll and a calibration link hold the line overview until they end.
    const auto hold = [this] { lineWindow->Hold(LineHoldReason()); };
    On(pageSet.poll, &PollGroup::autoPollChanged, lineWindow, hold);
    On(pageSet.sequence, &CalibrationSequence::linkStateChanged, lineWindow, hold);
    On(pageTabs, &QTabWidget::currentChanged, lineWindow, hold);
}

std::array<Page*, 5> MainWindow::PagesInOrder() const {
    return {pageSet.measure, pageSet.settings, pageSet.extDev, pageSet.infoChannel, pageSet.energy};
}

void MainWindow::BuildTopStrip(QWidget* parent) {
    TopStrip = new QWidget(parent);
    TopStrip->setFixedHeight(28);
    auto* row = new QHBoxLayout(TopStrip);
    row->setContentsMargins(4, 2, 4, 2);
    row->addStretch(1);
    sComboBoxSkin = NewCombo(TopStrip, "sComboBoxSkin", QStringLiteral("Скины"), SkinNames);
    sComboBoxSkin->setMinimumWidth(200);
    sComboBoxSkin->hide();
    row->addWidget(sComboBoxSkin);
    skinsButton = NewButton(TopStrip, "sBitBtn1", QStringLiteral("Скины"));
    skinsButton->setProperty("Tag", 0);
    row->addWidget(skinsButton);
    On(skinsButton, &QPushButton::clicked, this, [this] { skinsButtonClicked(); });
    On(sComboBoxSkin, &QComboBox::activated, this, [this] { applyChosenSkin(); });
}

QPushButton* MainWindow::AddTopStripButton(const char* name, const QString& caption) {
    QPushButton* button = NewButton(TopStrip, name, caption);
    static_cast<QBoxLayout*>(TopStrip->layout())->insertWidget(1, button); // after the stretch
    return button;
}

void MainWindow::BuildPages() {
    // The sequence first: its reactions to an exchange come before the pages' own.
    // Its requests go to the settings page's address as it stands when each is sent.
    pageSet.sequence = new CalibrationSequence(*master, [this] { return target->DeviceAddress(); }, this);
    pageSet.measure = new MeasurePage(*this);
    pageSet.poll = pageSet.measure->Poll();
    pageSet.settings = new SettingsPage(*this, pageSet); // fills the settings tabs into pageSet
    pageSet.extDev = new ExtDevPage(*this);
    pageSet.infoChannel = new InfoChannelPage(*this);
    pageSet.energy = new EnergyPage(*this);
    const std::pair<QWidget*, const char*> tabs[] = {
        {pageSet.measure, "Измеряемая информация"}, {pageSet.settings, "Настройка"},
        {pageSet.extDev, "Внешние устройства"},     {pageSet.infoChannel, "Информационный канал"},
        {pageSet.energy, "   Энергия   "},
    };
    for (const auto& [page, caption] : tabs) pageTabs->addTab(page, QString::fromUtf8(caption));
    // The energy page's clearing is acknowledged as a main-parameter write, and every such
    // acknowledgement gives its clearing button back.
    On(pageSet.energy, &EnergyPage::writeAcknowledged, pageSet.mainParams,
       [this](uint16_t r) { pageSet.mainParams->WriteAcknowledged(r); });
    On(pageSet.mainParams, &MainParamsTab::writeConfirmed, pageSet.energy, [this] { pageSet.energy->EnableClearButton(); });
}

void MainWindow::WireMaster() {
    // Connected after the pages, so these run after the pages' own reactions: the device's
    // error box in particular opens once every page has cleaned up.
    // The line overview's exchanges are told in its own window; the port's failures, whoever
    // found them, here.
    ModbusMaster* m = master;
    On(m, &ModbusMaster::crcError, this, [this] {
        if (!master->backgroundExchange()) ShowStatusMessage(kStatusBadCrc);
    });
    // An exchange ended by the port's loss is told by the failure's message, not as "no answer".
    On(m, &ModbusMaster::timedOut, this, [this] {
        if (!master->LastExchangeLost() && !master->backgroundExchange()) ShowStatusMessage(kStatusNoAnswer);
    });
    On(m, &ModbusMaster::answerHandled, this, [this] {
        if (!master->backgroundExchange()) ShowStatusMessage(kStatusDone);
    });
    On(m, &ModbusMaster::exceptionAnswer, this, [this](uint8_t, uint8_t code) {
        if (!master->backgroundExchange()) ShowDeviceError(code);
    });
    On(m, &ModbusMaster::portFailed, this, [this](PortFailure where) {
        if (where == PortFailure::Receive) {
            ShowMessage(kStatusReceiveError);
            return;
        }
        // The auto poll going on through a gateway's loss tells it once.
        if (pageSet.poll->GatewayLossAlreadySaid()) return;
        ShowMessage(connection->PortErrorText());
        if (where == PortFailure::Flush && pageTabs->currentIndex() == 3) FallBackToMeasurePage();
    });
}

void MainWindow::prepareFirstShow() {
    move(100, 50);
    pageTabs->setTabVisible(pageTabs->indexOf(pageSet.energy), false);
    pageSet.settings->HideClockTab();
    if (ini->ReadInteger(settings::kPages, settings::kAllPages, 0) != 0) ShowAllPages();
    setWindowTitle(QString::fromUtf8(kCaption));
    LoadSkin();
    ShowPage(0);
    pageChanged();
}

void MainWindow::ShowAllPages() {
    pageTabs->setTabVisible(pageTabs->indexOf(pageSet.energy), true);
    pageSet.settings->ShowClockTab();
}

void MainWindow::ShowPage(int index) {
    programmaticPageSwitch = true;
    pageTabs->setCurrentIndex(index);
    programmaticPageSwitch = false;
}

void MainWindow::pageChanged() {
    const TIniFile::Burst burst(*ini);
    master->setInfoChannelMode(false);
    // The first two pages use the line of the connection groups, the external devices and
    // the information channel the fixed line.
    const int index = pageTabs->currentIndex();
    if (index == 0 || index == 1) connection->LoadConnection();
    else if (index == 2 || index == 3) connection->LoadFixedConnection();
    // The page shown first, then what runs elsewhere ends.
    QWidget* shown = pageTabs->currentWidget();
    const std::array<Page*, 5> pages = PagesInOrder();
    for (Page* page : pages)
        if (dynamic_cast<QWidget*>(page) == shown) page->entered();
    for (Page* page : pages)
        if (dynamic_cast<QWidget*>(page) != shown) page->left();
}

void MainWindow::FallBackToMeasurePage() {
    ShowPage(0);
    pageSet.infoChannel->StopListening();
}

void MainWindow::LockOtherPages(bool locked) {
    for (Page* page : PagesInOrder()) page->lockForLink(locked);
    BitBtnExit->setEnabled(!locked);
}

void MainWindow::showEvent(QShowEvent* event) {
    FitScreen();
    QMainWindow::showEvent(event);
}

void MainWindow::FitScreen() {
    const QSize room = RoomOnScreen(this);
    const QSize size = room.isValid() ? kDesignedSize.boundedTo(room) : kDesignedSize;
    // Smaller than laid out: the content keeps its laid-out size and scrolls. At the laid-out
    // size it takes exactly the room the window gives it, as the window's own content would.
    QWidget* content = ContentScroll->widget();
    if (size != kDesignedSize) {
        // As narrow as its rows allow (a scroll bar across for a few pixels would be worse),
        // as high as laid out.
        const int narrowest = std::min(kDesignedSize.width(), content->layout()->minimumSize().width());
        content->setMinimumSize(narrowest, kDesignedSize.height() - StatusBar->sizeHint().height());
    } else
        content->setMinimumSize(1, 1); // a minimum of its own in place of its layout's
    if (this->size() != size) setFixedSize(size);
    MoveOnScreen(this);
}

void MainWindow::EnableExit(bool enabled) { BitBtnExit->setEnabled(enabled); }

QGroupBox* MainWindow::ConnectionGroup(int page) const { return connection->Group(page); }

QHBoxLayout* MainWindow::LayOutPage(QWidget* page, int index, QWidget* below) const {
    return connection->LayOutPage(page, index, below);
}

void MainWindow::ShowPortDevices() { connection->ShowPortDevices(); }

void MainWindow::LoadFixedConnection() { connection->LoadFixedConnection(); }

void MainWindow::ShowStatusMessage(const QString& text) {
    StatusPanels[1]->setText(text);
    TimerMess->setEnabled(true);
    emit statusShown(text);
}

void MainWindow::clearStatusMessage() {
    TimerMess->setEnabled(false);
    StatusPanels[1]->clear();
}

void MainWindow::ShowDeviceError(uint8_t code) {
    if (const auto text = ExceptionText(master->Port(), code)) ShowMessage(*text);
}
