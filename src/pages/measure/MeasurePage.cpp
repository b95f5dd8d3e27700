#include "pages/measure/MeasurePage.h"

#include "main/ConnectionGroups.h"
#include "main/TForm1.h"
#include "pages/measure/PollGroup.h"
#include "platform/Controls.h"
#include "platform/Handlers.h"
#include "port/ModbusMaster.h"
#include "port/RegisterData.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

MeasurePage::MeasurePage(TForm1& form) {
    Named(this, "TS_4416", QStringLiteral("Измеряемая информация"));
    Poll = new PollGroup(form, this);
    QHBoxLayout* row = form.Connection().LayOutPage(this, 0, Poll);
    auto* right = new QVBoxLayout;
    right->addLayout(BuildValueGrid());
    right->addStretch(1);
    row->addLayout(right, 1);

    // A time-out or a bad CRC in any exchange empties the page; an exception answer does not.
    ModbusMaster* m = &form.Master();
    On(m, &ModbusMaster::crcError, this, [this] { ClearMeasuredValues(); });
    On(m, &ModbusMaster::timedOut, this, [this] { ClearMeasuredValues(); });
}

QLayout* MeasurePage::BuildValueGrid() {
    auto* grid = new QGridLayout;
    for (int g = 0; g < kMeasuredGroupCount; ++g) {
        const MeasuredGroupDef& def = MeasuredGroups[size_t(g)];
        QGroupBox* box = NewGroup(this, def.name, QString::fromUtf8(def.caption));
        box->setFixedWidth(193);
        box->setFixedHeight(def.values[0] >= 0 && def.values[1] < 0 ? 57 : 153);
        auto* form = new QGridLayout(box);
        form->setVerticalSpacing(4);
        int line = 0;
        for (size_t k = 0; k < def.values.size() && def.values[k] >= 0; ++k) {
            const int n = def.values[k];
            if (def.lineBeforeLast && k == 3) {
                auto* rule = new QFrame(box);
                rule->setFrameShape(QFrame::HLine);
                rule->setFrameShadow(QFrame::Sunken);
                form->addWidget(rule, line++, 0, 1, 2);
            }
            const MeasuredValueDef& v = MeasuredValueIndex[size_t(n)];
            const QString label = QString::fromUtf8(v.label);
            QLineEdit* field = NewEdit(box, v.field, label);
            field->setReadOnly(true);
            field->setFixedWidth(109);
            form->addWidget(new QLabel(label, box), line, 0);
            form->addWidget(field, line++, 1);
            MeasuredFields[size_t(n)] = field;
        }
        form->setRowStretch(line, 1);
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
    for (int n = 0; n < kMeasuredValueCount; ++n) {
        const float x = RegisterFloat(data, n);
        MeasuredFields[size_t(n)]->setText(FormatMeasured(MeasuredValueIndex[size_t(n)].style, x));
    }
}

void MeasurePage::ClearMeasuredValues() {
    for (QLineEdit* field : MeasuredFields) field->clear();
}
