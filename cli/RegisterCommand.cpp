// read and write: registers as the device holds them, for the expert. read sends one
// function-3 request and decodes its words as asked; write sends one register with
// function 6, or a float to two with function 16. With --dry-run each prints the frame it
// would send, built as the master builds it, and opens no port.
#include "Commands.h"
#include "Console.h"
#include "ExitStatus.h"
#include "Line.h"
#include "device/RegisterData.h"
#include "device/RequestKinds.h"
#include "platform/FloatBits.h"
#include "port/Frames.h"
#include "port/ModbusMaster.h"

#include <QLocale>
#include <array>
#include <charconv>

namespace {
using Type = Options::RegisterType;

int wordsPerValue(Type t) {
    return t == Type::U32 || t == Type::Float ? 2 : 1;
}

QString frameText(const uint8_t* frame, int length) {
    return QString::fromLatin1(
               QByteArray(reinterpret_cast<const char*>(frame), length).toHex(' ').toUpper()) +
           u'\n';
}

// The shortest decimal that reads back as the same float, with the user's decimal character.
QString floatText(float f) {
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), f);
    QString t = error == std::errc() ? QString::fromLatin1(buffer.data(), end - buffer.data())
                                     : QStringLiteral("?");
    return t.replace(u'.', QLocale().decimalPoint());
}

QString valueText(Type type, uint32_t bits) {
    switch (type) {
    case Type::U16: return QString::number(bits & 0xFFFF);
    case Type::S16: return QString::number(int16_t(uint16_t(bits)));
    case Type::U32: return QString::number(bits);
    case Type::Float: return floatText(BitsFloat(bits));
    }
    return {};
}

QString wordHex(uint16_t w) {
    return QStringLiteral("0x") + QStringLiteral("%1").arg(w, 4, 16, QChar(u'0')).toUpper();
}
} // namespace

int RunRead(Line& line, const Options& o) {
    const int perValue = wordsPerValue(o.registerType);
    const int words = o.valueCount * perValue;
    TInquiry q;
    q.Address = uint16_t(o.addresses.first());
    q.StartRegister = uint16_t(o.registerNumber);
    q.RegisterCount = uint16_t(words);
    q.AnswerLength = uint16_t(5 + 2 * words);
    q.Kind = kind::MeasuredValues; // a plain function-3 read, sent with the record's address
    if (o.dryRun) {
        std::array<uint8_t, 16> tx{};
        return Out(frameText(tx.data(), BuildRead03(tx.data(), uint8_t(q.Address), q))) ? status::Done
                                                                                       : status::Failed;
    }
    if (const int opened = line.open(); opened != status::Done) return opened;
    const Line::Result r = line.exchange(
        [&q](ModbusMaster& m, ReplyHandler h) { return m.SendInquiry(q, std::move(h)); });
    if (!r.answered()) return r.status;
    if (r.reply.dataLength() < 2 * words) {
        Err(QStringLiteral("Информация не корректна"));
        return status::Failed;
    }
    QList<QStringList> rows;
    for (int v = 0; v < o.valueCount; ++v) {
        QStringList hex;
        uint32_t bits = 0;
        for (int w = 0; w < perValue; ++w) {
            const uint16_t word = RegisterWord(r.reply.data(), v * perValue + w);
            hex << wordHex(word);
            bits = bits << 16 | word; // the high word first
        }
        // The registers of a block step by 2.
        rows << QStringList{QString::number(o.registerNumber + 2 * v * perValue), hex.join(u' '),
                            valueText(o.registerType, bits)};
    }
    return Out(AlignedRows(rows, {0, 2})) ? status::Done : status::Failed;
}

int RunWrite(Line& line, const Options& o) {
    const bool isFloat = o.registerType == Type::Float;
    TInquiry q;
    q.Address = uint16_t(o.addresses.first());
    q.StartRegister = uint16_t(o.registerNumber);
    if (isFloat) {
        q.RegisterCount = 2;
        q.LongValue = o.writeValue;
        q.Kind = kind::BlockWrite;
    } else {
        q.WordValue = uint16_t(o.writeValue);
        q.Kind = kind::SingleWrite;
    }
    if (o.dryRun) {
        std::array<uint8_t, 16> tx{};
        const int length = isFloat ? BuildWrite16Long(tx.data(), uint8_t(q.Address), q)
                                   : BuildWrite06(tx.data(), uint8_t(q.Address), q);
        return Out(frameText(tx.data(), length)) ? status::Done : status::Failed;
    }
    if (const int opened = line.open(); opened != status::Done) return opened;
    const Line::Result r = line.exchange([&q, isFloat](ModbusMaster& m, ReplyHandler h) {
        return isFloat ? m.SendInquiryWrite16Long(q, std::move(h)) : m.SendInquiryWrite06(q, std::move(h));
    });
    if (!r.answered()) return r.status;
    Err(QStringLiteral("Информация записана "));
    return status::Done;
}
