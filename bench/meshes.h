// The engine at mesh sizes of its own: the torus scene drawn with generated tori of 500 to 65000
// faces, and the meshes Calcnormals is timed on.
#pragma once

#include <memory>

#include "engine/object.h"

namespace bench {

// A torus of ring x tube quads, two faces each, eight times the size of the asset pack's in
// model units (so a finer mesh keeps distinct points), wound outwards; normals not yet made.
// ring = tube = 0 gives one point and one face of corners 0, which draws nothing.
engine::Object3D MakeTorusObject(int ring, int tube);

// The leaftorus scene (its light map, leaf texture and shade table, both windings drawn) with a
// generated torus in place of torus.cof, tumbling as the program's does: 64 frames over the
// 2048 ticks of its period. Needs the engine installed with room for the mesh.
class MeshScene {
 public:
  MeshScene(int ring, int tube);
  ~MeshScene();
  int Faces() const;
  void Enter();  // the frame-buffer slots and the engine's flags for this scene
  void Frame(int f);
  static constexpr int kCycle = 64;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace bench
