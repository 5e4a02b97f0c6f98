#pragma once
// The records of one measured cycle as the tests of its protocol file, its reading back and its
// print-out fill them: the records reset, a raw curve, a program with every evaluation switched on,
// and the envelope's tables.

#include <QString>
#include <cstdint>

namespace tormelle::test {

/// Resets every record a cycle protocol is written from: the paths, the settings, the device list and
/// group, the cycle, the stations and their settings, the program, the envelope and the protocol
/// names' numbers.
void ResetCycleRecords();

/// Protocols go below dataDir, written by "Tester"; device slot 0 (the serial given, "Press 1", the
/// data-collection choice for both result classes) is measured by station 0 of `stations` with
/// program 2 "Rivet" and the measuring function given (empty: none).
void FillCycleStation(const QString& dataDir, const char* serial, uint8_t choice, int stations, const char* function);

/// A raw curve of n points (the same in every test: X rises by 7, Y wanders over about ±3000) and
/// its twelve characteristic values 0, 1.5, 3 …
void FillRawCurve(int16_t n);

/// Evaluation window 1 of a program.
struct CycleWindow {
    const char* type;
    const char* entry;
    const char* exit;
    float fgrz1, fgrz2, fgrz3, fgrz4;
};

/// A program with every evaluation on: window 1 as given, window 2 off, window 3 of the given type,
/// the envelope with trend, and the clinch thickness with both evaluations (RBD rated, BPD not).
void FillEvaluatingProgram(const CycleWindow& first, const char* thirdType);

/// The envelope's reference, trend and tolerance tables: n points, 0.5 apart.
void FillEnvelopeTables(int16_t n);

}  // namespace tormelle::test
