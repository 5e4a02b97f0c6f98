// Feeds arbitrary text to every reader of the curve text forms. The first bytes choose the reader and
// its arguments, the rest is the text (Windows-1252, as the instrument line and the files deliver it).
// Besides crashes and sanitizer reports it checks that a curve the integer reader accepted, once it is
// written again, reads back to the same values.

#include "common/FuzzSupport.h"
#include "link/modCurveCodec.h"
#include "toolbox/modCodec.h"
#include "toolbox/modServices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace tormelle;
using tormelle::fuzz::Check;

namespace {

void roundTripIntegers(const QString& text, int16_t n)
{
    PointArray<int16_t> values;
    const int16_t count = fkt_FormatConvComprHexBufIntoIntArray(text, n, 0, values);
    if (count < 1)
        return;
    Check(values.ubound() == count);
    QString written;
    if (fkt_FormatConvIntArrayIntoComprHexBuf(values, 0, written, count) != -1)
        return;  // differences beyond 16 bits cannot be written
    PointArray<int16_t> back;
    Check(fkt_FormatConvComprHexBufIntoIntArray(written, count, 0, back) == count);
    Check(back == values);
    Check(fkt_FormatConvComprHexBufIntoHexList(written) == fkt_FormatConvIntArrayIntoHexDiffList(values, count));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzz::InitQuietApplication();
    (void)quiet;
    if (size < 3)
        return 0;
    const uint8_t selector = data[0];
    // Capacities up to 4200, so targets both below and above a full curve row are tried.
    const auto n = static_cast<int16_t>(((data[1] << 8) | data[2]) % 4201 - 8);
    const QString text =
        FromAnsi(QByteArray(reinterpret_cast<const char*>(data + 3), static_cast<qsizetype>(size - 3)));
    const float factor = (selector & 0x40) ? 0.001F : 2.5F;
    const float offset = (selector & 0x80) ? -3.5F : 0.0F;
    const int16_t curve = static_cast<int16_t>((selector >> 4) & 0x3);  // 0 lies outside a table

    switch (selector & 0x0F) {
    case 0: {
        PointArray<float> target;
        fkt_FormatConvComprHexBufIntoKSngArray(text, n, factor, offset, target, false);
        break;
    }
    case 1: {
        CurveTable<float> table;
        table.redim(2);
        fkt_FormatConvComprHexBufIntoKSngArray(text, n, factor, offset, table, (selector & 0x40) != 0, curve,
                                               (selector & 0x80) != 0);
        break;
    }
    case 2: {
        PointArray<double> target;
        fkt_FormatConvComprHexBufIntoKMDblArray(text, n, factor, offset, target);
        break;
    }
    case 3: {
        CurveTable<double> table;
        table.redim(2);
        fkt_FormatConvComprHexBufIntoKMDblArray(text, n, factor, offset, table, curve);
        break;
    }
    case 4: {
        PointArray<int16_t> target;
        fkt_FormatConvComprHexBufIntoIntArray(text, n, static_cast<int16_t>(selector), target);
        break;
    }
    case 5: {
        CurveTable<int16_t> table;
        table.redim(2);
        fkt_FormatConvComprHexBufIntoIntArray(text, n, static_cast<int16_t>(-selector), table, curve);
        break;
    }
    case 6: {
        PointArray<int32_t> target;
        fkt_FormatConvComprHexBufIntoLngArray(text, n, offset, target);
        break;
    }
    case 7:
        fkt_FormatConvComprHexBufIntoHexList(text);
        break;
    case 8: {
        PointArray<int16_t> target;
        fkt_FormatConvHexListIntoIntArray(target, text, offset, n);
        break;
    }
    case 9: {
        PointArray<float> x, y;
        fkt_FormatConvSngBufXYIntoSngArrays(x, y, n, text);
        break;
    }
    case 10: {
        CurveTable<float> x, y;
        x.redim(2);
        y.redim(2);
        fkt_FormatConvSngBufXYIntoSngArrays(x, y, n, text, curve);
        break;
    }
    case 11: {
        PointArray<int16_t> x, y;
        fkt_FormatConvSngBufXYIntoIntArrays(x, y, factor, 0.5F, offset, 2.0F, n, text);
        break;
    }
    case 12: {
        CurveTable<int16_t> x, y;
        x.redim(2);
        y.redim(2);
        fkt_FormatConvSngBufXYIntoIntArrays(x, y, factor, 0.5F, offset, 2.0F, n, text, curve);
        break;
    }
    default:
        roundTripIntegers(text, n);
        break;
    }
    return 0;
}
