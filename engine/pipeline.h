// The frame pipeline in one include: per frame a program calls NewFrame (state.h), ADDOBJECT
// once per object (addobject.h), SortFaces (sort.h) and DrawFrame (frame.h), which fills faces
// with the texture span writers (texture.h) and draws outlines with DrawLine (line.h).
#pragma once

#include "engine/addobject.h"
#include "engine/frame.h"
#include "engine/line.h"
#include "engine/rotation.h"
#include "engine/sort.h"
#include "engine/state.h"
#include "engine/texture.h"
