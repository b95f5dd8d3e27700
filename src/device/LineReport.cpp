#include "device/LineReport.h"

#include "device/DeviceErrors.h"
#include "device/LineDevices.h"
#include "device/RequestKinds.h"

QString LineReport::addressesText() const {
    QList<int> addresses;
    for (const LineReportDevice& d : devices)
        addresses << d.address;
    return AddressListText(addresses);
}

QList<int> LineReport::failedAddresses() const {
    QList<int> failed;
    for (const LineReportDevice& d : devices)
        if (!d.complete()) failed << d.address;
    return failed;
}

QString LineReportFailureText(const ModbusReply& r) {
    switch (r.status) {
    case ReplyStatus::NoAnswer:
        // Frames with a wrong CRC were all that came: that is said, as the status line does.
        return r.crcErrors > 0 ? ReplyFailureText(r) : QStringLiteral("нет ответа");
    case ReplyStatus::Exception:
        return QStringLiteral("отказ: ") + ReplyFailureText(r);
    case ReplyStatus::Answered:
        // An answer too short for what was asked.
        return QStringLiteral("неполный ответ");
    default:
        return ReplyFailureText(r);
    }
}

void LineReportRead::start(const QList<int>& addresses) {
    read.clear();
    for (int a : addresses) {
        LineReportDevice d;
        d.address = a;
        read << d;
    }
    index = -1;
    next();
}

void LineReportRead::next() {
    ++index;
    if (index >= read.size()) {
        current = Step::Done;
        return;
    }
    config.start(uint16_t(read[index].address));
    current = Step::Config;
}

TInquiry LineReportRead::request() const {
    if (current == Step::Config) return config.request();
    TInquiry q;
    q.Address = uint16_t(read.value(index).address);
    Prepare(q, kind::MeasuredValues);
    return q;
}

LineReportRead::Step LineReportRead::take(const ModbusReply& reply) {
    // A request given up ends nothing: whoever gave it up stops or sends again.
    if (!running() || reply.abandoned()) return current;
    LineReportDevice& d = read[index];
    if (current == Step::Config) {
        config.take(reply);
        if (config.running()) return current;
        if (config.step() == ConfigRead::Step::Done) {
            d.config = config.config();
            return current = Step::Values;
        }
        // Refused or silent while its configuration was read: the values are not asked for.
        d.failure = LineReportFailureText(config.failure());
        next();
        return current;
    }
    if (reply.answered()) d.values = DecodeMeasured(reply.data());
    if (!d.values)
        d.failure = QStringLiteral("измеряемые величины: ") + LineReportFailureText(reply);
    next();
    return current;
}
