// The seam between the model of the PC (platform/) and the host side that shows and records its
// screen (platform/host/): everything of the host side the model's code reaches, and the one
// header of host/ it includes. A backend shows the screen through the DAC colours, gathers input
// and reads lines (backend.h); the screenshot writer takes the screen as an indexed PNG
// (screenshot.h); the recording samples it into a GIF or a video (recording.h).
#pragma once

#include "platform/host/backend.h"     // IWYU pragma: export
#include "platform/host/recording.h"   // IWYU pragma: export
#include "platform/host/screenshot.h"  // IWYU pragma: export
