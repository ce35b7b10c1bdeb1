// Model of the programmable interval timer's channel 0 and of the BIOS tick counter it drives.
//
// The programs set the rate the way the hardware wants it: 34h to port 43h (channel 0, low byte
// then high byte, mode 2), then the divisor's low and high byte to port 40h. Divisor 0 counts as
// 65536. The input clock is 1193182 Hz, so the counter advances 1193182 / divisor times a second.
//
// The tick counter (the BIOS's 32-bit count at 0040:006Ch) runs in one of two clocks:
//  - real time: it advances at the rate last set, counted from the last rate change or write;
//  - virtual (--ticks-per-frame=T): it changes only when written and at each key test, where it
//    advances by exactly T, so runs are deterministic; with T = 0 it stands still.
//
// The host can hold real time still, as an emulator's pause does: while held, the tick counter
// and ProgressCycles stand, and a step moves them on by exactly the time given. Time that passed
// while held never reaches the program, so a timed effect resumes where it stood.
#pragma once

#include <cstdint>

namespace pc::timer {

constexpr double kInputClockHz = 1193182.0;

void CommandPort(std::uint8_t value);  // port 43h
void DataPort(std::uint8_t value);     // port 40h

// The divisor in force (1..65536) and the resulting rate.
std::uint32_t Divisor();
double TicksPerSecond();

// The tick counter.
std::uint32_t TickCount();
void SetTickCount(std::uint32_t value);
void SetTickCountLow(std::uint16_t low);    // the word at 0040:006Ch
void SetTickCountHigh(std::uint16_t high);  // the word at 0040:006Eh

// Clock mode: virtual with T ticks per key test (0: a frozen clock), or real time (the default).
void UseVirtualClock(std::uint32_t ticksPerFrame);
void UseRealClock();
bool VirtualClock();
void AdvanceAtKeyTest();  // called by the key test: +T on the virtual clock, nothing otherwise

// How long the tick counter has been running, in input-clock cycles (1/1193182 s): each tick
// counts its divisor. Writes to the counter do not change it, so recordings can time frames even
// when a program zeroes the counter every frame. On the virtual clock it advances only at key
// tests (T ticks at the rate then in force); in real time it is the time since start-up.
std::uint64_t ProgressCycles();

// Holding real time (the host's pause); holding twice is holding once. The virtual clock, which
// moves only at key tests, is not affected. MoveHeldTime moves held time on by `seconds` (a step of
// one frame's worth); it does nothing unless time is held.
void HoldTime();
void ReleaseTime();
bool TimeHeld();
void MoveHeldTime(double seconds);

}  // namespace pc::timer
