// The main window: construction of the page tree, FormCreate, page switching and exit.
#include "main/TForm1.h"

#include "main/Settings.h"
#include "main/Skins.h"
#include "platform/Controls.h"
#include "platform/Errors.h"
#include "platform/TComPort.h"
#include "platform/TIniFile.h"
#include "platform/TRadioGroup.h"
#include "platform/TStatusLight.h"
#include "platform/TTimer.h"

#include <QDir>
#include <QHBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string>

namespace {
const char* const kCaption = "4416 v2.14.3";

// Adds a page under `name` to `tabs`. The tab shows the caption as given, and `Named` gets it
// trimmed. For example, "   Энергия   " keeps its padding on the tab, while the widget's own
// caption is "Энергия".
QWidget* newPage(QTabWidget* tabs, const char* name, const QString& caption) {
    auto* page = Named(new QWidget, name, caption.trimmed());
    tabs->addTab(page, caption);
    return page;
}

QTabWidget* newTabs(QWidget* parent, const char* name) {
    return Named(new QTabWidget(parent), name);
}
} // namespace

QString TForm1::DefaultIniPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(settings::kFileName);
}

// An empty `iniPath` falls back to `DefaultIniPath`. The port's lambda reads the device for port n
// from the ports section under the key "COM" plus n, so port 3 reads "COM3". The timers are made
// before `BuildWindow` and `WireTimers`, which connect them. `FormCreate` comes last because it
// touches the widgets that `BuildWindow` makes.
TForm1::TForm1(const QString& iniPath, QWidget* parent)
    : QMainWindow(parent), ini(new TIniFile(iniPath.isEmpty() ? DefaultIniPath() : iniPath)) {
    setObjectName(QStringLiteral("Form1"));
    ComPort = new TComPort(
        [this](int n) { return ini->ReadString(settings::kPorts, QStringLiteral("COM%1").arg(n), {}); },
        this);
    TimerWaitAnsw = new TTimer(this, 3000);
    TimerMess = new TTimer(this, 3000);
    TimerAuto = new TTimer(this, 100);
    TimerSetAuto = new TTimer(this, 500);
    TimerChanInfo = new TTimer(this, 1000);
    TimerClock = new TTimer(this, 1000);
    TimerSaveMaxVal = new TTimer(this, 1000);
    BuildWindow();
    WireTimers();
    FormCreate();
}

// `ini` is a raw pointer that the window owns. The objects made with `this` as parent are deleted
// by Qt.
TForm1::~TForm1() { delete ini; }

// Stacks the top strip over the page tabs, with no margins or spacing. The tabs get stretch 1, so
// they take all the height the strip leaves.
void TForm1::BuildWindow() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    BuildTopStrip(central);
    column->addWidget(TopStrip);
    PageControl1 = newTabs(central, "PageControl1");
    column->addWidget(PageControl1, 1);
    setCentralWidget(central);

    BitBtnExit = NewButton(PageControl1, "BitBtnExit", QStringLiteral("Выход"));
    BitBtnExit->setMinimumHeight(30);
    PageControl1->setCornerWidget(BitBtnExit, Qt::TopRightCorner);
    On(BitBtnExit, &QPushButton::clicked, this, [this] { BitBtnExitClick(); });

    StatusBar = Named(new QStatusBar(this), "StatusBar");
    // Two status panels. Panel 0 has stretch 0 and a 120-pixel minimum width, and panel 1 has
    // stretch 1, so panel 1 takes the rest of the bar.
    for (int i = 0; i < 2; ++i) {
        StatusPanels[size_t(i)] = NewValueLabel(StatusBar, i ? "StatusBarPanel1" : "StatusBarPanel0");
        StatusBar->addWidget(StatusPanels[size_t(i)], i);
    }
    StatusPanels[0]->setMinimumWidth(120);
    setStatusBar(StatusBar);

    BuildPages();
    BuildConnectionGroups();
    BuildMeasurePage();
    BuildMainParamTab();
    LayOutPages();
    BuildCalibrationTabs();
    // Connected only after every tab exists, so the `currentChanged` that adding tabs can emit
    // never reaches `PageControl1Change`. `programmaticPageSwitch` keeps `ShowPage` from reaching
    // it too.
    On(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (!programmaticPageSwitch) PageControl1Change();
    });

    // The window was laid out for a small 8-point dialog font.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    // The size is fixed at the layout's design size, and the flags make a dialog-style window that
    // has minimize and close buttons.
    setFixedSize(846, 630);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
}

// A right-aligned strip. The skin list stays hidden until "Скины" is clicked. The button's "Tag"
// property records whether the list is open: 0 means closed, 1 means open.
void TForm1::BuildTopStrip(QWidget* parent) {
    TopStrip = new QWidget(parent);
    TopStrip->setFixedHeight(28);
    auto* row = new QHBoxLayout(TopStrip);
    row->setContentsMargins(4, 2, 4, 2);
    row->addStretch(1);
    sComboBoxSkin = NewCombo(TopStrip, "sComboBoxSkin", QStringLiteral("Скины"), SkinNames);
    sComboBoxSkin->setMinimumWidth(200);
    sComboBoxSkin->hide();
    row->addWidget(sComboBoxSkin);
    sBitBtn1 = NewButton(TopStrip, "sBitBtn1", QStringLiteral("Скины"));
    sBitBtn1->setProperty("Tag", 0);
    row->addWidget(sBitBtn1);
    On(sBitBtn1, &QPushButton::clicked, this, [this] { sBitBtn1Click(); });
    On(sComboBoxSkin, &QComboBox::activated, this, [this] { sComboBoxSkinChange(); });
}

// Two rows of tabs. The top-level pages come first, then the settings and external-devices
// sub-tabs, then the energy page's profile tabs.
void TForm1::BuildPages() {
    PageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { min-height: 34px; padding: 0 10px; }"));
    TS_4416 = newPage(PageControl1, "TS_4416", QStringLiteral("Измеряемая информация"));
    TStuning = newPage(PageControl1, "TStuning", QStringLiteral("Настройка"));
    TS_ExtDev = newPage(PageControl1, "TS_ExtDev", QStringLiteral("Внешние устройства"));
    sTabSheet4 = newPage(PageControl1, "sTabSheet4", QStringLiteral("Информационный канал"));
    sTabSheet8 = newPage(PageControl1, "sTabSheet8", QStringLiteral("   Энергия   "));

    PageControlSetAllParam = newTabs(TStuning, "PageControlSetAllParam");
    TSSetParam = newPage(PageControlSetAllParam, "TSSetParam",
                         QStringLiteral("Насторойка основных параметров"));
    TSSetMetrol = newPage(PageControlSetAllParam, "TSSetMetrol", QStringLiteral("Настройка метрологии"));
    TSSetCurrent = newPage(PageControlSetAllParam, "TSSetCurrent",
                           QStringLiteral("Настройка токовых выходов"));
    TSSetTime = newPage(PageControlSetAllParam, "TSSetTime", QStringLiteral("Прочие настройки"));

    PageControl3 = newTabs(TS_ExtDev, "PageControl3");
    TSInd = newPage(PageControl3, "TSInd", QStringLiteral("Индикатор"));
    TSAmp = newPage(PageControl3, "TSAmp", QStringLiteral("Токовый преобразователь"));

    sPageControlEn = newTabs(sTabSheet8, "sPageControlEn");
    // Each row gives the page's name, its inner tab control's name and the page's caption. The
    // chart and table pages take the inner control's name with "Chart" or "Table" appended, for
    // example "sPageControl3minChart".
    const char* profilePages[2][3] = {{"sTabSheet3min", "sPageControl3min", "3-х минутная мощность"},
                                      {"sTabSheet30min", "sPageControl30min", "30-и минутная мощноть"}};
    for (const auto& p : profilePages) {
        QWidget* page = newPage(sPageControlEn, p[0], QString::fromUtf8(p[2]));
        QTabWidget* inner = newTabs(page, p[1]);
        newPage(inner, (std::string(p[1]) + "Chart").c_str(), QStringLiteral("График"));
        newPage(inner, (std::string(p[1]) + "Table").c_str(), QStringLiteral("Таблица"));
        (new QVBoxLayout(page))->addWidget(inner);
    }
}

// Each timer's timeout and the port's data-available signal go to their handlers. The byte count
// from `triggerAvail` is passed on to `ComPortTriggerAvail`.
void TForm1::WireTimers() {
    On(TimerWaitAnsw, &TTimer::timeout, this, [this] { TimerWaitAnswTimer(); });
    On(TimerMess, &TTimer::timeout, this, [this] { TimerMessTimer(); });
    On(TimerAuto, &TTimer::timeout, this, [this] { TimerAutoTimer(); });
    On(TimerSetAuto, &TTimer::timeout, this, [this] { TimerSetAutoTimer(); });
    On(ComPort, &TComPort::triggerAvail, this, [this](int count) { ComPortTriggerAvail(count); });
}

// Hides the energy tab and the "Прочие настройки" tab. `ShowPage(0)` switches pages without the
// change handler, so the handler is called once directly to load page 0's connection.
void TForm1::FormCreate() {
    move(100, 50);
    PageControl1->setTabVisible(PageControl1->indexOf(sTabSheet8), false);
    PageControlSetAllParam->setTabVisible(PageControlSetAllParam->indexOf(TSSetTime), false);
    setWindowTitle(QString::fromUtf8(kCaption));
    EnableChannel2(false);
    LoadSkin();
    ShowPage(0);
    PageControl1Change();
    AutoPollRunning = MetrologyLinkOpen = CurrentLinkOpen = InfoChannelMode = false;
    NoAnswerCount = CrcErrorCount = InquiryCount = LinkFailures = 0;
    sRadioGroupHwCurr->setItemIndex(1);
    BitBtnSeveSetInfo->setEnabled(false);
    InitInquiryRecords();
    PageControl2or3Elem->setTabVisible(PageControl2or3Elem->indexOf(TabSheet3), true);
    PageControl2or3Elem->setTabVisible(PageControl2or3Elem->indexOf(TabSheet4), false);
    PageControl2or3Elem->hide();
    ApdStatusLight1->hide();
    ApdStatusLight2->hide();
    ApdStatusLight3->setLit(false);
    EnableSchemeGroup(true);
    EnableCurrentControls(false);
    CalibWritePending = false;
    EnableCalibControls(true);
    BitBtnSaveIndParam->setEnabled(false);
    for (QComboBox* c : IndRowSelectors) c->setCurrentIndex(0);
}

// The flag is raised only for this one switch. Callers that need the page's connection loaded call
// `PageControl1Change` themselves, as `FormCreate` does.
void TForm1::ShowPage(int index) {
    programmaticPageSwitch = true;
    PageControl1->setCurrentIndex(index);
    programmaticPageSwitch = false;
}

// `InfoChannelMode` is cleared first, so page 3 is the only page that can leave it on. Pages 0 and
// 1 load the stored port, speed and parity. Pages 2 and 3 load the fixed line, and other pages
// change nothing.
void TForm1::PageControl1Change() {
    InfoChannelMode = false;
    switch (PageControl1->currentIndex()) {
    case 0:
    case 1:
        LoadConnection();
        break;
    case 2:
        LoadFixedConnection();
        break;
    case 3:
        LoadFixedConnection();
        FlushComPort();
        // A failed port forced page 0 instead: the information stream is not listened to.
        if (PageControl1->currentIndex() == 3) {
            InfoChannelMode = true;
            TimerChanInfo->setEnabled(true);
        }
        break;
    default:
        break;
    }
    // These run after the connection is loaded, whichever page is now shown. If the metrology link
    // is open, its button handler runs. If `Edit1` is disabled, the start button's handler runs.
    if (MetrologyLinkOpen) BitBtnSetNetClick();
    if (!Edit1->isEnabled()) BitBtnStartClick();
    PageControlSetAllParamChange();
}

void TForm1::BitBtnExitClick() { close(); }

// With Tag 0 the click opens the list on the current skin. `indexOf` gives -1 when `SkinName` is
// not listed, which leaves the combo with no selection. With Tag 1 the click only hides the list.
void TForm1::sBitBtn1Click() {
    if (sBitBtn1->property("Tag").toInt() == 0) {
        sComboBoxSkin->setCurrentIndex(int(SkinNames.indexOf(SkinName)));
        sComboBoxSkin->show();
        sBitBtn1->setProperty("Tag", 1);
    } else {
        sComboBoxSkin->hide();
        sBitBtn1->setProperty("Tag", 0);
    }
}

// A chosen skin closes the list and resets Tag to 0, so the next click opens it again. The chosen
// item's text is then passed to `SaveSkin`.
void TForm1::sComboBoxSkinChange() {
    sBitBtn1->setProperty("Tag", 0);
    sComboBoxSkin->hide();
    SaveSkin(sComboBoxSkin->currentText());
}
