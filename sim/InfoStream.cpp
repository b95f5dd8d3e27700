/*
 * Sends information frames on a precise periodic timer. Each tick first requires channel 2 in
 * information mode, a 9600 line, no running pause and no incoming request. It then takes a queued
 * fault before the persistent one and writes the frame to match. currentFrame reads the values,
 * scheme and version from the model on each call.
 */
#include "InfoStream.h"

#include "port/InfoFrame.h"
#include "device/Registers.h"

#include <QTimer>

namespace sim {

InfoStream::InfoStream(DeviceModel& m, Writer w, Speed s, Receiving r, QObject* parent)
    : QObject(parent), model(m), write(std::move(w)), lineSpeed(std::move(s)), receiving(std::move(r)) {
    timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(kPeriodMs);
    connect(timer, &QTimer::timeout, this, &InfoStream::tick);
}

void InfoStream::start() { timer->start(); }

void InfoStream::setMarker(int n, uint32_t word) {
    if (n >= 0 && n < 29) content.markers[size_t(n)] = word;
}

void InfoStream::setLimits(float voltage, float current) {
    content.voltageLimit = voltage;
    content.currentLimit = current;
}

QByteArray InfoStream::currentFrame() {
    InfoContent c = content;
    c.values = model.measuredNow();
    c.scheme = uint8_t(model.word(reg::Scheme));
    c.version = uint8_t(model.word(reg::MainParams) & 0xFF);
    for (int n = 0; n < 29; ++n)
        if (c.markers[size_t(n)] == 0 && model.isNoInfo(n)) c.markers[size_t(n)] = kInfoNoInformation;
    return BuildInfoFrame(c);
}

void InfoStream::tick() {
    if (model.word(reg::Channel2Mode) != 0 || lineSpeed() != 9600) return;
    if (!pausedUntil.hasExpired() || receiving()) return;
    // A queued fault is used up even when it is Silence, so queueing Silence drops exactly one
    // frame.
    const InfoFault fault = oneShot.isEmpty() ? persistent : oneShot.dequeue();
    if (fault == InfoFault::Silence) return;
    QByteArray frame = currentFrame();
    switch (fault) {
    case InfoFault::BadCrc:
        // Flipping one bit of the last CRC byte makes the CRC certain to mismatch.
        frame[kInfoFrameLength - 1] = char(frame[kInfoFrameLength - 1] ^ 0x01);
        break;
    case InfoFault::Garbage: {
        // No 0x55 among them, so no header can start in the garbage.
        QByteArray garbage;
        while (garbage.size() < kGarbageBytes) {
            const char b = char(rng.bounded(256));
            if (b != char(kInfoHeader[0])) garbage.append(b);
        }
        write(garbage);
        break;
    }
    case InfoFault::Split: {
        const int first = kInfoFrameLength / 2;
        write(frame.left(first));
        const QByteArray rest = frame.mid(first);
        // The frame is reported only once its second half is written, kSplitGapMs later; the
        // timer's context object drops the call if the stream is gone.
        QTimer::singleShot(kSplitGapMs, Qt::PreciseTimer, this, [this, frame, rest] {
            write(rest);
            finish(frame, true);
        });
        return;
    }
    default: break;
    }
    write(frame);
    // Garbage is followed by an intact frame, so only BadCrc reports a bad CRC.
    finish(frame, fault != InfoFault::BadCrc);
}

void InfoStream::finish(const QByteArray& frame, bool goodCrc) {
    ++sent;
    emit frameSent(frame, goodCrc);
}

} // namespace sim
