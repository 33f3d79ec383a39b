// chunk_to_ply [OUT.ply] : generates one chunk of GrassLand terrain, meshes it with the basic
// mesher and writes the mesh as ASCII PLY (default chunk.ply). Uses the installed package only.
#include <cstdio>
#include <fstream>
#include <memory>

#include <polyloop/engine/render/Mesh.h>
#include <polyloop/voxel/generators/NoiseSource.h>
#include <polyloop/voxel/generators/TerrainGenerator_GrassLand.h>
#include <polyloop/voxel/meshers/MeshBuilder.h>
#include <polyloop/voxel/storage/Chunk.h>

using namespace VoxelEngine;

int main(int argc, char** argv) {
  const char* outFile = argc > 1 ? argv[1] : "chunk.ply";

  // The terrain's height field and the perturbation that bends it, as the terrain scene sets them.
  NoiseSource height, perturbation;
  pl::noise::NoiseSettings h;
  h.frequency = 0.008f;
  height.SetSettings(h);
  pl::noise::NoiseSettings p;
  p.seed = 7331;
  p.frequency = 0.02f;
  p.octaves = 1;
  p.perturbAmp = 8.0f;
  p.perturbFrequency = 0.02f;
  perturbation.SetSettings(p);

  TerrainGenerator_GrassLand generator;
  generator.noiseSources = {&height, &perturbation};
  generator.Configure();

  // The chunk at the origin and the lower-side neighbours the basic mesher reads.
  const Vector3i origin(0, 0, 0);
  Chunk chunk;
  std::unique_ptr<Chunk> neighbours[7];
  auto generate = [&generator](Chunk& c, const Vector3i& position) {
    c.Setup(position);
    if (c.CheckTerrainBounds(generator)) c.GenerateVoxelData(generator);
  };
  generate(chunk, origin);
  for (int side = 0; side < 7; ++side) {
    if (!MeshBuilder::NeedsNeighbour(MeshType::Basic, side)) continue;
    neighbours[side] = std::make_unique<Chunk>();
    generate(*neighbours[side], origin + Chunk::adjChunkVectors[static_cast<std::size_t>(side)]);
    chunk.adjChunks[static_cast<std::size_t>(side)] = neighbours[side].get();
  }

  MeshContext context;
  const std::unique_ptr<pl::Mesh> mesh =
      MeshBuilder::BuildMesh(MeshBuilder::InputOf(chunk, &generator), MeshType::Basic, context);
  if (!mesh) {
    std::fprintf(stderr, "chunk_to_ply: the chunk has no surface\n");
    return 1;
  }

  std::ofstream out(outFile);
  out << "ply\nformat ascii 1.0\ncomment GrassLand chunk (0, 0, 0), basic mesher\n"
      << "element vertex " << mesh->positions.size() << "\n"
      << "property float x\nproperty float y\nproperty float z\n"
      << "property uchar red\nproperty uchar green\nproperty uchar blue\n"
      << "element face " << mesh->indices.size() / 3 << "\n"
      << "property list uchar uint vertex_indices\nend_header\n";
  for (std::size_t i = 0; i < mesh->positions.size(); ++i) {
    const pl::Vec3& v = mesh->positions[i];
    const pl::Color32 c = mesh->colors[i];
    out << v.x << ' ' << v.y << ' ' << v.z << ' ' << int(c.r) << ' ' << int(c.g) << ' ' << int(c.b) << '\n';
  }
  for (std::size_t f = 0; f + 2 < mesh->indices.size(); f += 3)
    out << "3 " << mesh->indices[f] << ' ' << mesh->indices[f + 1] << ' ' << mesh->indices[f + 2] << '\n';
  out.close();
  if (!out) {
    std::fprintf(stderr, "chunk_to_ply: cannot write %s\n", outFile);
    return 1;
  }
  std::printf("%s: %zu vertices, %zu triangles\n", outFile, mesh->positions.size(), mesh->indices.size() / 3);
  return 0;
}
