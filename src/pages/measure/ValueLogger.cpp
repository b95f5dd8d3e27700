#include "pages/measure/ValueLogger.h"

#include "device/CsvFormats.h"
#include "pages/measure/MeasurePage.h"
#include "pages/measure/PollGroup.h"
#include "platform/Controls.h"
#include "platform/Handlers.h"
#include "platform/MessageBoxes.h"

#include <QDateTime>
#include <QGridLayout>
#include <QPushButton>
#include <QTimer>

ValueLogger::ValueLogger(MeasurePage& page, PollGroup& poll) : QObject(&poll) {
    BtnLogCsv = NewButton(&poll, "BtnLogCsv", QStringLiteral("Запись в CSV…"));
    BtnLogCsv->setCheckable(true);
    auto* grid = static_cast<QGridLayout*>(poll.layout());
    grid->addWidget(BtnLogCsv, grid->rowCount(), 0, 1, 2);
    On(BtnLogCsv, &QPushButton::clicked, this, [this](bool on) {
        if (!on) return Stop();
        const QString path = ChooseSaveFile(QStringLiteral("Запись измеряемых величин"), QStringLiteral("values.csv"),
                                            QStringLiteral("CSV (*.csv);;Все файлы (*)"));
        if (path.isEmpty() || !Start(path)) BtnLogCsv->setChecked(false);
    });
    connect(&page, &MeasurePage::valuesDecoded, this, &ValueLogger::Write);
    fileWatch = new QTimer(this);
    fileWatch->setObjectName(QStringLiteral("TimerLogWatch"));
    fileWatch->setInterval(1000);
    On(fileWatch, &QTimer::timeout, this, [this] {
        if (!file.stillAtPath()) Fail();
    });
}

bool ValueLogger::Start(const QString& path) {
    Stop();
    if (!file.open(path)) {
        ShowMessage(QStringLiteral("Не удалось открыть файл \r%1 \r%2").arg(path, file.error()));
        return false;
    }
    lines = 0;
    if (!file.writeRow(MeasuredCsvHeader().toUtf8())) {
        Fail();
        return false;
    }
    fileWatch->start();
    BtnLogCsv->setChecked(true);
    return true;
}

void ValueLogger::Stop() {
    fileWatch->stop();
    file.close();
    BtnLogCsv->setChecked(false);
}

void ValueLogger::Write(const std::array<float, kMeasuredValueCount>& values,
                        const std::array<bool, kMeasuredValueCount>& noInfo) {
    if (!file.isOpen()) return;
    const QByteArray line = MeasuredCsvRow(QDateTime::currentDateTime(), values, noInfo).toUtf8();
    if (!file.stillAtPath() || !file.writeRow(line)) return Fail();
    ++lines;
}

void ValueLogger::Fail() {
    const QString text = QStringLiteral("Запись в файл остановлена: \r%1 \r%2").arg(file.fileName(), file.error());
    Stop();
    ShowMessage(text);
}
