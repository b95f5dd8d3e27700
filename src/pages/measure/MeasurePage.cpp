#include "pages/measure/MeasurePage.h"

#include "pages/LineTarget.h"
#include "pages/PageHost.h"
#include "pages/measure/PollGroup.h"
#include "pages/measure/TrendWindow.h"
#include "pages/measure/ValueGroup.h"
#include "pages/measure/ValueLogger.h"
#include "widgets/Controls.h"
#include "widgets/Handlers.h"
#include "port/ModbusMaster.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

MeasurePage::MeasurePage(PageHost& host) : host(host) {
    Named(this, "TS_4416", QStringLiteral("Измеряемая информация"));
    poll = new PollGroup(host, this);
    logger = new ValueLogger(*this, *poll);
    trend = new TrendWindow(host, *this, *poll);
    QHBoxLayout* row = host.LayOutPage(this, 0, poll);
    auto* right = new QVBoxLayout;
    right->addLayout(BuildValueGrid());
    right->addStretch(1);
    row->addLayout(right, 1);

    On(poll, &PollGroup::measuredRead, this,
       [this](const MeasuredReading& r) { ShowMeasuredValues(r); });
    // A time-out or a bad CRC in any exchange empties the page, and so does a port whose
    // device went away (nothing it showed is live any more); an exception answer does not.
    ModbusMaster* m = &host.Master();
    // The line overview's exchanges are of other devices.
    On(m, &ModbusMaster::crcError, this, [this, m] {
        if (!m->backgroundExchange()) ClearMeasuredValues();
    });
    On(m, &ModbusMaster::timedOut, this, [this, m] {
        if (!m->backgroundExchange()) ClearMeasuredValues();
    });
    On(m, &ModbusMaster::portFailed, this, [this](PortFailure where) {
        if (where == PortFailure::Lost) ClearMeasuredValues();
    });
}

QLayout* MeasurePage::BuildValueGrid() {
    auto* grid = new QGridLayout;
    for (int g = 0; g < kMeasuredGroupCount; ++g) {
        QGroupBox* box =
            NewValueGroup(this, MeasuredGroups[size_t(g)], "Edit", "GroupBox", valueFields);
        grid->addWidget(box, g / 3, g % 3, Qt::AlignTop);
    }
    return grid;
}

void MeasurePage::ShowMeasuredValues(const MeasuredReading& reading) {
    for (int n = 0; n < kMeasuredValueCount; ++n) {
        const QString text = FormatMeasured(MeasuredValueIndex[size_t(n)].style,
                                            reading.values[size_t(n)], reading.noInfo[size_t(n)]);
        // Only a changed text is set: an unchanged field is not repainted.
        if (valueFields[size_t(n)]->text() != text) valueFields[size_t(n)]->setText(text);
    }
    emit valuesDecoded(reading.values, reading.noInfo);
}

void MeasurePage::ClearMeasuredValues() {
    for (QLineEdit* field : valueFields)
        if (!field->text().isEmpty()) field->clear();
    emit valuesCleared();
}

void MeasurePage::StopPollOnPageChange() {
    // Asked of the line target, not of the poll's field: a field on a page locked by an
    // opening link is disabled too.
    if (host.Target().PollAddressLocked()) poll->startOrStopPoll();
}

QString MeasurePage::lineUse() const {
    if (poll->AutoPollRunning() || poll->PollArmed()) return QStringLiteral("включен автоопрос");
    return {};
}
