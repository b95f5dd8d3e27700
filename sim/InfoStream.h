#pragma once
// The device's information stream on the line: while channel 2 is in mode "Информ."
// (register 540 = 0) a frame of the current values goes out every 150 ms, back to back as
// on a 9600-baud line. The stream is a 9600-baud stream: at another speed on the PC's side
// nothing is sent. Every request the device receives pauses it for a second, so that a
// Modbus master can share the line with it; no frame starts while a request is coming in.
#include "DeviceModel.h"
#include "InfoEncoder.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QQueue>
#include <QRandomGenerator>
#include <functional>

class QTimer;

namespace sim {

enum class InfoFault {
    None,
    BadCrc,  // one bit of the CRC flipped
    Split,   // the frame in two parts, 40 ms apart
    Garbage, // 20 random bytes without a header before the frame
    Silence, // no frame at all
};

class InfoStream : public QObject {
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 150;
    static constexpr int kPauseMs = 1000;
    static constexpr int kSplitGapMs = 40;
    static constexpr int kGarbageBytes = 20;

    using Writer = std::function<void(const QByteArray&)>;
    using Speed = std::function<int()>;
    using Receiving = std::function<bool()>; // bytes from the PC wait to be read
    InfoStream(DeviceModel& model, Writer write, Speed lineSpeed, Receiving receiving,
               QObject* parent = nullptr);

    // The frames start once the line is there.
    void start();
    // A request arrived: no frame for the next kPauseMs.
    void pause() { pausedUntil = QDeadlineTimer(kPauseMs); }

    // A fault of every frame, and faults of the next frames only (taken first, in order).
    void setFault(InfoFault f) { persistent = f; }
    void queueFault(InfoFault f) { oneShot.enqueue(f); }
    // Value n goes out as `word` (a marker); 0 sends the value again.
    void setMarker(int n, uint32_t word);
    void setStatus(uint8_t status) { content.status = status; }
    void setLimits(float voltage, float current);

    int framesSent() const { return sent; }
    // The frame the stream would send now.
    QByteArray currentFrame();

signals:
    void frameSent(const QByteArray& frame, bool goodCrc);

private:
    void tick();
    void finish(const QByteArray& frame, bool goodCrc);

    DeviceModel& model;
    Writer write;
    Speed lineSpeed;
    Receiving receiving;
    QTimer* timer = nullptr;
    InfoContent content; // status, limits and markers; the rest is taken from the model
    InfoFault persistent = InfoFault::None;
    QQueue<InfoFault> oneShot;
    QDeadlineTimer pausedUntil;
    QRandomGenerator rng{134};
    int sent = 0;
};

} // namespace sim
