// Joining, dropping and orienting; see cleanup.h.
#include "programs/meshimport/cleanup.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace meshimport {
namespace {

// Points compare by value; a float's bits would tell -0 from 0, so zeros are made alike first.
// (memcpy, not std::bit_cast: the browser build's C++ library has none.)
std::uint64_t Bits(float v) {
  const float same = v == 0.0f ? 0.0f : v;
  std::uint32_t bits;
  std::memcpy(&bits, &same, sizeof bits);
  return bits;
}
std::uint64_t Bits(std::int16_t v) {
  return static_cast<std::uint16_t>(v);
}

// Every corner through `remap`, old point index to new.
template <class Mesh>
void Renumber(Mesh& mesh, const std::vector<std::uint32_t>& remap) {
  using Index = std::remove_cvref_t<decltype(mesh.faces[0][0])>;
  for (auto& face : mesh.faces)
    for (auto& corner : face) corner = static_cast<Index>(remap[corner]);
}

template <class Point>
std::array<std::uint64_t, 3> Key(const Point& p) {
  return {Bits(p[0]), Bits(p[1]), Bits(p[2])};
}

// For each entry, the first entry whose key is equal to its own, found by sorting the keys with
// their entries' numbers (faster than hashing a million of them, and each key made once).
template <class Key>
std::vector<std::uint32_t> FirstOfEqual(std::vector<std::pair<Key, std::uint32_t>> keyed) {
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::uint32_t> first(keyed.size());
  for (std::size_t i = 0; i < keyed.size();) {
    std::size_t j = i;
    while (j < keyed.size() && keyed[j].first == keyed[i].first) {
      first[keyed[j++].second] = keyed[i].second;
    }
    i = j;
  }
  return first;
}

// Each group of equal points is represented by its first point, and the representatives keep
// their order.
template <class Mesh>
void Join(Mesh& mesh) {
  const std::size_t n = mesh.points.size();
  std::vector<std::pair<std::array<std::uint64_t, 3>, std::uint32_t>> keyed(n);
  for (std::size_t i = 0; i < n; ++i)
    keyed[i] = {Key(mesh.points[i]), static_cast<std::uint32_t>(i)};
  std::vector<std::uint32_t> remap = FirstOfEqual(std::move(keyed));
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (remap[i] == i) {
      mesh.points[kept] = mesh.points[i];
      remap[i] = static_cast<std::uint32_t>(kept++);
    } else {
      remap[i] = remap[remap[i]];  // its representative came earlier and is renumbered already
    }
  }
  mesh.points.resize(kept);
  Renumber(mesh, remap);
}

template <class Mesh, class Drop>
void DropFaces(Mesh& mesh, Drop drop) {
  std::erase_if(mesh.faces, drop);
}

template <class Face>
bool CornerTwice(const Face& f) {
  return f[0] == f[1] || f[1] == f[2] || f[0] == f[2];
}

// A face as its corners from the lowest on, its winding kept: the same face wound the same way
// has the same key, whichever corner it starts from.
template <class Face>
std::array<std::uint32_t, 3> Rotated(const Face& f) {
  const int low = f[0] <= f[1] && f[0] <= f[2] ? 0 : f[1] <= f[2] ? 1 : 2;
  return {f[low], f[(low + 1) % 3], f[(low + 2) % 3]};
}

// The first of each group stays, in its place.
template <class Mesh>
void DropRepeated(Mesh& mesh) {
  const std::size_t n = mesh.faces.size();
  std::vector<std::pair<std::array<std::uint32_t, 3>, std::uint32_t>> keyed(n);
  for (std::size_t i = 0; i < n; ++i) {
    keyed[i] = {Rotated(mesh.faces[i]), static_cast<std::uint32_t>(i)};
  }
  const std::vector<std::uint32_t> first = FirstOfEqual(std::move(keyed));
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (first[i] == i) mesh.faces[kept++] = mesh.faces[i];
  }
  mesh.faces.resize(kept);
}

template <class Mesh>
void DropUnused(Mesh& mesh) {
  constexpr std::uint32_t kUnused = UINT32_MAX;
  std::vector<std::uint32_t> remap(mesh.points.size(), kUnused);
  for (const auto& face : mesh.faces)
    for (const auto corner : face) remap[corner] = 0;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < mesh.points.size(); ++i) {
    if (remap[i] == kUnused) continue;
    remap[i] = static_cast<std::uint32_t>(kept);
    mesh.points[kept++] = mesh.points[i];
  }
  mesh.points.resize(kept);
  Renumber(mesh, remap);
}

}  // namespace

void JoinIdenticalPoints(SourceMesh& mesh) {
  Join(mesh);
}
void JoinIdenticalPoints(FittedMesh& mesh) {
  Join(mesh);
}

void DropDegenerateFaces(SourceMesh& mesh) {
  DropFaces(mesh, CornerTwice<std::array<std::uint32_t, 3>>);
}

void DropDegenerateFaces(FittedMesh& mesh) {
  DropFaces(mesh, [&mesh](const std::array<std::uint16_t, 3>& f) {
    if (CornerTwice(f)) return true;
    const auto& a = mesh.points[f[0]];
    const auto& b = mesh.points[f[1]];
    const auto& c = mesh.points[f[2]];
    std::int64_t u[3], v[3];
    for (int k = 0; k < 3; ++k) {
      u[k] = std::int64_t{a[k]} - c[k];
      v[k] = std::int64_t{b[k]} - c[k];
    }
    return u[1] * v[2] == u[2] * v[1] && u[2] * v[0] == u[0] * v[2] && u[0] * v[1] == u[1] * v[0];
  });
}

void DropRepeatedFaces(SourceMesh& mesh) {
  DropRepeated(mesh);
}
void DropRepeatedFaces(FittedMesh& mesh) {
  DropRepeated(mesh);
}

void DropUnusedPoints(SourceMesh& mesh) {
  DropUnused(mesh);
}
void DropUnusedPoints(FittedMesh& mesh) {
  DropUnused(mesh);
}

std::size_t OrientConsistently(FittedMesh& mesh) {
  const std::size_t faceCount = mesh.faces.size();
  // Every directed edge, by its undirected key, then face: the faces on one edge sit together.
  struct Edge {
    std::uint32_t key;  // lower point << 16 | higher point
    std::uint32_t face;
    bool forward;  // runs from the lower point to the higher
  };
  std::vector<Edge> edges;
  edges.reserve(faceCount * 3);
  for (std::uint32_t f = 0; f < faceCount; ++f) {
    for (int k = 0; k < 3; ++k) {
      const std::uint16_t from = mesh.faces[f][k], to = mesh.faces[f][(k + 1) % 3];
      const auto low = std::min(from, to), high = std::max(from, to);
      edges.push_back({static_cast<std::uint32_t>(low) << 16 | high, f, from < to});
    }
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
    return a.key != b.key ? a.key < b.key : a.face < b.face;
  });
  // Neighbours across edges that exactly two faces share; `same` when they run the edge the same
  // way, which means one of them must turn.
  struct Link {
    std::uint32_t other;
    bool same;
  };
  std::vector<std::vector<Link>> links(faceCount);
  for (std::size_t i = 0; i < edges.size();) {
    std::size_t j = i;
    while (j < edges.size() && edges[j].key == edges[i].key) ++j;
    if (j - i == 2 && edges[i].face != edges[i + 1].face) {
      const bool same = edges[i].forward == edges[i + 1].forward;
      links[edges[i].face].push_back({edges[i + 1].face, same});
      links[edges[i + 1].face].push_back({edges[i].face, same});
    }
    i = j;
  }
  // Breadth first through each part from its lowest face; a face's turn follows from the face it
  // was reached from. Where a part cannot agree everywhere (a Moebius strip), the first answer
  // stands.
  std::vector<std::int8_t> turn(faceCount, -1);
  std::vector<std::uint32_t> part;
  std::size_t turned = 0;
  for (std::uint32_t seed = 0; seed < faceCount; ++seed) {
    if (turn[seed] >= 0) continue;
    part.assign(1, seed);
    turn[seed] = 0;
    std::size_t partTurned = 0;
    for (std::size_t at = 0; at < part.size(); ++at) {
      const std::uint32_t f = part[at];
      for (const Link& link : links[f]) {
        if (turn[link.other] >= 0) continue;
        turn[link.other] = static_cast<std::int8_t>(turn[f] ^ (link.same ? 1 : 0));
        partTurned += turn[link.other];
        part.push_back(link.other);
      }
    }
    const bool keepMajority = 2 * partTurned > part.size();
    for (const std::uint32_t f : part) {
      if ((turn[f] != 0) != keepMajority) {
        std::swap(mesh.faces[f][1], mesh.faces[f][2]);
        ++turned;
      }
    }
  }
  return turned;
}

}  // namespace meshimport
