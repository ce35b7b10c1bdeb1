// The five programs' frames and their limit kernels; see frames.h.
#include "bench/frames.h"

#include <array>
#include <cstring>

#include "bench/kernels.h"
#include "bench/pictures.h"
#include "bench/span_recorder.h"
#include "display/pcx.h"
#include "display/shadetable.h"
#include "display/support.h"
#include "display/video.h"
#include "engine/addobject.h"
#include "engine/frame.h"
#include "engine/raster_walk.h"
#include "engine/sort.h"
#include "engine/state.h"
#include "pc/random.h"
#include "pc/timer.h"
#include "programs/lens/lens.h"
#include "programs/rotolight/rotolight.h"
#include "programs/torus/torus.h"
#include "programs/tunnel/tunnel.h"

namespace bench {
namespace {

using display::Picture;
namespace k = kernels;

// rotolight: one step of Spin per frame, so a cycle is the 256 angles.
class RotolightFrames : public ProgramFrames {
 public:
  // Sets up both sides of the comparison: the layers, textures and table the program's frame draws
  // with, and the k-prefixed pictures the kernels draw into. The rotations and warp rows of the
  // whole cycle are worked out here too, so that Kernel has nothing left to do but its pixels.
  RotolightFrames()
      : ProgramFrames("rotolight", {"light layer", "stone layer", "grit", "compose"}, 256) {
    light_ = pictures_.Add(), stone_ = pictures_.Add(), grit_ = pictures_.Add();
    display::GetBigBlock(lightTexture_);
    display::GetBigBlock(stoneTexture_);
    shade_ = pictures_.AddBytes(shadetable::kShadeTableBytes);
    // As the program starts: grit smoothed once, the textures, then the table stonetorus saved.
    display::LoadPcx("grit.pcx", grit_.data(), display::kPictureBytes, 1);
    display::SmoothBuffer(grit_);
    display::LoadPcx("32phong.pcx", lightTexture_.base.data(), display::kPictureBacking, 1);
    display::LoadPcx("stein.pcx", stoneTexture_.base.data(), display::kPictureBacking, 1);
    // Any result but Loaded falls back to building the table. The fallback takes
    // display::PcxPalette as it stands at this point, so the order of the loads above matters to
    // it.
    if (rotolight::ReadShadeFile("stein.bla", shade_) != rotolight::ShadeFile::Loaded) {
      shadetable::BuildShadeTable(display::PcxPalette, shade_);
    }
    rotolight::BuildTables();

    kLight_ = pictures_.Add(), kStone_ = pictures_.Add(), kScreen_ = pictures_.Add();
    reference_ = pictures_.Add();
    // Row y takes entry 200 - y: the top row reads entry 200, the bottom row entry 1. The copies
    // are made once, after BuildTables, and are not refreshed later.
    for (int y = 0; y < k::kHeight; ++y) rowWarp_[y] = rotolight::WarpTable[200 - y];
    // The mask wraps the index into 256 entries: x = 0 reads 323 & 0xFF = 67, x = 67 reads 0, x =
    // 68 reads 255 and x = 319 reads 4.
    for (int x = 0; x < k::kWidth; ++x) columnWarp_[x] = rotolight::WarpTable[(323 - x) & 0xFF];
    for (int f = 0; f < cycle; ++f) {
      // Frame f is drawn with Spin already stepped to f + 1, so the rotations are stored under f
      // for angle f + 1; f = 255 wraps to angle 0.
      const auto spin = static_cast<std::uint8_t>(f + 1);
      lightRotation_[f] = RotationOf(rotolight::LightStepping(spin));
      // The stone turns against the light, its angle being 43 - spin in eight bits: f = 0 gives
      // 42, f = 42 gives 0 and f = 43 wraps to 255. Check repeats this expression and the centre
      // (160, 100), so they have to change together.
      stoneRotation_[f] =
          RotationOf(rotolight::StoneStepping(static_cast<std::uint8_t>(43 - spin), 160, 100));
    }
  }

  // TorusFrames::Enter points the first two slots at pictures of its own, so they have to be set
  // again each time the benchmark comes back to this program.
  void Enter() override {
    display::Buffer1 = light_;
    display::Buffer2 = stone_;
    display::Buffer3 = grit_;
  }

  void Frame(int f) override {
    rotolight::Spin = static_cast<std::uint8_t>(f);  // the frame steps it to f + 1
    rotolight::DrawFrame(lightTexture_.base, stoneTexture_.base, shade_);
  }

  // The cases depend on each other through kLight_ and kStone_: 0 and 1 draw the layers, 2 changes
  // the light layer and 3 reads both. Only a run in the order of Limit gives the program's
  // picture.
  void Kernel(int j, int f) override {
    switch (j) {
      case 0:
        k::WarpedRotozoom(lightTexture_.base.data(), lightRotation_[f], rowWarp_.data(),
                          columnWarp_.data(), kLight_.data());
        break;
      case 1:
        k::Rotozoom(stoneTexture_.base.data(), stoneRotation_[f], kStone_.data());
        break;
      case 2:
        // Adds in place, so kLight_ must have been redrawn by case 0 first; a second run without
        // that adds the grit twice.
        k::AddWords(kLight_.data(), grit_.data());
        break;
      case 3:
        k::Compose(kLight_.data(), kStone_.data(), shade_, kScreen_.data());
        break;
    }
  }

  // Compares the layers before the screen, so that a fault in one pass is named by its own layer
  // and not merely as a wrong screen. One reference picture serves both layers in turn, which is
  // why each comparison comes before the next drawing.
  std::optional<std::string> Check(int f) override {
    Enter();
    Frame(f);
    Limit(f);
    // The layers as the program's own routines draw them, apart from its frame.
    const auto spin = static_cast<std::uint8_t>(f + 1);
    rotolight::DrawLightLayer(reference_, lightTexture_.base, spin);
    rotolight::AddGrit(reference_, grit_);
    if (auto d = FirstDifference("light layer with grit", reference_, kLight_)) return d;
    rotolight::DrawStoneLayer(reference_, stoneTexture_.base, static_cast<std::uint8_t>(43 - spin),
                              160, 100);
    if (auto d = FirstDifference("stone layer", reference_, kStone_)) return d;
    return FirstDifference("screen", display::ScreenBase, kScreen_);
  }

 private:
  // Copies by position: uS, vS, A and B become u0, v0, a and b. The braces make a narrowing
  // conversion a compile error should a field of Stepping grow wider.
  static k::Rotation RotationOf(const rotolight::Stepping& s) { return {s.uS, s.vS, s.A, s.B}; }

  OwnPictures pictures_;
  Picture light_, stone_, grit_, kLight_, kStone_, kScreen_, reference_;
  display::BigBlock lightTexture_, stoneTexture_;
  // Points into memory handed out by pictures_; this class does not free it.
  std::uint8_t* shade_;
  std::array<std::uint8_t, k::kHeight> rowWarp_;
  std::array<std::uint8_t, k::kWidth> columnWarp_;
  // One entry per angle, indexed by frame, so cycle must not exceed 256.
  std::array<k::Rotation, 256> lightRotation_, stoneRotation_;
};

// tunnel at ten ticks a frame, from tick 1000 on (past the first 128 ticks, where the edge of the
// tunnel does not move yet).
class TunnelFrames : public ProgramFrames {
 public:
  // Besides the texture and maps, which Frame and Kernel share, this runs UpdateWaves once for
  // each tick value of the cycle and keeps its results. The module-wide wave state is left at the
  // last frame's values, which does no harm because Frame updates it again.
  TunnelFrames() : ProgramFrames("tunnel", {"gather"}, 256) {
    display::GetBigBlock(texture_);
    display::GetBigBlock(angle_);
    depth_ = pictures_.Add(), radius_ = pictures_.Add(), kScreen_ = pictures_.Add();
    display::LoadPcx("x_stein.pcx", texture_.base.data(), display::kPictureBacking, 0);
    tunnel::MakeAngleMap(160, 100, angle_.base, 1);
    tunnel::MakeDepthMap(160, 100, depth_, 6000);
    tunnel::MakeRadiusMap(160, 100, radius_);
    waves_.resize(cycle);
    for (int f = 0; f < cycle; ++f) {
      pc::timer::SetTickCount(Ticks(f));
      tunnel::UpdateWaves();
      waves_[f].table = tunnel::WaveTable;
      // Scroll goes into the high byte and Twist into the low one, matching depth << 8 | angle in
      // the kernel. The two are added as one 16-bit number, so a column overflow carries into the
      // row: depth 5, angle 250 is 0x05FA, and with Scroll 3, Twist 16 (0x0310) it becomes 0x090A,
      // row 9 and column 10.
      waves_[f].offset = static_cast<std::uint16_t>(tunnel::Scroll << 8 | tunnel::Twist);
    }
  }

  // Nothing to point anywhere: Frame passes its pictures and maps as arguments and sets the clock
  // itself.
  void Enter() override {}

  void Frame(int f) override {
    pc::timer::SetTickCount(Ticks(f));
    tunnel::UpdateWaves();
    tunnel::ComposeTunnel(display::ScreenBase, radius_, depth_, angle_.base, texture_.base);
  }

  // The program has a single kernel, so the kernel number is ignored.
  void Kernel(int, int f) override {
    k::TunnelGather(radius_.data(), depth_.data(), angle_.base.data(), waves_[f].table.data(),
                    waves_[f].offset, texture_.base.data(), kScreen_.data());
  }

  std::optional<std::string> Check(int f) override {
    Frame(f);
    // The kernel uses the table stored at start-up while Frame has just made a new one. Comparing
    // them first tells a changed input apart from a wrong gather; the offset is not compared here
    // and would show only through the screen.
    if (tunnel::WaveTable != waves_[f].table) return "the wave table differs from the first run's";
    Limit(f);
    // Offset 0 is never written.
    return FirstDifference("screen", display::ScreenBase, kScreen_, 1);
  }

 private:
  // Frames 0 to 255 run from tick 1000 to tick 3550.
  static std::uint32_t Ticks(int f) { return 1000 + 10 * static_cast<std::uint32_t>(f); }

  struct Waves {
    // The kernel reads entry 2 * radius with a radius of one byte, so the highest index is 510.
    std::array<std::uint8_t, 512> table;
    std::uint16_t offset;
  };
  OwnPictures pictures_;
  display::BigBlock texture_, angle_;
  Picture depth_, radius_, kScreen_;
  std::vector<Waves> waves_;
};

// lens during its sweep, two ticks a frame: the sweep column runs 0, 2, ..., 318.
class LensFrames : public ProgramFrames {
 public:
  // The glow and the screen carry over from frame to frame, so program and kernels each have a
  // pair of their own, while the picture and the lens image are shared.
  LensFrames() : ProgramFrames("lens", {"spots", "fade", "blend"}, 160) {
    picture_ = pictures_.Add(), glow_ = pictures_.Add(), screen_ = pictures_.Add();
    kGlow_ = pictures_.Add(), kScreen_ = pictures_.Add();
    lens_ = pictures_.AddBytes(lens::kLensBytes);
    display::LoadPcx("anyh.pcx", picture_.data(), display::kPictureBytes, 0,
                     display::PcxHeader::IntoDestination);
    display::CopyBuffer(picture_, screen_);
    display::LoadPcx("lens1_.pcx", lens_, lens::kLensBytes, 0, display::PcxHeader::IntoDestination);
    // The jitter of a whole cycle, drawn in the order the frames draw it.
    pc::SetRandomState(0);
    spots_.resize(cycle);
    // Has to go through the frames in ascending order, since each call takes the random sequence
    // on from where the last one left it.
    for (int f = 0; f < cycle; ++f) spots_[f] = SpotsOf(f);
    // Rewinds the sequence the loop has used up, so that the first frames drawn get the same
    // jitter as the stored spots.
    pc::SetRandomState(0);
  }

  void Enter() override {}

  void Frame(int f) override {
    pc::timer::SetTickCount(Ticks(f));
    lens::DrawFrame(picture_, lens::LensImage(lens_, lens::kLensBytes), glow_, screen_);
  }

  void Kernel(int j, int f) override {
    switch (j) {
      case 0:
        k::Spots(spots_[f], lens_, kGlow_.data());
        break;
      case 1:
        k::FadeGlow(kGlow_.data());
        break;
      case 2:
        // Reads and writes kScreen_ in place, so each run blends the glow into the result of the
        // run before.
        k::Blend(kGlow_.data(), kScreen_.data(), kScreen_.data());
        break;
    }
  }

  // Frame f builds on the glow and screen left by the frame before, so the kernels' pictures are
  // first made equal to the program's. The spots come from the current random state and not from
  // spots_, which holds only the cycle drawn from state 0; that is also why Limit is not used
  // here.
  std::optional<std::string> Check(int f) override {
    std::memcpy(kGlow_.data(), glow_.data(), display::kPictureBacking);
    std::memcpy(kScreen_.data(), screen_.data(), display::kPictureBacking);
    const std::uint32_t state = pc::RandomState();
    const std::vector<k::Spot> spots = SpotsOf(f);
    // SpotsOf has advanced the sequence; putting it back lets Frame draw the very same jitter.
    pc::SetRandomState(state);
    Frame(f);
    k::Spots(spots, lens_, kGlow_.data());
    Kernel(1, f);
    Kernel(2, f);
    if (auto d = FirstDifference("glow", glow_, kGlow_)) return d;
    return FirstDifference("screen", screen_, kScreen_);
  }

 private:
  static std::uint32_t Ticks(int f) { return 2 * static_cast<std::uint32_t>(f); }

  // A spot for every non-zero picture pixel of the sweep column in every fourth row, jittered in
  // the order column, row, size.
  std::vector<k::Spot> SpotsOf(int f) const {
    std::vector<k::Spot> spots;
    const auto x = static_cast<int>(Ticks(f));
    for (int r = 0; r < 50; ++r) {
      // The last offset is 4 * 49 * 320 + 318 = 63038, so the 16-bit cast loses nothing. A zero
      // pixel is skipped before any random number is drawn; drawing first would shift the jitter
      // of every later spot.
      if (picture_[static_cast<std::uint16_t>(4 * r * k::kWidth + x)] == 0) continue;
      const auto column = static_cast<std::int16_t>(x + pc::Random(2));
      const auto row = static_cast<std::int16_t>(4 * r + pc::Random(2));
      const auto size = static_cast<std::int16_t>(23 + pc::Random(5));
      spots.push_back({column, row, size});
    }
    return spots;
  }

  OwnPictures pictures_;
  Picture picture_, glow_, screen_, kGlow_, kScreen_;
  std::uint8_t* lens_;
  std::vector<std::vector<k::Spot>> spots_;
};

// leaftorus and stonetorus: 64 frames spread over the 2048 ticks after which every angle repeats.
class TorusFrames : public ProgramFrames {
 public:
  TorusFrames(bool leaf)
      : ProgramFrames(leaf ? "leaftorus" : "stonetorus",
                      {"fill levels", "fill colours", "level spans", "colour spans", "compose"}, 64,
                      {"transform and sort", "walk without pixels"}),
        leaf_(leaf),
        distance_(leaf ? -200 : -250) {
    // As the program starts.
    torus::PrepareScene(scene_);
    // Taken right after PrepareScene, so that Enter can put these pictures back once another
    // program, or the other torus, has changed the slots.
    levels_ = display::Buffer1, colours_ = display::Buffer2;
    if (leaf) {
      display::LoadPcx("leaves.pcx", scene_.texture.base.data(), display::kPictureBacking, 0,
                       display::PcxHeader::IntoDestination);
    } else {
      display::LoadPcx("stein.pcx", scene_.texture.base.data(), display::kPictureBacking, 0);
    }
    shadetable::BuildShadeTable(display::PcxPalette, scene_.shadeTable);
    torus::StartClock();

    kLevels_ = pictures_.Add(), kColours_ = pictures_.Add(), kScreen_ = pictures_.Add();
    referenceLevels_ = pictures_.Add(), referenceColours_ = pictures_.Add();
    // Record draws with the engine, so the flag and depth limit of this torus must be in force
    // before the loop below.
    Enter();
    levelSpans_.resize(cycle);
    colourSpans_.resize(cycle);
    corners_.resize(cycle);
    for (int f = 0; f < cycle; ++f) Record(f);
  }

  // Both tori use the same engine settings with different values, so a frame drawn without this
  // call could show the other one's faces.
  void Enter() override {
    display::Buffer1 = levels_;
    display::Buffer2 = colours_;
    engine::DrawNegativeFaces = leaf_;
    engine::DepthLimitHigh = 480;
  }

  void Frame(int f) override {
    pc::timer::SetTickCount(Ticks(f));
    torus::DrawFrame(scene_, distance_);
  }

  // Limit's order matters: each fill clears its picture before the spans go in, and Compose reads
  // both pictures last. The colour picture is cleared to the table's first entry, the same
  // background that Record uses.
  void Kernel(int j, int f) override {
    switch (j) {
      case 0:
        k::Fill(kLevels_.data(), 0);
        break;
      case 1:
        k::Fill(kColours_.data(), scene_.shadeTable[0]);
        break;
      case 2:
        k::Spans(levelSpans_[f], scene_.lightMap.base.data(), kLevels_.data());
        break;
      case 3:
        k::Spans(colourSpans_[f], scene_.texture.base.data(), kColours_.data());
        break;
      case 4:
        k::Compose(kLevels_.data(), kColours_.data(), scene_.shadeTable, kScreen_.data());
        break;
    }
  }

  // The frame's transform and sort as the program makes them; and the one walk of its faces
  // that the program's frame makes, from the same corners, its spans counted and not drawn.
  void Outside(int j, int f) override {
    if (j == 0) {
      // Buffer1 is levels_ here only if Enter ran before.
      Transform(f, display::Buffer1);
      return;
    }
    walked_ = WalkedPixels(f);  // kept, so the walk is not left out
  }

  std::optional<std::string> Check(int f) override {
    Enter();
    // The reference pictures hold one frame at a time, so frame f is recorded again before it is
    // compared. This also renews the span lists that Limit then draws from.
    Record(f);
    Frame(f);
    Limit(f);
    if (auto d = FirstDifference("levels", referenceLevels_, kLevels_)) return d;
    if (auto d = FirstDifference("colours", referenceColours_, kColours_)) return d;
    std::uint32_t pixels = 0;
    for (const k::Span& s : colourSpans_[f]) pixels += s.count;
    // The walk timed by Outside must cover as many pixels as the colour pass wrote, or its time
    // would belong to other work.
    if (WalkedPixels(f) != pixels) return "the walk without pixels counts other spans";
    return FirstDifference("screen", display::ScreenBase, kScreen_);
  }

 private:
  static std::uint32_t Ticks(int f) { return 32 * static_cast<std::uint32_t>(f); }

  // The pixels of frame f's spans, from one walk of its corners.
  std::uint32_t WalkedPixels(int f) const {
    std::uint32_t pixels = 0;
    auto count = [&pixels](int, int, int n, const engine::SpanValues<4>&,
                           const engine::SpanValues<4>&) {
      pixels += static_cast<std::uint32_t>(n);
    };
    // Each face is walked once with four values per corner, two for each map, in place of one walk
    // per map.
    for (const auto& [a, b, c] : corners_[f]) engine::Walk<4>(a, b, c, count);
    return pixels;
  }

  // The faces of frame f collected and sorted, the first pass to draw into `levels`.
  void Transform(int f, Picture levels) {
    const std::uint32_t t = Ticks(f);
    engine::NewFrame();
    // The 16-bit casts wrap the angles, which step by 8192, 2048 and 1024 a frame and so repeat
    // after 8, 32 and 64 frames. At t = 2048 all three are back at 0, as 2048 * 32 = 65536.
    engine::ADDOBJECT(scene_.torus, static_cast<std::uint16_t>(t * 256u),
                      static_cast<std::uint16_t>(t * 64u), static_cast<std::uint16_t>(t * 32u), 0,
                      160, 100, distance_, engine::ObjectKind::ViewerMapped, scene_.lightMap.base,
                      levels);
    engine::SortFaces();
  }

  // The frame's two passes by the engine's own DrawFrame into the reference pictures, the spans
  // each pass writes, and the corners of the one walk, in drawing order.
  void Record(int f) {
    const std::uint8_t background = scene_.shadeTable[0];
    Transform(f, referenceLevels_);
    display::FillBuffer(referenceLevels_, 0);
    engine::DrawFrame();
    levelSpans_[f] = RecordSpans();
    // SetObjectMap below replaces the map coordinates in PointU and PointV, so the light map's are
    // copied out first.
    const std::vector<std::uint8_t> lightU(engine::PointU.data(),
                                           engine::PointU.data() + engine::FramePoints);
    const std::vector<std::uint8_t> lightV(engine::PointV.data(),
                                           engine::PointV.data() + engine::FramePoints);
    engine::SetObjectMap(scene_.torus, 1);
    const auto corner = [&lightU, &lightV](std::uint16_t p) {
      // Joins the saved light coordinates with the texture's, which are in PointU and PointV by
      // now.
      return engine::WalkCorner<4>{engine::PointScreenX[p],
                                   engine::PointScreenY[p],
                                   {lightU[p], lightV[p], engine::PointU[p], engine::PointV[p]}};
    };
    corners_[f].clear();
    for (std::uint32_t p = 0; p < engine::FrameFaces; ++p) {
      const std::uint16_t face = engine::FaceOrder[p];
      corners_[f].push_back(
          {corner(engine::FaceA[face]), corner(engine::FaceB[face]), corner(engine::FaceC[face])});
    }
    // The second pass draws the same sorted faces again; only the map read and the picture written
    // change, so nothing is transformed or sorted twice.
    engine::ObjectTable[1].Source = scene_.texture.base;
    engine::ObjectTable[1].Target = referenceColours_;
    display::FillBuffer(referenceColours_, background);
    engine::DrawFrame();
    // Has to follow its own DrawFrame directly, as the first call did, while the engine still
    // holds this pass's map and target.
    colourSpans_[f] = RecordSpans();
  }

  const bool leaf_;
  const std::int16_t distance_;
  torus::Scene scene_;
  OwnPictures pictures_;
  Picture levels_, colours_, kLevels_, kColours_, kScreen_, referenceLevels_, referenceColours_;
  std::vector<std::vector<k::Span>> levelSpans_, colourSpans_;
  // By frame, then by face in drawing order, the three corners of each.
  std::vector<std::vector<std::array<engine::WalkCorner<4>, 3>>> corners_;
  std::uint32_t walked_ = 0;
};

}  // namespace

// The constructors load files, draw and change module-wide state, so the heap, clock, engine and
// video mode must be set up before this call, and Enter has to be called before a program's frames
// are used. The order here is also that of the checks and of the printed table.
std::vector<std::unique_ptr<ProgramFrames>> MakeProgramFrames() {
  std::vector<std::unique_ptr<ProgramFrames>> programs;
  programs.push_back(std::make_unique<RotolightFrames>());
  programs.push_back(std::make_unique<TunnelFrames>());
  programs.push_back(std::make_unique<LensFrames>());
  programs.push_back(std::make_unique<TorusFrames>(true));
  programs.push_back(std::make_unique<TorusFrames>(false));
  return programs;
}

}  // namespace bench
