// Reading the power profiles: the 3-minute one in two blocks of ten records, the 30-minute
// one record by record back to the clearing date. Each next request goes out after its
// pause from a timer, so the window stays responsive, and only once no other exchange is
// in flight.
//
// The device numbers its records from its present interval, so a boundary passing during a
// reading makes every later record one interval older. A reading therefore notes the
// interval it started in: its rows are the intervals back from that one, and each request
// asks for the record numbers moved by the intervals begun since, so no interval is shown
// twice. No profile request goes out within a second of a boundary, so the device and the
// PC agree on the interval the request is numbered from.
#include "device/RequestKinds.h"
#include "pages/energy/EnergyPage.h"
#include "pages/energy/ProfileView.h"
#include "platform/Conversions.h"
#include "platform/MessageBoxes.h"
#include "port/ModbusMaster.h"
#include "device/RegisterData.h"
#include "device/Registers.h"

#include "pages/PageHost.h"
#include "pages/LineTarget.h"
#include "port/Inquiry.h"
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>

namespace {
constexpr int kRecordsAt = 5; // function-20 records behind address, function and 3 bytes
constexpr int kMaxProfileIndex = 32767;
} // namespace

void EnergyPage::Prepare3minInquiry(int recordNumber) {
    TInquiry& q = host.MainInquiry();
    q.Address = uint16_t(host.Target().PollAddress());
    q.FileNumber = reg::Profile3min;
    q.RecordNumber = uint16_t(recordNumber);
    q.RecordLength = 10;
    Prepare(q, kind::Profile3min);
}

void EnergyPage::Prepare30minInquiry() {
    TInquiry& q = host.MainInquiry();
    q.Address = uint16_t(host.Target().PollAddress());
    q.FileNumber = reg::Profile30min;
    q.RecordNumber = uint16_t(q.ProfileBase + q.ProfileIndex);
    q.RecordLength = 1;
    Prepare(q, kind::Profile30min);
}

void EnergyPage::sBitBtnRead30minAllClick() {
    // An address that is no number goes to the default error report before anything changes.
    host.Target().PollAddress();
    if (sPageControlEn->currentIndex() == 0) {
        Profile3minBlock = 0;
        Profile3min->StartReading();
        reading = Reading::Profile3min;
        expectedRecords = 20;
    } else {
        host.MainInquiry().ProfileIndex = 0;
        host.MainInquiry().ProfileBase = 0;
        Profile30min->StartReading();
        reading = Reading::ClearingDate;
        expectedRecords = 0;
    }
    ProfileStopRequested = false;
    sBitBtnStopReadEn->setEnabled(true);
    // One reading at a time: a second start would send while the first waits.
    sBitBtn4->setEnabled(false);
    sLabelDataReadEn->clear();
    sLabelTimeReadEn->clear();
    readingStart = pcClock();
    readingClock.start();
    timeLeft.Start();
    UpdateProgress(0, expectedRecords);
    if (const int wait = BoundaryWait(); wait > 0) SendAfterPause(wait);
    else SendRequest();
}

void EnergyPage::sBitBtnStopReadEnClick() { ProfileStopRequested = true; }

void EnergyPage::ProfileReplied(const ModbusReply& r) {
    // Refused, unanswered or never sent: the reading ends where it stands.
    if (!r.answered()) return EndReading();
    switch (reading) {
    case Reading::ClearingDate: return ClearingDateForProfile(r.data());
    case Reading::Profile3min: return Profile3minAnswered(r.frame);
    case Reading::Profile30min: return Profile30minAnswered(r.frame);
    case Reading::None: return;
    }
}

void EnergyPage::ClearingDateForProfile(const uint8_t* data) {
    const std::array<uint16_t, 7> w = ClearingWords(data);
    sLabelClrEnergyTime->setText(ClearingDateText(w));
    EnergyClearTime = ClearingDateTime(w);
    expectedRecords = ExpectedRecords(readingStart, EnergyClearTime);
    UpdateProgress(0, expectedRecords);
    reading = Reading::Profile30min;
    SendAfterPause(500); // the request for record 0, made when it goes out
}

void EnergyPage::ShowRecordTime(const QDateTime& t) {
    sLabelDataReadEn->setText(t.date().toString(QStringLiteral("dd.MM.yyyy")));
    sLabelTimeReadEn->setText(t.time().toString(QStringLiteral("HH:mm:ss")));
}

void EnergyPage::Profile3minAnswered(const QByteArray& answer) {
    const auto* frame = reinterpret_cast<const uint8_t*>(answer.constData());
    // The answer holds the records asked for (its length was checked for them); a byte 3
    // that counts more would have the rest read from behind the answer.
    const int room = std::max<int>(0, (int(answer.size()) - kRecordsAt - 2) / kProfileRecordSize);
    const int records = std::min({int(frame[3]) / 16, int(host.MainInquiry().RecordLength), room});
    const int r = Profile3minBlock * 10; // the block's first row
    for (int i = 0; i < records; ++i) {
        const QDateTime t = IntervalStart(readingStart, k3minStep, r + i);
        Profile3min->SetRecord(r + i, t, ReadProfileRecord(frame + kRecordsAt + kProfileRecordSize * i));
        ShowRecordTime(t);
    }
    UpdateProgress(r + records, expectedRecords);
    if (ProfileStopRequested) ++Profile3minBlock;
    if (Profile3minBlock >= 1) return EndReading();
    ++Profile3minBlock;
    SendAfterPause(500); // the request for block Profile3minBlock, made when it goes out
}

void EnergyPage::Profile30minAnswered(const QByteArray& answer) {
    const auto* frame = reinterpret_cast<const uint8_t*>(answer.constData());
    if (ProfileStopRequested) return EndReading(); // this answer is not shown
    TInquiry& q = host.MainInquiry();
    // Record ProfileBase + ProfileIndex, asked for as the interval of row ProfileIndex.
    const int row = q.ProfileIndex;
    const QDateTime t = IntervalStart(readingStart, k30minStep, row);
    Profile30min->SetRecord(row, t, ReadProfileRecord(frame + kRecordsAt));
    ShowRecordTime(t);
    UpdateProgress(row + 1, std::max(expectedRecords, row + 1));
    if (!EnergyClearTime.isValid()) {
        EndReading();
        ShowMessage(QStringLiteral("Дата очистки информации не является верной датой: чтение профиля остановлено после первой записи"));
        return;
    }
    if (!ReadingGoesOn(t, EnergyClearTime)) return EndReading();
    // The next record's number, with the intervals begun by now.
    const int next = IntervalsPassed(readingStart, pcClock(), k30minStep) + row + 1;
    if (next > kMaxProfileIndex) {
        EndReading();
        ShowMessage(QStringLiteral("Прочитано наибольшее число записей профиля (%1): чтение остановлено").arg(kMaxProfileIndex + 1));
        return;
    }
    ++q.ProfileIndex;
    SendAfterPause(recordPauseMs); // the request for the next record, made when it goes out
}

void EnergyPage::SendAfterPause(int pauseMs) {
    sendWhenIdle = true;
    pause->start(pauseMs);
}

void EnergyPage::SendNext() {
    if (!sendWhenIdle || reading == Reading::None) return;
    // Another page's exchange in flight: the request goes out when it has ended.
    if (master.AwaitingAnswer()) return;
    if (const int wait = BoundaryWait(); wait > 0) {
        pause->start(wait); // asked again when it has passed
        return;
    }
    sendWhenIdle = false;
    SendRequest();
}

int EnergyPage::BoundaryWait() const {
    switch (reading) {
    case Reading::Profile3min: return BoundaryWaitMs(pcClock(), k3minStep);
    case Reading::Profile30min: return BoundaryWaitMs(pcClock(), k30minStep);
    default: return 0;
    }
}

bool EnergyPage::SendRequest() {
    // The record is filled now, from the reading's own state: other requests fill the same
    // main inquiry record while the reading pauses or waits for the line.
    TInquiry& q = host.MainInquiry();
    bool sent = false;
    // The reply is this reading's, unless the reading ended and another began meanwhile.
    const int mine = ++readingRequest;
    ReplyHandler replied = [this, mine](const ModbusReply& r) {
        if (mine == readingRequest && reading != Reading::None) ProfileReplied(r);
    };
    try {
        switch (reading) {
        case Reading::ClearingDate:
            q.Address = uint16_t(host.Target().PollAddress());
            Prepare(q, kind::ClearingDateForProfile);
            sent = host.Main().send(master, &ModbusMaster::SendInquiry, replied);
            break;
        case Reading::Profile3min:
            Prepare3minInquiry(Profile3minBlock * 10 + IntervalsPassed(readingStart, pcClock(), k3minStep));
            sent = host.Main().send(master, &ModbusMaster::SendInquiryRead20, replied);
            break;
        case Reading::Profile30min:
            q.ProfileBase = uint16_t(IntervalsPassed(readingStart, pcClock(), k30minStep));
            Prepare30minInquiry();
            sent = host.Main().send(master, &ModbusMaster::SendInquiryRead20, replied);
            break;
        case Reading::None:
            break;
        }
    } catch (...) {
        // No request can be made (an address that is no number): the reading ends here, and
        // the default error report shows why.
        EndReading();
        throw;
    }
    if (!sent) EndReading();
    return sent;
}

void EnergyPage::EndReading() {
    if (reading == Reading::None) return;
    const bool thirty = reading != Reading::Profile3min;
    reading = Reading::None;
    sendWhenIdle = false;
    ++readingRequest; // a reply still to come is no longer this reading's
    pause->stop();
    (thirty ? Profile30min : Profile3min)->EndReading();
    sBitBtnStopReadEn->setEnabled(false);
    sBitBtn4->setEnabled(true);
    const int done = (thirty ? Profile30min : Profile3min)->RecordCount();
    ProgressBarProfile->setRange(0, std::max(done, 1));
    ProgressBarProfile->setValue(done);
    ProgressBarProfile->setFormat(QStringLiteral("Прочитано записей: %1").arg(done));
}

void EnergyPage::UpdateProgress(int done, int total) {
    if (total <= 0) {
        ProgressBarProfile->setRange(0, 0); // busy: the number of records is not known yet
        ProgressBarProfile->setFormat(QStringLiteral("Чтение даты очистки..."));
        return;
    }
    ProgressBarProfile->setRange(0, total);
    ProgressBarProfile->setValue(std::min(done, total));
    QString text = QStringLiteral("%1 из %2").arg(done).arg(total);
    timeLeft.Add(readingClock.elapsed(), done);
    if (done > 0 && done < total) {
        if (const qint64 left = timeLeft.Seconds(total); left >= 0)
            text += QStringLiteral(", осталось около ") + DurationText(left);
    }
    ProgressBarProfile->setFormat(text);
}
