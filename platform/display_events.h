// Notifications from the VGA model to the running session (screenshot, backend), kept apart so
// the hardware model does not depend on how the picture is shown.
#pragma once

namespace platform::events {

void EnteredGraphicsMode();
void LeavingGraphicsMode();  // still in mode 13h: the picture is the last one drawn
void EnteredTextMode();

}  // namespace platform::events
