// Number and date masks. The input is a value on the first line ("1e307", "-inf", "43105.5")
// and the mask after it; the value goes through every formatting routine as a number, as an
// integer and as a date-time.

#include "platform/text/DelphiFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace zel::text;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string valueText = input.substr(0, newline);
    const QString mask = newline == std::string::npos ? QString() : QString::fromStdString(input.substr(newline + 1));
    const double value = std::strtod(valueText.c_str(), nullptr);

    formatFloat(mask, value);
    floatToStr(value);
    jetNumberText(value);
    isJetDateMask(mask);
    formatJet(QVariant(value), mask);
    formatJet(QVariant(QString::fromStdString(valueText)), mask);
    if (std::fabs(value) < 9e18)
        formatJet(QVariant(qint64(value)), mask);
    if (std::fabs(value) < 1e14) {
        const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(qint64(value * 1000), Qt::UTC);
        formatDateTime(mask, stamp);
        formatJet(QVariant(stamp), mask);
        formatJet(QVariant(stamp.date()), mask);
        formatJet(QVariant(stamp.time()), mask);
    }
    return 0;
}
