// What a run writes for the user beside the program's own files: the picture --screenshot asks
// for (the screen when the program last left graphics), the recordings (--record, and F9's in
// the capture folder) that follow the screen frame by frame, F12's screenshots in the capture
// folder, and the lines of --frame-digest. The session calls these at its frame boundary, its
// mode changes and its way out. A run that ends well writes its outputs; one that fails leaves
// existing files as they were. Each message goes to standard error and, for a capture a key asked
// for, to the backend's notice.
#pragma once

#include <optional>
#include <string>

namespace host {

class Backend;
struct Frame;

namespace outputs {

// Before the run, so a mistake in a name does not cost the run: the --screenshot file can be
// written, and the --frame-digest file is opened. The error, for the user, when one cannot be.
std::optional<std::string> Prepare();

// --record begins (the options were checked: the name's extension is a format this build
// writes). The error, for the user, when it cannot.
std::optional<std::string> StartRecording();

// The recording follows the screen: a picture in graphics mode (`lastPicture` when it is the
// last of graphics mode), the last one held otherwise.
void RecordScreen(bool lastPicture = false);
// Graphics mode began: the picture last recorded stays up to now (the time in text mode).
void HoldRecording();
// The program leaves graphics: the screen kept for --screenshot.
void KeepScreen();
// The frame digest's line of the picture on screen, with the clock it was drawn with.
void DigestFrame();

// F9: stops the recording that runs, or starts PROGRAM-NNNN in the capture folder; `shown`, when
// there, shows what became of it in its notice.
void ToggleRecording(Backend* shown);

// F12 (and the page's button): `frame` saved as PROGRAM-NNNN.png in the capture folder. Returns
// the path written; empty when it could not be.
std::string SaveScreenshot(const Frame& frame, Backend& shown);

// The way out: with `endedWell` the outputs asked for are written, else the recording is thrown
// away; the frame digest is closed either way. False when an output could not be written (the
// message is then printed).
bool Finish(bool endedWell, Backend* shown);

}  // namespace outputs
}  // namespace host
