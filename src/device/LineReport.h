#pragma once
// What the protocol of a whole line holds, and how it is read: for each address in turn its
// configuration (ConfigRead, the one-device read) and then its measured values at that
// moment. A device that does not answer or refuses gets the reason in its place and the
// read goes on with the next one. Its user sends each request with SenderOf(kind) and hands
// every reply back, as with ConfigRead.
#include "device/ConfigRead.h"
#include "device/MeasuredValues.h"
#include "port/Inquiry.h"
#include "port/ModbusReply.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

struct LineReportDevice {
    int address = 0;
    std::optional<DeviceConfig> config;    // read whole, or nothing
    std::optional<MeasuredReading> values; // read, or nothing
    // Why the device's data are missing: "нет ответа", "отказ: <the device's text>" or the
    // port's failure, with "измеряемые величины: " in front when only the values are; empty
    // when everything was read.
    QString failure;
    // What the last configuration write of this session did to the device; empty when
    // none was made.
    QString lastWrite;
    bool complete() const { return config && values; }
};

// The line's protocol: when and by whom it was made, on which line, and each device.
struct LineReport {
    QDateTime at;
    QString toolVersion;
    QString object;
    QString engineer;
    QString port; // the port's device
    int baud = 0;
    int parity = 0; // item of the parity list
    QList<LineReportDevice> devices;

    // The addresses as the user types them ("1-5, 9").
    QString addressesText() const;
    // The devices whose data are not complete, by address.
    QList<int> failedAddresses() const;
};

// The reason a reply gives for a device's missing data, in the words of the table.
QString LineReportFailureText(const ModbusReply& reply);

class LineReportRead {
  public:
    enum class Step { Idle, Config, Values, Done };

    // Starts with the first of `addresses`; Done at once for none.
    void start(const QList<int>& addresses);
    void cancel() { current = Step::Idle; }
    Step step() const { return current; }
    bool running() const { return current == Step::Config || current == Step::Values; }
    // The index in devices() of the device being read.
    int deviceIndex() const { return index; }
    TInquiry request() const;
    Step take(const ModbusReply& reply);

    const QList<LineReportDevice>& devices() const { return read; }

  private:
    void next();

    Step current = Step::Idle;
    int index = 0;
    ConfigRead config;
    QList<LineReportDevice> read;
};
