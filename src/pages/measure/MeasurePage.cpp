#include "pages/measure/MeasurePage.h"

#include "pages/LineTarget.h"
#include "pages/PageHost.h"
#include "pages/measure/PollGroup.h"
#include "pages/measure/TrendWindow.h"
#include "pages/measure/ValueGroup.h"
#include "pages/measure/ValueLogger.h"
#include "platform/Controls.h"
#include "platform/Handlers.h"
#include "port/ModbusMaster.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

MeasurePage::MeasurePage(PageHost& host) : host(host) {
    Named(this, "TS_4416", QStringLiteral("Измеряемая информация"));
    Poll = new PollGroup(host, this);
    Logger = new ValueLogger(*this, *Poll);
    Trend = new TrendWindow(host, *this, *Poll);
    QHBoxLayout* row = host.LayOutPage(this, 0, Poll);
    auto* right = new QVBoxLayout;
    right->addLayout(BuildValueGrid());
    right->addStretch(1);
    row->addLayout(right, 1);

    On(Poll, &PollGroup::measuredRead, this, [this](const MeasuredReading& r) { ShowMeasuredValues(r); });
    // A time-out or a bad CRC in any exchange empties the page; an exception answer does not.
    ModbusMaster* m = &host.Master();
    On(m, &ModbusMaster::crcError, this, [this] { ClearMeasuredValues(); });
    On(m, &ModbusMaster::timedOut, this, [this] { ClearMeasuredValues(); });
}

QLayout* MeasurePage::BuildValueGrid() {
    auto* grid = new QGridLayout;
    for (int g = 0; g < kMeasuredGroupCount; ++g) {
        QGroupBox* box = NewValueGroup(this, MeasuredGroups[size_t(g)], "Edit", "GroupBox", MeasuredFields);
        grid->addWidget(box, g / 3, g % 3, Qt::AlignTop);
    }
    return grid;
}

void MeasurePage::ShowMeasuredValues(const MeasuredReading& reading) {
    for (int n = 0; n < kMeasuredValueCount; ++n) {
        const QString text = FormatMeasured(MeasuredValueIndex[size_t(n)].style,
                                            reading.values[size_t(n)], reading.noInfo[size_t(n)]);
        // Only a changed text is set: an unchanged field is not repainted.
        if (MeasuredFields[size_t(n)]->text() != text) MeasuredFields[size_t(n)]->setText(text);
    }
    emit valuesDecoded(reading.values, reading.noInfo);
}

void MeasurePage::ClearMeasuredValues() {
    for (QLineEdit* field : MeasuredFields)
        if (!field->text().isEmpty()) field->clear();
    emit valuesCleared();
}

void MeasurePage::StopPollOnPageChange() {
    // Asked of the line target, not of the poll's field: a field on a page locked by an
    // opening link is disabled too.
    if (host.Target().PollAddressLocked()) Poll->BitBtnStartClick();
}

QString MeasurePage::lineUse() const {
    if (Poll->AutoPollRunning || Poll->PollArmed()) return QStringLiteral("включен автоопрос");
    return {};
}
