// The mouse driver of the emulated PC, reduced to what a viewer asks of it: how far the mouse was
// dragged and how far its wheel turned since the program last asked. The window backend feeds
// it; without a window it never moves. Programs that do not ask are not affected by the mouse.
#pragma once

namespace pc::mouse {

struct Motion {
  int dragX = 0, dragY = 0;  // movement with the left button held, in screen pixels (y down)
  int wheel = 0;             // notches, positive turned away from the user
};

// The motion since the last call, which starts counting afresh.
Motion ReadMotion();

// Adds motion the backend saw (the session's input gathering calls this).
void AddMotion(int dragX, int dragY, int wheel);

}  // namespace pc::mouse
