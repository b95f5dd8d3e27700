#include "pages/measure/MeasurePage.h"

#include "pages/PageHost.h"
#include "pages/measure/PollGroup.h"
#include "pages/measure/TrendWindow.h"
#include "pages/measure/ValueGroup.h"
#include "pages/measure/ValueLogger.h"
#include "platform/Controls.h"
#include "platform/Handlers.h"
#include "port/ModbusMaster.h"
#include "device/RegisterData.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

MeasurePage::MeasurePage(PageHost& host) {
    Named(this, "TS_4416", QStringLiteral("Измеряемая информация"));
    Poll = new PollGroup(host, this);
    Logger = new ValueLogger(*this, *Poll);
    Trend = new TrendWindow(host, *this, *Poll);
    QHBoxLayout* row = host.LayOutPage(this, 0, Poll);
    auto* right = new QVBoxLayout;
    right->addLayout(BuildValueGrid());
    right->addStretch(1);
    row->addLayout(right, 1);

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

float MeasurePage::RegisterFloat(const uint8_t* data, int n) {
    return ::RegisterFloat(data, n, NoInfoFlag);
}

QString MeasurePage::FormatMeasured(int style, double x) {
    return ::FormatMeasured(style, x, NoInfoFlag);
}

void MeasurePage::DecodeMeasuredValues(const uint8_t* data) {
    std::array<float, kMeasuredValueCount> values{};
    std::array<bool, kMeasuredValueCount> noInfo{};
    for (int n = 0; n < kMeasuredValueCount; ++n) {
        const float x = RegisterFloat(data, n);
        values[size_t(n)] = x;
        noInfo[size_t(n)] = NoInfoFlag;
        const QString text = FormatMeasured(MeasuredValueIndex[size_t(n)].style, x);
        // Only a changed text is set: an unchanged field is not repainted.
        if (MeasuredFields[size_t(n)]->text() != text) MeasuredFields[size_t(n)]->setText(text);
    }
    emit valuesDecoded(values, noInfo);
}

void MeasurePage::ClearMeasuredValues() {
    for (QLineEdit* field : MeasuredFields)
        if (!field->text().isEmpty()) field->clear();
    emit valuesCleared();
}
