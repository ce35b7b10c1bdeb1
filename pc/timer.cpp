// Interval timer and tick counter model; see timer.h.
#include "pc/timer.h"

#include <chrono>
#include <cmath>

namespace pc::timer {
namespace {

using Clock = std::chrono::steady_clock;

std::uint32_t divisor = 65536;
bool expectHighByte = false;
std::uint8_t pendingLow = 0;

// Real time: the count is `base` at `anchor`, plus the ticks elapsed since at the current rate.
std::uint32_t base = 0;
Clock::time_point anchor = Clock::now();
bool virtualClock = false;
std::uint32_t ticksPerFrame = 0;  // of the virtual clock
const Clock::time_point startUp = Clock::now();
std::uint64_t virtualCycles = 0;

// The program's time: the steady clock less the time it was held, standing at `heldAt` while it
// is held.
bool held = false;
Clock::time_point heldAt{};
Clock::duration heldTotal{};

Clock::time_point Now() {
  return held ? heldAt : Clock::now() - heldTotal;
}

std::uint32_t Elapsed() {
  if (virtualClock) return 0;
  const double seconds = std::chrono::duration<double>(Now() - anchor).count();
  return static_cast<std::uint32_t>(
      static_cast<std::uint64_t>(std::floor(seconds * TicksPerSecond())) & 0xFFFFFFFFu);
}

// Fold the elapsed ticks into the base so a new rate or value counts from now.
void Rebase(std::uint32_t value) {
  base = value;
  anchor = Now();
}

}  // namespace

void CommandPort(std::uint8_t value) {
  // Only channel 0 with low/high byte access is modelled (34h and its mode variants).
  if ((value & 0xF0) == 0x30) expectHighByte = false;
}

void DataPort(std::uint8_t value) {
  if (!expectHighByte) {
    pendingLow = value;
    expectHighByte = true;
    return;
  }
  expectHighByte = false;
  const std::uint32_t newDivisor = static_cast<std::uint32_t>(value) << 8 | pendingLow;
  const std::uint32_t now = TickCount();
  divisor = newDivisor == 0 ? 65536 : newDivisor;
  Rebase(now);
}

std::uint32_t Divisor() {
  return divisor;
}
double TicksPerSecond() {
  return kInputClockHz / divisor;
}

std::uint32_t TickCount() {
  return base + Elapsed();
}
void SetTickCount(std::uint32_t value) {
  Rebase(value);
}
void SetTickCountLow(std::uint16_t low) {
  Rebase((TickCount() & 0xFFFF0000u) | low);
}
void SetTickCountHigh(std::uint16_t high) {
  Rebase((TickCount() & 0x0000FFFFu) | static_cast<std::uint32_t>(high) << 16);
}

void UseVirtualClock(std::uint32_t ticks) {
  const std::uint32_t now = TickCount();
  virtualClock = true;
  ticksPerFrame = ticks;
  Rebase(now);
}

void UseRealClock() {
  const std::uint32_t now = TickCount();
  virtualClock = false;
  ticksPerFrame = 0;
  Rebase(now);
}

bool VirtualClock() {
  return virtualClock;
}

void AdvanceAtKeyTest() {
  if (!virtualClock) return;
  base += ticksPerFrame;
  virtualCycles += static_cast<std::uint64_t>(ticksPerFrame) * divisor;
}

std::uint64_t ProgressCycles() {
  if (virtualClock) return virtualCycles;
  const double seconds = std::chrono::duration<double>(Now() - startUp).count();
  return static_cast<std::uint64_t>(seconds * kInputClockHz);
}

void HoldTime() {
  if (held) return;
  heldAt = Now();
  held = true;
}

void ReleaseTime() {
  if (!held) return;
  held = false;
  heldTotal = Clock::now() - heldAt;
}

bool TimeHeld() {
  return held;
}

void MoveHeldTime(double seconds) {
  if (!held) return;
  heldAt += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace pc::timer
