#pragma once
// What only one kind of processor has: the state of its vector registers between library calls.

namespace tormelle {

/// Marks the upper halves of the x86 vector registers unused (vzeroupper) when the processor has
/// them. Library routines that work with the wide registers (the C library's copy and fill routines
/// may) can leave those halves in use; plain SSE code that runs afterwards, as this program's number
/// conversions do, then waits on them at every instruction and runs two to three times slower. Loops
/// of such code over many values call this first. Does nothing on other processors.
void PlatformClearUpperVectorState();

}  // namespace tormelle
