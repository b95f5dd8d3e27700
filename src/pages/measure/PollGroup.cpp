// The poll group "Опрос" of the measured-values page: single read, auto poll and the
// exchange statistics.
#include "main/TForm1.h"
#include "platform/Controls.h"
#include "platform/Errors.h"
#include "platform/TStatusLight.h"
#include "platform/TTimer.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace {
const char* const kReadCaption = "     Читать";
const char* const kStopCaption = "     Стoп"; // the 'o' is Latin
constexpr int kMaxAutoPeriod = 60000;
} // namespace

QWidget* TForm1::BuildPollGroup(QWidget* parent) {
    auto* group = new QGroupBox(QStringLiteral("Опрос"), parent);
    auto* grid = new QGridLayout(group);
    const QString periodCaption = QStringLiteral("Период, мс");
    EditAuto = NewEdit(group, "EditAuto", periodCaption, QStringLiteral("100"));
    EditAuto->setMaximumWidth(70);
    grid->addWidget(new QLabel(periodCaption, group), 0, 0);
    grid->addWidget(EditAuto, 0, 1);
    CheckBoxAuto = Named(new QCheckBox(QStringLiteral("Авто опрос"), group), "CheckBoxAuto",
                         QStringLiteral("Авто опрос"));
    grid->addWidget(CheckBoxAuto, 1, 0, 1, 2);
    BitBtnStart = NewButton(group, "BitBtnStart", QString::fromUtf8(kReadCaption));
    grid->addWidget(BitBtnStart, 2, 0);
    ApdStatusLight3 = Named(new TStatusLight(group), "ApdStatusLight3");
    ApdStatusLight3->setLitColor(kLampLime);
    ApdStatusLight3->setNotLitColor(palette().color(QPalette::Button));
    grid->addWidget(ApdStatusLight3, 2, 1, Qt::AlignCenter);

    struct StatRow {
        const char* name;
        const char* caption;
        QLabel** field;
    };
    const StatRow rows[] = {
        {"StaticTextTimeMeasure", "Время ответа:", &StaticTextTimeMeasure},
        {"StaticTextMax", "max =", &StaticTextMax},
        {"StaticTextAllEnquiry", "Всего запросов:", &StaticTextAllEnquiry},
        {"StaticTextNoAnsw", "Нет ответа", &StaticTextNoAnsw},
        {"StaticTextErrCRC", "Ошибка CRC", &StaticTextErrCRC},
    };
    int line = 3;
    for (const StatRow& r : rows) {
        *r.field = NewValueLabel(group, r.name);
        (*r.field)->setMinimumWidth(60);
        grid->addWidget(new QLabel(QString::fromUtf8(r.caption), group), line, 0);
        grid->addWidget(*r.field, line++, 1);
    }
    ButtonStatClear = NewButton(group, "ButtonStatClear", QStringLiteral("Сброс"));
    grid->addWidget(ButtonStatClear, line, 0, 1, 2);

    On(BitBtnStart, &QPushButton::clicked, this, [this] { BitBtnStartClick(); });
    On(ButtonStatClear, &QPushButton::clicked, this, [this] { ButtonStatClearClick(); });
    On(EditAuto, &QLineEdit::textChanged, this, [this] { EditAutoChange(); });
    return group;
}

void TForm1::BitBtnStartClick() {
    if (AutoPollRunning) {
        CheckBoxAuto->setChecked(false);
        AutoPollRunning = false;
        BitBtnStart->setText(QString::fromUtf8(kReadCaption));
        TimerAuto->setEnabled(false);
        CheckBoxAuto->setEnabled(true);
        BitBtnExit->setEnabled(true);
        ApdStatusLight3->setLit(false);
        Edit1->setEnabled(true);
        return;
    }
    const int address = StrToInt(Edit1->text());
    ApdStatusLight3->setLitColor(kLampLime);
    ApdStatusLight3->setLit(true);
    if (CheckBoxAuto->isChecked()) {
        AutoPollRunning = true;
        BitBtnStart->setText(QString::fromUtf8(kStopCaption));
        CheckBoxAuto->setEnabled(false);
        BitBtnExit->setEnabled(false);
        ApdStatusLight3->setLit(false);
        Edit1->setEnabled(false);
    } else {
        BitBtnStart->setEnabled(false);
    }
    MainInquiry.Address = uint16_t(address);
    MainInquiry.StartRegister = 0;
    MainInquiry.RegisterCount = 58;
    MainInquiry.AnswerLength = 121;
    MainInquiry.Kind = 0;
    SendInquiry(MainInquiry);
}

void TForm1::ArmAutoPoll() {
    Edit1->setEnabled(false);
    int period = 0;
    if (!TryStrToInt(EditAuto->text(), period)) {
        // No period can be taken from the field: the poll waits until one is entered.
        EditAuto->clear();
        period = 0;
    } else if (period > kMaxAutoPeriod) {
        period = kMaxAutoPeriod;
        EditAuto->setText(QString::number(kMaxAutoPeriod));
    } else if (period < 0) {
        period = 0;
    }
    TimerAuto->setInterval(period);
    TimerAuto->setEnabled(true);
}

void TForm1::TimerAutoTimer() {
    if (!CheckBoxAuto->isChecked()) return;
    Edit1->setEnabled(false);
    ApdStatusLight3->setLit(true);
    if (!AwaitingAnswer) SendInquiry(MainInquiry);
}

void TForm1::ButtonStatClearClick() {
    NoAnswerCount = CrcErrorCount = InquiryCount = MaxAnswerTime = 0;
    StaticTextNoAnsw->clear();
    StaticTextErrCRC->clear();
    StaticTextAllEnquiry->clear();
}

void TForm1::EditAutoChange() {
    // A period entered while the poll runs takes effect at once, so a poll that waited for
    // a valid period resumes.
    int period = 0;
    if (AutoPollRunning && TryStrToInt(EditAuto->text(), period))
        TimerAuto->setInterval(std::clamp(period, 0, kMaxAutoPeriod));
}
