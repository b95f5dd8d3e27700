// The measured-values page: the 3 x 3 group boxes of the 29 read-only fields, their decoder
// and the emptying after a failed exchange.
#include "main/TForm1.h"
#include "pages/measure/MeasuredValues.h"
#include "platform/Controls.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

void TForm1::BuildMeasurePage() {
    auto* row = new QHBoxLayout(TS_4416);
    auto* left = new QVBoxLayout;
    left->addWidget(ConnectionGroupBoxes[0]);
    left->addWidget(BuildPollGroup(TS_4416));
    left->addStretch(1);
    row->addLayout(left);

    auto* grid = new QGridLayout;
    for (int g = 0; g < kMeasuredGroupCount; ++g) {
        const MeasuredGroupDef& def = MeasuredGroups[size_t(g)];
        QGroupBox* box = NewGroup(TS_4416, def.name, QString::fromUtf8(def.caption));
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
    auto* right = new QVBoxLayout;
    right->addLayout(grid);
    right->addStretch(1);
    row->addLayout(right, 1);
}

float TForm1::RegisterFloat(const uint8_t* data, int n) {
    return ::RegisterFloat(data, n, NoInfoFlag);
}

QString TForm1::FormatMeasured(int style, double x) { return ::FormatMeasured(style, x, NoInfoFlag); }

void TForm1::DecodeMeasuredValues(const uint8_t* data) {
    for (int n = 0; n < kMeasuredValueCount; ++n) {
        const float x = RegisterFloat(data, n);
        MeasuredFields[size_t(n)]->setText(FormatMeasured(MeasuredValueIndex[size_t(n)].style, x));
    }
}

void TForm1::ClearMeasuredValues() {
    for (QLineEdit* field : MeasuredFields) field->clear();
}
