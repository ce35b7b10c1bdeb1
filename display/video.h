// Video modes and frame buffers: the switch between mode 13h (320x200, 256 colours) and text
// mode, the frame-buffer slots of a program, and the whole-picture operations fill, copy and the
// four-neighbour smoothing filter.
#pragma once

#include "display/picture.h"

namespace display {

// The visible screen: the VGA memory window (segment A000h).
extern Picture ScreenBase;

// Frame-buffer slots. A slot is empty (null) until its AllocBuffer; FreeBuffer gives the block
// back but leaves the slot as it was.
extern Picture Buffer1;
extern Picture Buffer2;
extern Picture Buffer3;

void SetMode13h();   // interrupt 10h, AX = 0013h: clears the screen, loads the default colours
void SetTextMode();  // interrupt 10h, AX = 0003h

void AllocBuffer(int slot);  // takes exactly 64000 bytes from the heap; slot 1, 2 or 3
void FreeBuffer(int slot);

// Bytes 0..63999 of target := colour, as 16000 ascending 32-bit stores.
void FillBuffer(Picture target, std::uint8_t colour);
// Bytes 0..63999 of destination := those of source (the two must not overlap).
void CopyBuffer(Picture source, Picture destination);
// In place, from offset 63680 down to 321: P[o] := (P[o-1] + P[o+1] + P[o+320] + P[o-320]) / 4.
// The pass is recursive (o+1 and o+320 already hold new values); the byte past the picture, the
// lower neighbour of offset 63680, reads as 0.
void SmoothBuffer(Picture target);

}  // namespace display
