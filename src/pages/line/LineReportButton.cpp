/*
 * Builds the "Протокол линии…" button and its per-device check box, and turns a click into one
 * protocol run. A click asks for a folder or a PDF path, and WriteReport checks the typed address
 * list, the overview's poll, any other use of the line and the kind of path. It then disables both
 * controls and starts the LineReportRun. The run's deviceStarted becomes a stateChanged text, and
 * its finished leads to ended(), which calls the writer given by UseWriter, builds the outcome
 * text and re-enables the controls. UseWriter must be called before any report can start.
 */
#include "pages/line/LineReportButton.h"

#include "device/LineDevices.h"
#include "pages/PageHost.h"
#include "pages/line/LineReportRun.h"
#include "widgets/Controls.h"
#include "widgets/Handlers.h"
#include "widgets/MessageBoxes.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

LineReportButton::LineReportButton(PageHost& host, QWidget* parent, std::function<QString()> addresses,
                                   std::function<bool()> overviewPolling)
    : QWidget(parent), host(host), addresses(std::move(addresses)),
      overviewPolling(std::move(overviewPolling)) {
    setObjectName(QStringLiteral("LineReport"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    BtnLineReport = NewButton(this, "BtnLineReport", QStringLiteral("Протокол линии…"));
    CheckLineReportEach = Named(new QCheckBox(QStringLiteral("Отдельный PDF на каждый прибор"), this),
                                "CheckLineReportEach");
    row->addWidget(BtnLineReport);
    row->addWidget(CheckLineReportEach);
    // The run is parented to this widget, so it lives and dies with the button.
    run = new LineReportRun(host, this);
    On(BtnLineReport, &QPushButton::clicked, this, [this] { chooseAndWrite(); });
    // The index is zero-based and is shown from one: index 0 of 3 at address 7 reads "прибор 1 из
    // 3 (адрес 7)".
    On(run, &LineReportRun::deviceStarted, this, [this](int index, int count, int address) {
        emit stateChanged(
            QStringLiteral("Протокол линии: прибор %1 из %2 (адрес %3)").arg(index + 1).arg(count).arg(address));
    });
    On(run, &LineReportRun::finished, this, [this](const QString& portFailure) { ended(portFailure); });
}

bool LineReportButton::busy() const {
    return run->running();
}

void LineReportButton::chooseAndWrite() {
    QString path;
    if (CheckLineReportEach->isChecked()) {
        path = ChooseFolder(QStringLiteral("Папка для протоколов приборов"));
    } else {
        // The suggested name carries the current year, month, day, hour and minute.
        const QString suggested =
            QStringLiteral("line-protocol-%1.pdf")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm")));
        path = ChooseSaveFile(QStringLiteral("Протокол линии"), suggested, QStringLiteral("PDF (*.pdf)"));
    }
    // An empty path starts nothing, and the check box is read again here for the mode.
    if (!path.isEmpty()) WriteReport(path, CheckLineReportEach->isChecked());
}

bool LineReportButton::WriteReport(const QString& path, bool perDevice) {
    // Without a writer set by UseWriter, or while a run is going, this returns false without any
    // message.
    if (busy() || !writer) return false;
    // The list is parsed from the text as typed now, so edits made since the last poll count.
    const AddressList list = ParseAddressList(addresses());
    if (!list.error.isEmpty()) {
        ShowMessage(list.error);
        return false;
    }
    // The protocol reads each device at one moment: the overview's rounds are stopped first.
    if (overviewPolling()) {
        ShowMessage(QStringLiteral("Протокол линии сейчас невозможен: идет опрос линии. \rОстановите опрос и повторите."));
        return false;
    }
    if (const QString use = host.LineInUse(); !use.isEmpty()) {
        ShowMessage(QStringLiteral("Протокол линии сейчас невозможен: %1. \rОстановите обмен и повторите.").arg(use));
        return false;
    }
    // Only the single-document mode rejects a folder; in per-device mode the path is passed on as
    // it is.
    if (!perDevice && QFileInfo(path).isDir()) {
        ShowMessage(QStringLiteral("%1 — папка. \rДля одного документа выберите файл.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // Kept for ended(), which runs only when the run reports finished.
    target = path;
    perDeviceTarget = perDevice;
    // Both controls stay disabled until ended() enables them again.
    BtnLineReport->setEnabled(false);
    CheckLineReportEach->setEnabled(false);
    emit busyChanged(true);
    return run->start(list.addresses);
}

void LineReportButton::ended(const QString& portFailure) {
    BtnLineReport->setEnabled(true);
    CheckLineReportEach->setEnabled(true);
    QString outcome;
    bool complete = false;
    // After a port failure the writer is not called, so nothing is written.
    if (!portFailure.isEmpty()) {
        outcome = QStringLiteral("Протокол линии не записан: %1").arg(portFailure);
    } else {
        const LineReport& report = run->report();
        QStringList written;
        // The writer gets the report even when some devices lack data; an empty reason means it
        // wrote.
        const QString reason = writer(report, target, perDeviceTarget, &written);
        QStringList failed;
        // Each incomplete device adds a line such as "5: " followed by its failure, whether or not
        // the writing succeeded.
        for (const LineReportDevice& d : report.devices)
            if (!d.complete()) failed << QStringLiteral("%1: %2").arg(QString::number(d.address), d.failure);
        if (!reason.isEmpty()) {
            outcome = QStringLiteral("Протокол линии не записан: %1").arg(reason);
        } else {
            outcome = perDeviceTarget
                          ? QStringLiteral("Протоколы приборов записаны в %1: %2")
                                .arg(QDir::toNativeSeparators(target))
                                .arg(written.size())
                          : QStringLiteral("Протокол линии записан: %1").arg(QDir::toNativeSeparators(target));
            // Complete only when the writing succeeded and no device failed.
            complete = failed.isEmpty();
        }
        // Two of five devices failing adds "(2 из 5)" and then their lines, each on its own line.
        if (!failed.isEmpty())
            outcome += QStringLiteral(" \rПриборы без данных (%1 из %2):\r%3")
                           .arg(failed.size())
                           .arg(report.devices.size())
                           .arg(failed.join(u'\r'));
    }
    // The state label gets only the text before the first '\r', trimmed.
    emit stateChanged(outcome.section(u'\r', 0, 0).trimmed());
    emit busyChanged(false);
    emit reportEnded(outcome, complete);
    // A complete outcome is shown as information, and anything else as a message.
    if (complete) ShowInformation(outcome);
    else ShowMessage(outcome);
}
