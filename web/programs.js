// The programs of the suite as the page presents them: one line on what each shows, the keys it
// answers, and what its Enter prompt asks for (for the programs that read a line).
"use strict";

const PROGRAMS = [
  {
    name: "leaftorus",
    summary: "A leaf-covered torus tumbling about three axes under a light that stays with the viewer.",
    keys: "Any key ends the program.",
  },
  {
    name: "stonetorus",
    summary: "The same torus in stone, a little farther away, with the back faces culled.",
    keys: "Any key ends the program.",
  },
  {
    name: "rotolight",
    summary: "A turning, zooming stone texture under a turning, warped light; reports its frame rate.",
    keys: "Any key ends the program; its frame rate then appears below.",
  },
  {
    name: "tunnel",
    summary: "The stone texture on a rippling tunnel around the screen centre.",
    keys: "Any key ends the program.",
  },
  {
    name: "lens",
    summary: "A night picture dissolving into a glow of lens spots along a timed sweep.",
    keys: "Enter starts the glow; then any key ends the program.",
    prompt: "Press Enter to start the glow",
  },
  {
    name: "tritest",
    summary: "One Gouraud-shaded triangle, drawn by the engine's rasteriser.",
    keys: "Enter ends the program.",
    prompt: "Press Enter to end",
  },
];
