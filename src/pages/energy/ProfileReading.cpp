// Reading the power profiles on the energy page. The reading's states, requests and rows
// are the device layer's ProfileDownload; the page sends each request after its pause from
// a timer, so the window stays responsive, and only once no other exchange is in flight
// and clear of an interval boundary; it shows the rows, the progress and why a reading
// ended. A reading that a failed request broke off stays as it broke off: its empty last
// row, its progress and its stop button; the page says that it broke off and why.
#include "device/DeviceErrors.h"
#include "device/RequestKinds.h"
#include "pages/energy/EnergyPage.h"
#include "pages/energy/ProfileView.h"
#include "widgets/MessageBoxes.h"
#include "platform/Conversions.h"
#include "port/ModbusMaster.h"

#include "pages/LineTarget.h"
#include "pages/PageHost.h"
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>

void EnergyPage::readProfile() {
    // An address that is no number goes to the default error report before anything changes.
    const int address = host.Target().PollAddress();
    const bool three = sPageControlEn->currentIndex() == 0;
    (three ? profile3min : profile30min)->StartReading();
    download.start(three ? ProfileDownload::Profile::ThreeMinute : ProfileDownload::Profile::ThirtyMinute,
                   uint16_t(address), pcClock());
    readingOpen = true;
    sBitBtnStopReadEn->setEnabled(true);
    // One reading at a time: a second start would send while the first waits.
    profileReadButton->setEnabled(false);
    sLabelDataReadEn->clear();
    sLabelTimeReadEn->clear();
    LabelProfileEnd->clear();
    LabelProfileEnd->hide();
    readingClock.start();
    timeLeft.Start();
    UpdateProgress(0, download.expectedRecords());
    if (const int wait = download.boundaryWait(pcClock()); wait > 0) SendAfterPause(wait);
    else SendRequest();
}

void EnergyPage::stopProfileRead() {
    download.stop();
    // After a reading that broke off there is nothing left to stop.
    if (!readingOpen) sBitBtnStopReadEn->setEnabled(false);
}

void EnergyPage::ShowRecordTime(const QDateTime& t) {
    sLabelDataReadEn->setText(t.date().toString(QStringLiteral("dd.MM.yyyy")));
    sLabelTimeReadEn->setText(t.time().toString(QStringLiteral("HH:mm:ss")));
}

void EnergyPage::ProfileReplied(const ModbusReply& r) {
    const bool clearingStep = download.step() == ProfileDownload::Step::ClearingDate;
    const QList<ProfileDownload::Row> rows = download.take(r, pcClock());
    if (clearingStep && r.answered()) {
        sLabelClrEnergyTime->setText(ClearingDateText(download.clearingWords()));
        UpdateProgress(0, download.expectedRecords());
    }
    ProfileView* view =
        download.profile() == ProfileDownload::Profile::ThreeMinute ? profile3min : profile30min;
    for (const ProfileDownload::Row& row : rows) {
        view->SetRecord(row.index, row.start, row.record);
        ShowRecordTime(row.start);
    }
    if (!rows.isEmpty()) {
        const int done = rows.last().index + 1;
        UpdateProgress(done, std::max(download.expectedRecords(), done));
    }
    if (download.running()) {
        // The request for the next block or record, made when it goes out.
        SendAfterPause(download.pauseAfter(clearingStep, recordPauseMs));
        return;
    }
    if (download.end() == ProfileDownload::End::Failed) {
        EndReading(ReplyFailureText(download.failure()));
        return;
    }
    EndReading();
    if (const QString text = ProfileEndText(download.end()); !text.isEmpty()) ShowMessage(text);
}

void EnergyPage::SendAfterPause(int pauseMs) {
    sendWhenIdle = true;
    pause->start(pauseMs);
}

void EnergyPage::SendNext() {
    if (!sendWhenIdle || !download.running()) return;
    // Another page's exchange in flight: the request goes out when it has ended.
    if (master.AwaitingAnswer()) return;
    if (const int wait = download.boundaryWait(pcClock()); wait > 0) {
        pause->start(wait); // asked again when it has passed
        return;
    }
    sendWhenIdle = false;
    SendRequest();
}

bool EnergyPage::SendRequest() {
    // The request is made now, from the reading's own state, into the shared record, to
    // the address the page shows now.
    int address = 0;
    try {
        address = host.Target().PollAddress();
    } catch (...) {
        // No request can be made (an address that is no number): the reading ends here, and
        // the default error report shows why.
        EndReading();
        throw;
    }
    TInquiry q = download.request(pcClock());
    q.Address = uint16_t(address);
    // The reply is this reading's, unless the reading ended and another began meanwhile.
    const int mine = ++readingRequest;
    ReplyHandler replied = [this, mine](const ModbusReply& r) {
        if (mine == readingRequest && download.running() && !r.abandoned()) ProfileReplied(r);
    };
    const bool sent = (master.*SenderOf(q.Kind))(q, replied);
    // The port could not take it (and has said why): the reading breaks off here.
    if (!sent) {
        ModbusReply refused;
        refused.kind = q.Kind;
        refused.status = ReplyStatus::PortFailed;
        download.take(refused, pcClock());
        EndReading(ReplyFailureText(download.failure()));
    }
    return sent;
}

void EnergyPage::EndReading(const QString& brokenBy) {
    if (!readingOpen) return;
    readingOpen = false;
    download.cancel();
    const bool thirty = download.profile() == ProfileDownload::Profile::ThirtyMinute;
    ProfileView* view = thirty ? profile30min : profile3min;
    sendWhenIdle = false;
    ++readingRequest; // a reply still to come is no longer this reading's
    pause->stop();
    const bool broken = !brokenBy.isEmpty();
    view->EndReading(broken);
    profileReadButton->setEnabled(true);
    const int done = view->RecordCount();
    if (broken) {
        // The progress stays where the reading broke off, and "Стоп" stays enabled.
        const int total = std::max(download.expectedRecords(), done);
        ProgressBarProfile->setRange(0, std::max(total, 1));
        ProgressBarProfile->setValue(done);
        ProgressBarProfile->setFormat(ProfileBrokenProgressText(done, total));
        LabelProfileEnd->setText(ProfileBrokenText(brokenBy));
        LabelProfileEnd->show();
        return;
    }
    sBitBtnStopReadEn->setEnabled(false);
    ProgressBarProfile->setRange(0, std::max(done, 1));
    ProgressBarProfile->setValue(done);
    ProgressBarProfile->setFormat(ProfileReadText(done));
}

void EnergyPage::UpdateProgress(int done, int total) {
    if (total <= 0) {
        ProgressBarProfile->setRange(0, 0); // busy: the number of records is not known yet
        ProgressBarProfile->setFormat(ProfileProgressText(done, total, -1));
        return;
    }
    ProgressBarProfile->setRange(0, total);
    ProgressBarProfile->setValue(std::min(done, total));
    timeLeft.Add(readingClock.elapsed(), done);
    ProgressBarProfile->setFormat(ProfileProgressText(done, total, timeLeft.Seconds(total)));
}
