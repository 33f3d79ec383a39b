// libFuzzer target: voxeltool's arguments and voxel files. The first byte chooses: even, the rest
// is an argument list (split at NUL bytes) for `mesh` or `generate`; odd, the rest is a voxel
// file (bit 1: as it is, for the size check; otherwise repeated to the full size) meshed by the
// mesher and generator its bits name. Every bad input is a ToolError; nothing is ever written.
#include <unistd.h>  // Required for: getpid, so parallel fuzzers use their own files

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/VoxelTool.h"

namespace vt = pl::voxeltool;

namespace {

const char* const kMeshers[] = {"basic", "ao", "gradient"};
const char* const kGenerators[] = {"GrassLand", "AlienPlanet", "CrackedSurface", "Desert", "FloatingIslands", "Caves"};

void runArguments(const std::string& text) {
  std::vector<std::string> args;
  std::size_t from = 0;
  for (;;) {
    const std::size_t nul = text.find('\0', from);
    args.push_back(text.substr(from, nul == std::string::npos ? std::string::npos : nul - from));
    if (nul == std::string::npos) break;
    from = nul + 1;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  std::ostringstream out;
  try {
    if (args[0] == "mesh") {
      vt::MeshOptions o = vt::ParseMeshOptions(rest);
      o.outFile.clear();
      vt::RunMesh(o, out);
    } else {
      vt::GenerateOptions o = vt::ParseGenerateOptions(rest);
      o.outFile.clear();
      o.sceneFile.clear();  // other files are the scene reader's fuzz target
      vt::RunGenerate(o, out);
    }
  } catch (const vt::ToolError&) {}
}

void runVoxelFile(std::uint8_t mode, const std::uint8_t* data, std::size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("polyloop-voxeltool-fuzz-" + std::to_string(::getpid()) + ".vox"))
          .string();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const bool asItIs = (mode & 2) != 0;
  if (!asItIs && !bytes.empty()) {
    std::string full;
    full.reserve(vt::kVoxelFileBytes);
    while (full.size() < vt::kVoxelFileBytes) full.append(bytes, 0, vt::kVoxelFileBytes - full.size());
    bytes = std::move(full);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::ostringstream out;
  try {
    vt::MeshOptions o = vt::ParseMeshOptions(
        {"--mesher", kMeshers[(mode >> 2) % 3], "--generator", kGenerators[(mode >> 4) % 6], "--voxels", path});
    vt::RunMesh(o, out);
    if (bytes.size() != vt::kVoxelFileBytes) __builtin_trap();  // a wrong size must be refused
  } catch (const vt::ToolError&) {
    if (bytes.size() == vt::kVoxelFileBytes) __builtin_trap();  // any full-size file is a chunk
  }
  std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if ((data[0] & 1) == 0) runArguments(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  else runVoxelFile(data[0], data + 1, size - 1);
  return 0;
}
