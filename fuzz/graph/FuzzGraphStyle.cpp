// Fuzz target over the graph's style import, what ImportStyle runs on the bytes of a style or picture
// file the user picked. A crash, a sanitizer report or a broken invariant (abort) is a finding; the
// run-time error that refuses a malformed file is expected. Invariant: a text that was read writes
// back a text that reads to the same model and writes the same text again.

#include "graph/CWGraphModel.h"
#include "graph/CWGraphStyle.h"
#include "toolbox/modConvert.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

using namespace tormelle;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CWGraphModel model;
    const QByteArray before = GraphStyleText(model);
    try {
        ReadGraphStyleText(bytes, model);
    } catch (const RuntimeError& e) {
        if (e.number != kErrInvalidFileFormat || GraphStyleText(model) != before)
            std::abort();  // refused, but not as malformed, or the model was touched
        return 0;
    }
    const QByteArray written = GraphStyleText(model);
    CWGraphModel again;
    ReadGraphStyleText(written, again);
    if (GraphStyleText(again) != written)
        std::abort();
    return 0;
}
