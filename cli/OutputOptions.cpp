/*
 * Checks the output-format options and the positional arguments of read and write, writing them
 * into Options as it goes and returning the first problem as text, or an empty text when all is
 * well. ParseOutputFormat only looks at options the parser actually received.
 * ParseRegisterArguments parses the register with toRegister, then takes one of two paths. Read
 * takes a type flag and a count bounded by kMaxRead03Registers. Write takes either a float's bits
 * or a word from toWord, and then asks GuardedRegisterIn unless --force is given. On an error,
 * Options may already be partly filled.
 */
#include "OutputOptions.h"

#include "device/RegisterGuard.h"
#include "platform/Conversions.h"
#include "platform/FloatBits.h"
#include "port/Frames.h"

#include <QCommandLineParser>
#include <cmath>

namespace {
// A register number: decimal, or hexadecimal with 0x.
bool toRegister(const QString& text, int& number) {
    bool ok = false;
    const QString t = text.trimmed();
    // The prefix match ignores case, so "0X1f" and "0x1F" both parse as 31; the range check below
    // then rejects e.g. "0x10000".
    const int v = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toInt(&ok, 16)
                                                                          : t.toInt(&ok, 10);
    if (!ok || v < 0 || v > 0xFFFF) return false;
    number = v;
    return true;
}

// A register's word: 0 to 65535, -32768 to -1 as its two's complement, or 0x0000 to 0xFFFF.
bool toWord(const QString& text, uint32_t& word) {
    bool ok = false;
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const uint v = t.mid(2).toUInt(&ok, 16);
        if (!ok || v > 0xFFFF) return false;
        word = v;
        return true;
    }
    const int v = t.toInt(&ok, 10);
    if (!ok || v < -32768 || v > 65535) return false;
    // Negative words are stored as their 16-bit two's complement: "-1" becomes 0xFFFF (65535) and
    // "-32768" becomes 0x8000.
    word = uint32_t(uint16_t(v));
    return true;
}

int wordsPerValue(Options::RegisterType t) {
    // U32 and float values each span two registers; U16 and S16 span one.
    return t == Options::RegisterType::U32 || t == Options::RegisterType::Float ? 2 : 1;
}
} // namespace

QString ParseOutputFormat(const QCommandLineParser& p, Options& o) {
    // Only the commands that know an option are asked about it: optionNames() asks without a
    // warning about the others.
    const QStringList given = p.optionNames();
    o.json = given.contains(QStringLiteral("json"));
    if (o.json && given.contains(QStringLiteral("csv")))
        return QStringLiteral("--json and --csv exclude each other");
    if (given.contains(QStringLiteral("csv-dialect"))) {
        const QString dialect = p.value(QStringLiteral("csv-dialect")).trimmed();
        if (dialect == QLatin1String("excel"))
            o.excelCsv = true;
        else if (dialect != QLatin1String("plain"))
            return QStringLiteral("--csv-dialect takes plain or excel, not '%1'").arg(dialect);
        // This check comes after the dialect's value is checked, so an unknown dialect is reported
        // even when --csv is also missing.
        if (!given.contains(QStringLiteral("csv")))
            return QStringLiteral("--csv-dialect is for CSV output: give --csv too");
    }
    return {};
}

QString ParseRegisterArguments(const QCommandLineParser& p, Options& o) {
    const QStringList args = p.positionalArguments();
    const bool write = o.command == QLatin1String("write");
    if (args.isEmpty()) return QStringLiteral("%1 takes a register").arg(o.command);
    if (!toRegister(args[0], o.registerNumber))
        return QStringLiteral("no register '%1': 0 to 65535 or 0x0000 to 0xFFFF").arg(args[0]);
    // --dry-run is read for both read and write.
    o.dryRun = p.isSet(QStringLiteral("dry-run"));
    if (!write) {
        if (args.size() > 2) return QStringLiteral("read takes a register and a count");
        // Counts the type flags that were given, so that more than one can be rejected below.
        int types = 0;
        const std::pair<const char*, Options::RegisterType> kTypes[] = {
            {"u16", Options::RegisterType::U16},
            {"s16", Options::RegisterType::S16},
            {"u32", Options::RegisterType::U32},
            {"float", Options::RegisterType::Float}};
        for (const auto& [name, type] : kTypes)
            if (p.isSet(QString::fromLatin1(name))) {
                o.registerType = type;
                ++types;
            }
        if (types > 1) return QStringLiteral("--u16, --s16, --u32 and --float exclude each other");
        const int perValue = wordsPerValue(o.registerType);
        // Integer division: with --u32 or --float, at most half of kMaxRead03Registers values
        // (rounded down) can be read.
        const int most = kMaxRead03Registers / perValue;
        // With no count argument, the count stays 1.
        o.valueCount = 1;
        if (args.size() == 2) {
            bool ok = false;
            o.valueCount = args[1].trimmed().toInt(&ok);
            if (!ok || o.valueCount < 1 || o.valueCount > most)
                return QStringLiteral("the count must be 1 to %1, not '%2'").arg(most).arg(args[1]);
        }
        // The registers of a block step by 2: the last one read is start + 2 (words - 1).
        if (o.registerNumber + 2 * (o.valueCount * perValue - 1) > 0xFFFF)
            return QStringLiteral("the registers read would pass 65535");
        return {};
    }
    if (args.size() != 2) return QStringLiteral("write takes a register and a value");
    o.force = p.isSet(QStringLiteral("force"));
    if (p.isSet(QStringLiteral("float"))) {
        o.registerType = Options::RegisterType::Float;
        double v = 0;
        // The user's decimal character or the point, as every number the tool takes.
        if (!TryStrToFloat(args[1], v))
            return QStringLiteral("no number '%1' for --float").arg(args[1]);
        // Narrowing to float turns a value beyond float range into infinity (e.g. 1e40), which the
        // next line rejects.
        const float f = float(v);
        if (!std::isfinite(f)) return QStringLiteral("%1 is beyond a float").arg(args[1]);
        o.writeValue = FloatBits(f);
        // The float's second word sits at start + 2, as with read blocks; e.g. register 65534
        // gives 65536 and is refused.
        if (o.registerNumber + 2 > 0xFFFF) return QStringLiteral("the float's second register would pass 65535");
    } else if (!toWord(args[1], o.writeValue)) {
        return QStringLiteral("no register value '%1': 0 to 65535, -32768 to -1 or 0x0000 to 0xFFFF")
            .arg(args[1]);
    }
    // --force skips the guard check entirely.
    if (o.force) return {};
    const int words = wordsPerValue(o.registerType);
    // Checks every register the value covers, one for a word and two for a float, against the
    // guarded identity and line-setting registers.
    if (const auto guarded = GuardedRegisterIn(o.registerNumber, words))
        return QStringLiteral("register %1 holds the device's %2 (\"%3\"): written only with --force")
            .arg(guarded->number)
            .arg(guarded->identity ? QStringLiteral("identity") : QStringLiteral("line setting"),
                 guarded->caption);
    return {};
}
