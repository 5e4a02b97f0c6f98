// Fuzz target over the look at a binary file before it is loaded (a plug-in library of an action or
// of the export dialog, the loader library). The input is the file's bytes, read as ELF and as PE. A
// crash, a sanitizer report or a broken invariant (abort) is a finding. Invariants: an ELF file found
// whole stays whole when bytes are added at its end; a file that is not whole names no exports.

#include "common/FuzzSupport.h"
#include "platform/PlatformLibrary.h"

#include <cstdint>
#include <vector>

using namespace tormelle;
using tormelle::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const uint16_t machine : {uint16_t(62), uint16_t(183)}) {
        const BinaryFileInfo elf = InspectElfBytes(data, size, machine);
        if (elf.state == BinaryFileState::Whole) {
            std::vector<unsigned char> longer(data, data + size);
            longer.resize(size + 16, 0);
            Check(InspectElfBytes(longer.data(), longer.size(), machine).state == BinaryFileState::Whole);
        } else {
            Check(elf.exports.empty());
        }
    }
    for (const uint16_t machine : {uint16_t(0x8664), uint16_t(0x14C), uint16_t(0xAA64)}) {
        const BinaryFileInfo pe = InspectPeBytes(data, size, machine);
        if (pe.state != BinaryFileState::Whole)
            Check(pe.exports.empty());
    }
    return 0;
}
