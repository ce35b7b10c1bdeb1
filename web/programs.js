// The programs of the suite as the page presents them: one line on what each shows, the keys it
// answers (and what a tap or a drag on the picture does on a touch screen), what its Enter
// prompt says (for the programs that read a line), and the files of the asset pack it reads,
// which are all a run of it fetches. The site's build copies the files named here, and no
// others, into the site's assets/ (web/stage.cmake reads the lists below).
"use strict";

const PROGRAMS = [
  {
    name: "leaftorus",
    summary: "A leaf-covered torus tumbling about three axes under a light that stays with the viewer.",
    keys: "Any key ends the program.",
    touch: "A tap on the picture ends the program.",
    files: ["torus.cof", "leaves.pcx", "fargetab.bla"],
  },
  {
    name: "stonetorus",
    summary: "The same torus in stone, a little farther away, with the back faces culled.",
    keys: "Any key ends the program.",
    touch: "A tap on the picture ends the program.",
    files: ["torus.cof", "stein.pcx"],
  },
  {
    name: "rotolight",
    summary: "A turning, zooming stone texture under a turning, warped light; reports its frame rate.",
    keys: "Any key ends the program; its frame rate then appears below.",
    touch: "A tap on the picture ends the program; its frame rate then appears below.",
    files: ["grit.pcx", "32phong.pcx", "stein.pcx", "stein.bla"],
  },
  {
    name: "tunnel",
    summary: "The stone texture on a rippling tunnel around the screen centre.",
    keys: "Any key ends the program.",
    touch: "A tap on the picture ends the program.",
    files: ["x_stein.pcx"],
  },
  {
    name: "lens",
    summary: "A night picture dissolving into a glow of lens spots along a timed sweep.",
    keys: "Enter starts the glow; then any key ends the program.",
    touch: "A tap on the picture starts the glow; another ends the program.",
    prompt: "to start the glow",
    files: ["anyh.pcx", "lens1_.pcx"],
  },
  {
    name: "tritest",
    summary: "One Gouraud-shaded triangle, drawn by the engine's rasteriser.",
    keys: "Enter ends the program.",
    touch: "A tap on the picture ends the program.",
    prompt: "to end",
    files: [],
  },
  {
    name: "meshview",
    summary: "Your own mesh (OBJ, STL, PLY, glTF, 3DS, OFF and more), lit and textured as the torus is.",
    keys: "Drag or arrows: turn; wheel, + and -: nearer and farther; space: stop the tumble; " +
          "t: next texture; o: outlines; c: back faces; q: end.",
    touch: "Drag: turn; pinch: nearer and farther.",
    files: ["leaves.pcx", "stein.pcx", "x_stein.pcx", "32phong.pcx"],
    mesh: "models/suzy.obj",  // the gallery's tile shows this one
    picker: true,
  },
];
