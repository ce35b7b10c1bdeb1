// The mouse driver's motion counters; see mouse.h.
#include "pc/mouse.h"

namespace pc::mouse {
namespace {

Motion counted;

}  // namespace

Motion ReadMotion() {
  const Motion motion = counted;
  counted = Motion{};
  return motion;
}

void AddMotion(int dragX, int dragY, int wheel) {
  counted.dragX += dragX;
  counted.dragY += dragY;
  counted.wheel += wheel;
}

}  // namespace pc::mouse
