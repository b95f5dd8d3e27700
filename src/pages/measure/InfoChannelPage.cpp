#include "pages/measure/InfoChannelPage.h"

#include "platform/TComPort.h"

#include "pages/PageHost.h"
#include "pages/TextColours.h"
#include "port/StatusTexts.h"
#include "pages/measure/ValueGroup.h"
#include "widgets/Controls.h"
#include "platform/FormatFloat.h"
#include "widgets/Handlers.h"
#include "widgets/MessageBoxes.h"
#include "platform/TTimer.h"
#include "port/MbtcpLink.h"
#include "port/ModbusMaster.h"

#include <QTabWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// The groups of the measured values, four to a row: voltages, line voltages, currents and
// power factors above; active, reactive, apparent power and frequency below.
constexpr int kGroupOrder[8] = {0, 1, 2, 6, 3, 4, 5, 7};
} // namespace

InfoChannelPage::InfoChannelPage(PageHost& host) : host(host), master(host.Master()) {
    Named(this, "sTabSheet4", QStringLiteral("Информационный канал"));
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(host.ConnectionGroup(3));
    LabelChanInfoMess = NewValueLabel(this, "LabelChanInfoMess");
    LabelChanInfoMess->setFixedWidth(204);
    top->addWidget(LabelChanInfoMess);
    top->addStretch(1);
    column->addLayout(top);
    column->addWidget(BuildIdentityRow());
    column->addLayout(BuildValueGroups());
    column->addStretch(1);

    TimerChanInfo = new TTimer(this, 1000);
    TimerChanInfo->setObjectName(QStringLiteral("TimerChanInfo"));
    TimerChanInfo->setEnabled(true);
    On(TimerChanInfo, &TTimer::timeout, this, [this] { clearWhenStreamStops(); });
    On(&master, &ModbusMaster::infoFrameReceived, this, [this](const QByteArray& frame) {
        TimerChanInfo->setEnabled(false);
        DecodeInfoFrame(frame);
        TimerChanInfo->setEnabled(true);
    });
    // A bad frame keeps the page as it was and does not restart the watchdog.
    On(&master, &ModbusMaster::infoFrameCrcError, this, [&host] { host.ShowStatusMessage(kStatusBadCrc); });
}

QWidget* InfoChannelPage::BuildIdentityRow() {
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    const struct {
        QLabel** field;
        const char* name;
        const char* caption; // two lines, the first ending in a blank
    } fields[] = {
        {&StaticTextRelU, "StaticTextRelU", "Предельное \nзначение напряжения:"},
        {&StaticTextRelI, "StaticTextRelI", "Предельное \nзначение тока:"},
        {&StaticTextVers, "StaticTextVers", "Версия \nпрограммы:"},
        {&StaticTextDevSatus, "StaticTextDevSatus", "Состояние \nприбора:"},
    };
    for (const auto& f : fields) {
        const QString caption = QString::fromUtf8(f.caption);
        QLabel* field = NewValueLabel(row, f.name);
        line->addWidget(NewCaption(row, caption, field));
        field->setFixedSize(80, 24);
        field->setFrameShape(QFrame::Panel);
        field->setFrameShadow(QFrame::Sunken);
        line->addWidget(field);
        line->addSpacing(12);
        *f.field = field;
    }
    line->addStretch(1);
    return row;
}

QLayout* InfoChannelPage::BuildValueGroups() {
    auto* grid = new QGridLayout;
    for (int k = 0; k < 8; ++k) {
        QGroupBox* box = NewValueGroup(this, MeasuredGroups[size_t(kGroupOrder[k])], "EditChan",
                                       "GroupBoxChan", valueFields);
        grid->addWidget(box, k / 4, k % 4, Qt::AlignTop);
    }
    return grid;
}

void InfoChannelPage::DecodeInfoFrame(const QByteArray& frame) {
    LabelChanInfoMess->clear();
    lastFrame = ReadInfoChannelData({reinterpret_cast<const uint8_t*>(frame.constData()), size_t(frame.size())});
    SetTextTone(StaticTextDevSatus, lastFrame.Status == 0 ? TextTone::Good : TextTone::Bad);
    StaticTextDevSatus->setText(InfoStatusText(lastFrame.Status));
    StaticTextRelU->setText(FormatFloat(QStringLiteral("0.00"), lastFrame.VoltageLimit));
    StaticTextRelI->setText(FormatFloat(QStringLiteral("0.00"), lastFrame.CurrentLimit));
    StaticTextVers->setText(QString::number(lastFrame.Version));
    for (int n = 0; n < kMeasuredValueCount; ++n)
        valueFields[size_t(n)]->setText(FormatInfoValue(lastFrame, n));
}

void InfoChannelPage::ClearInfoChannel() {
    SetTextTone(StaticTextDevSatus, TextTone::Bad);
    for (QLabel* l : {StaticTextDevSatus, StaticTextRelU, StaticTextRelI, StaticTextVers}) l->clear();
    SetTextTone(LabelChanInfoMess, TextTone::Bad);
    LabelChanInfoMess->setText(QString::fromUtf8(kNoInfoStreamText));
    for (QLineEdit* field : valueFields) field->clear();
}

void InfoChannelPage::clearWhenStreamStops() {
    if (!master.InfoChannelMode()) return;
    ClearInfoChannel();
    // A port whose device went away (an adapter pulled out, a gateway's connection dropped)
    // is opened again each second, as no request of the page would: the stream comes once
    // the device is back. A try that fails says nothing; the loss was said once.
    TComPort& port = master.Port();
    if (port.isOpen() || port.opening()) return;
    // A serial port is open at once; its next loss is said again (a gateway's connection
    // made in the background does the same when it is there).
    if (port.open() && port.setsLine()) master.setInfoChannelMode(true);
}

void InfoChannelPage::entered() {
    master.FlushComPort();
    if (host.PageControl().currentWidget() != this) return;
    // A Modbus TCP gateway passes no stream: the page says why instead of waiting for it.
    if (const QString refusal = ModbusTcpRefusal(master.Port(), NotModbus::InfoStream); !refusal.isEmpty()) {
        ClearInfoChannel();
        ShowMessage(refusal);
        return;
    }
    master.setInfoChannelMode(true);
    TimerChanInfo->setEnabled(true);
}

void InfoChannelPage::StopListening() {
    master.setInfoChannelMode(false);
    TimerChanInfo->setEnabled(false);
}

QString InfoChannelPage::lineUse() const {
    return master.InfoChannelMode() ? QStringLiteral("открыт информационный канал") : QString();
}
