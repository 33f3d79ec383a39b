#pragma once
// The `voxeltool` command line: meshing chunks read from voxel files and generating chunks with
// a scene's noise settings. Every failure the user can cause with arguments or input files is a
// ToolError, which the tool prints and turns into exit status 2; an output that cannot be
// written is an OutputError, exit status 1.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/render/Mesh.h"
#include "voxel/meshers/MeshBuilder.h"
#include "voxel/storage/Vector3i.h"

namespace VoxelEngine {
class TerrainGeneratorBase;
}

namespace pl::voxeltool {

class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

class OutputError : public std::runtime_error {
 public:
  explicit OutputError(const std::string& message) : std::runtime_error(message) {}
};

// Chunk coordinates `generate` accepts: those whose voxels have 32-bit world coordinates
// (coordinate * 32 + 31). The generators' lattice reaches one voxel further, onto the next
// chunk's side, which they compute in 64 bits.
constexpr std::int32_t kMinChunkCoordinate = -(1 << 26);
constexpr std::int32_t kMaxChunkCoordinate = (1 << 26) - 1;

// A voxel file: the chunk's 32768 density bytes, then those of its seven lower-side neighbours
// in AdjDirection order, each in the chunk's voxel index order.
constexpr std::size_t kChunkBytes = 32768;
constexpr std::size_t kVoxelFileBytes = 8 * kChunkBytes;

struct MeshOptions {
  VoxelEngine::MeshType mesher = VoxelEngine::MeshType::Basic;
  std::string mesherName;
  std::string generator;  // class name
  std::string voxelFile;
  std::string outFile;  // empty: no PLY
};

struct GenerateOptions {
  std::string generator;  // class name
  VoxelEngine::Vector3i chunk;
  std::string outFile;    // empty: no voxel file
  std::string sceneFile;  // empty: the default scene
};

// The class name for a generator name (short or class name); throws ToolError otherwise.
std::string GeneratorClassName(const std::string& name);
// A generator with its construction defaults (the colours the meshers ask for).
std::unique_ptr<VoxelEngine::TerrainGeneratorBase> MakeDefaultGenerator(const std::string& className);

// Option parsing; throws ToolError naming the option.
MeshOptions ParseMeshOptions(const std::vector<std::string>& args);
GenerateOptions ParseGenerateOptions(const std::vector<std::string>& args);

// The scene whose generators `generate` uses when --scene is not given: the voxel scene among
// the assets when there is one, otherwise the terrain engine's own test scene.
std::string DefaultSceneFile();

// Reads a voxel file; throws ToolError naming the file, its size and what was expected.
std::vector<std::uint8_t> ReadVoxelFile(const std::string& path);
// Binary little-endian PLY: positions, normals when the mesh has them per vertex and
// withNormals is set, RGBA bytes; triangles as int32 index lists in the mesh's order.
void WritePly(std::ostream& out, const pl::Mesh& mesh, bool withNormals, const std::string& comment);

// The subcommands; they print their counts to `out` and return the exit status.
int RunMesh(const MeshOptions& options, std::ostream& out);
int RunGenerate(const GenerateOptions& options, std::ostream& out);

const char* Usage();

}  // namespace pl::voxeltool
