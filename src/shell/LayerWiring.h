#pragma once
// The layers only point down: where a lower layer needs behaviour of a higher one, it calls a small
// interface of its own layer. This wires those interfaces to the areas that own the behaviour:
//   toolbox  → link:     the error reporter of the error traps and the clock (sub_SerialShowError);
//   toolbox  → settings: the registry store's "\Settings" values and the ini-form files (StoredValues);
//   settings → link:     the firmware gate of the profile write routine (keys a station's firmware
//                        does not know stay out of its files);
//   link     → devices:  the release of a reservation after the ready-mode reset, and the device-list
//                        loader of the PLC's "LD";
//   devices  → paramxfer: the backup that the main window's Download starts on a reserved station;
//   settings → measmode: the plug-in classifier of the data actions the settings file holds.
// Start-up wires them before anything else; every test program does the same before its tests.
// (The window services and measurement-mode control are wired with the windows, in ShellWiring.)

namespace tormelle {

void sub_MainWireLayers();

}  // namespace tormelle
