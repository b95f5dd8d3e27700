// Number texts: a strict integer reads back from its own text, the picture patterns give
// the value rounded to their decimals, and no text makes a conversion misbehave.
#include "platform/Conversions.h"
#include "platform/FormatFloat.h"

#include <QLocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    int v = 0;
    if (TryStrToInt(text, v)) {
        int again = 0;
        if (!TryStrToInt(QString::number(v), again) || again != v) std::abort();
    }
    try {
        (void)StrToFloat(text);
    } catch (const EError&) {
    }
    if (size < 9) return 0;
    double x;
    std::memcpy(&x, data + 1, sizeof x);
    static const char* const patterns[] = {"#,##0.000", "#,##0.0000", "0.0000", "0.000", "0.00", "0"};
    static const int decimals[] = {3, 4, 4, 3, 2, 0};
    const int p = data[0] % 6;
    const QString shown = FormatFloat(QString::fromLatin1(patterns[p]), x, QLocale::c());
    if (!std::isfinite(x) || std::fabs(x) > 1e12) return 0;
    QString plain = shown;
    plain.remove(u',');
    bool ok = false;
    const double back = plain.toDouble(&ok);
    // Rounded half away from zero at the last decimal, from 15 significant digits.
    const double step = std::pow(10.0, -decimals[p]);
    if (!ok || std::fabs(back - x) > step / 2 + std::fabs(x) * 1e-14) std::abort();
    return 0;
}
