/*
 * Carries out the two voxeltool subcommands. Meshing rebuilds a chunk and its seven neighbours
 * from one file of raw bytes, links them and runs the chosen mesher; generating loads a scene into
 * an engine, borrows the matching generator from it and fills a single chunk. Arguments are first
 * parsed into option structs that hold the generator's class name, whichever spelling was typed.
 * Both runs print their counts before they write a file, and file contents are built in memory and
 * handed over in one piece.
 */
#include "VoxelTool.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "AssetLocation.h"
#include "engine/EngineComponents.h"
#include "engine/core/Engine.h"
#include "engine/core/FileWrite.h"
#include "engine/core/ParseNumber.h"
#include "voxel/storage/Chunk.h"
#include "voxel/generators/TerrainGeneratorSIMD_Caves.h"
#include "voxel/generators/TerrainGeneratorSIMD_Desert.h"
#include "voxel/generators/TerrainGeneratorSIMD_FloatingIslands.h"
#include "voxel/generators/TerrainGenerator_AlienPlanet.h"
#include "voxel/generators/TerrainGenerator_CrackedSurface.h"
#include "voxel/generators/TerrainGenerator_GrassLand.h"
#include "voxel/scene/VoxelComponents.h"
#include "voxel/streaming/VoxelEngineManager.h"

namespace pl::voxeltool {

using namespace VoxelEngine;

namespace {

// RunMesh and RunGenerate copy whole voxel arrays as bytes, and the "empty" count subtracts voxels
// from kChunkBytes; both hold only with one byte per voxel.
static_assert(sizeof(Voxel) == 1, "voxel files are read straight into the voxel arrays");

// Holds a function rather than an instance, so no generator is built until one is asked for, and
// each call makes a new one.
struct GeneratorEntry {
  const char* shortName;
  const char* className;
  std::unique_ptr<TerrainGeneratorBase> (*make)();
};

// Gives every generator type the same signature, so that its address fits GeneratorEntry::make.
template <class G>
std::unique_ptr<TerrainGeneratorBase> Make() {
  return std::make_unique<G>();
}

// className must equal what the component's Name() returns, because RunGenerate searches the scene
// by it. A new entry also has to be added by hand to the message in FindEntry and to Usage.
const GeneratorEntry kGenerators[] = {
    {"GrassLand", "TerrainGenerator_GrassLand", &Make<TerrainGenerator_GrassLand>},
    {"AlienPlanet", "TerrainGenerator_AlienPlanet", &Make<TerrainGenerator_AlienPlanet>},
    {"CrackedSurface", "TerrainGenerator_CrackedSurface", &Make<TerrainGenerator_CrackedSurface>},
    {"Desert", "TerrainGeneratorSIMD_Desert", &Make<TerrainGeneratorSIMD_Desert>},
    {"FloatingIslands", "TerrainGeneratorSIMD_FloatingIslands", &Make<TerrainGeneratorSIMD_FloatingIslands>},
    {"Caves", "TerrainGeneratorSIMD_Caves", &Make<TerrainGeneratorSIMD_Caves>},
};

// Matches exactly, including case. The reference points into the static table and stays valid for
// the whole run.
const GeneratorEntry& FindEntry(const std::string& name) {
  for (const GeneratorEntry& e : kGenerators)
    if (name == e.shortName || name == e.className) return e;
  throw ToolError("--generator: unknown generator \"" + name +
                  "\"; expected GrassLand, AlienPlanet, CrackedSurface, Desert, "
                  "FloatingIslands or Caves (or their class names)");
}

// Options as --name value pairs; every option takes a value.
class OptionReader {
 public:
  // Walks the arguments in pairs, names at even positions. A value that starts with "--" is
  // refused, so "--out --scene x" is reported at --out, while a single minus passes and "--chunk
  // -1,0,2" works.
  OptionReader(const std::vector<std::string>& args, std::vector<std::string> known) : known_(std::move(known)) {
    for (std::size_t i = 0; i < args.size(); i += 2) {
      const std::string& a = args[i];
      bool isKnown = false;
      for (const std::string& k : known_) isKnown = isKnown || a == k;
      if (!isKnown) throw ToolError("unknown argument \"" + a + "\"");
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) throw ToolError(a + ": a value is expected");
      // With repeats refused, get can return its first match as the only one.
      for (const auto& [name, value] : values_)
        if (name == a) throw ToolError(a + ": given more than once");
      values_.emplace_back(a, args[i + 1]);
    }
  }
  // Null means the option was not given. The pointer leads into values_, so it must not outlive
  // the reader.
  const std::string* get(const std::string& name) const {
    for (const auto& [n, v] : values_)
      if (n == name) return &v;
    return nullptr;
  }
  const std::string& required(const std::string& name) const {
    const std::string* v = get(name);
    if (!v) throw ToolError(name + " is required");
    return *v;
  }
  // An option not given and one given an empty value both come out as an empty string, which the
  // run functions take as no output file or as the default scene.
  std::string optional(const std::string& name) const {
    const std::string* v = get(name);
    return v ? *v : std::string();
  }

 private:
  std::vector<std::string> known_;
  std::vector<std::pair<std::string, std::string>> values_;
};

// Takes the whole argument along so that the message quotes what the user typed, not just one
// piece. The limits keep voxel coordinates within 32 bits: 67108863 * 32 + 31 is 2147483647, and
// -67108864 * 32 is -2147483648.
std::int32_t ParseCoordinate(const std::string& text, const std::string& whole) {
  try {
    return pl::parseNumber<std::int32_t>(text, "--chunk", kMinChunkCoordinate, kMaxChunkCoordinate);
  } catch (const pl::NumberError&) {
    throw ToolError("--chunk: \"" + whole + "\" is not X,Y,Z (three integers from " +
                    std::to_string(kMinChunkCoordinate) + " to " + std::to_string(kMaxChunkCoordinate) + ")");
  }
}

Vector3i ParseChunk(const std::string& text) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : text) {
    if (c == ',') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last piece has no comma after it, so it is added here. Empty pieces are kept: "1,2" gives
  // two parts and is refused below, while "1,,2" gives three, with the empty one passed on to
  // ParseCoordinate.
  parts.push_back(cur);
  if (parts.size() != 3) throw ToolError("--chunk: \"" + text + "\" is not X,Y,Z");
  return Vector3i(ParseCoordinate(parts[0], text), ParseCoordinate(parts[1], text), ParseCoordinate(parts[2], text));
}

// The switch has no default, so a compiler can warn when a fill type is added without a name here.
const char* FillTypeName(Chunk::FillType t) {
  switch (t) {
    case Chunk::FillType::Null: return "Null";
    case Chunk::FillType::Mixed: return "Mixed";
    case Chunk::FillType::Empty: return "Empty";
    case Chunk::FillType::Solid: return "Solid";
  }
  return "?";
}

// Shifting puts the low byte first whatever the host's byte order, as the PLY header promises:
// 0x01020304 becomes 04 03 02 01.
void PutU32(std::string& s, std::uint32_t v) {
  for (int b = 0; b < 4; ++b) s.push_back(static_cast<char>((v >> (8 * b)) & 0xffu));
}
// Copies the bits instead of converting the value: 1.0f is 0x3F800000 and is written as 00 00 80
// 3F.
void PutF32(std::string& s, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  PutU32(s, u);
}

// Throws OutputError rather than ToolError because a failed write has its own exit status.
void WriteOut(const std::string& path, std::string_view bytes) {
  std::string why;
  if (!pl::replaceFile(path, bytes, &why)) throw OutputError("--out: cannot write " + path + ": " + why);
}

// The static's initializer runs on the first call only, so repeated runs in one process register
// the components once. RunGenerate calls this before it loads the scene.
void RegisterComponents() {
  static const bool once = [] {
    registerEngineComponents();
    registerVoxelComponents();
    return true;
  }();
  (void)once;
}

}  // namespace

std::string GeneratorClassName(const std::string& name) { return FindEntry(name).className; }

std::unique_ptr<TerrainGeneratorBase> MakeDefaultGenerator(const std::string& className) {
  return FindEntry(className).make();
}

// The reader checks the whole argument list first, so an unknown option is reported before a
// missing required one.
MeshOptions ParseMeshOptions(const std::vector<std::string>& args) {
  const OptionReader r(args, {"--mesher", "--generator", "--voxels", "--out"});
  MeshOptions o;
  o.mesherName = r.required("--mesher");
  if (o.mesherName == "basic") {
    o.mesher = MeshType::Basic;
  } else if (o.mesherName == "ao") {
    o.mesher = MeshType::AmbientOcclusion;
  } else if (o.mesherName == "gradient") {
    o.mesher = MeshType::Gradient;
  } else {
    throw ToolError("--mesher: unknown mesher \"" + o.mesherName + "\"; expected basic, ao or gradient");
  }
  // Stored as the class name, so either spelling of a generator leads to the same PLY comment.
  o.generator = GeneratorClassName(r.required("--generator"));
  o.voxelFile = r.required("--voxels");
  o.outFile = r.optional("--out");
  return o;
}

GenerateOptions ParseGenerateOptions(const std::vector<std::string>& args) {
  const OptionReader r(args, {"--generator", "--chunk", "--out", "--scene"});
  GenerateOptions o;
  o.generator = GeneratorClassName(r.required("--generator"));
  o.chunk = ParseChunk(r.required("--chunk"));
  o.outFile = r.optional("--out");
  o.sceneFile = r.optional("--scene");
  return o;
}

// The error code keeps the file test from throwing: a path that cannot be examined counts as
// missing. The fallback is returned unchecked, as RunGenerate tests the file it ends up with.
std::string DefaultSceneFile() {
  const std::string assets = pl::defaultAssetDir() + "/scenes/VoxelScene.json";
  std::error_code ec;
  if (std::filesystem::is_regular_file(assets, ec)) return assets;
  return POLYLOOP_TERRAIN_SCENE;
}

std::vector<std::uint8_t> ReadVoxelFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw ToolError(path + ": no such voxel file");
  // Returns the error instead of throwing it, so the check before reading and the one after it
  // share a message.
  auto wrongSize = [&](std::uintmax_t size) {
    return ToolError(path + ": " + std::to_string(size) + " bytes, expected " + std::to_string(kVoxelFileBytes) +
                     " (8 x 32768 density bytes: the chunk, then its Left, Down, Back, LeftDown, "
                     "LeftBack, DownBack and LeftDownBack neighbours)");
  };
  // The size is known before reading, so a huge file is refused without being read.
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) throw ToolError(path + ": cannot be read (" + ec.message() + ")");
  if (size != kVoxelFileBytes) throw wrongSize(size);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError(path + ": cannot be read");
  // One byte more than a valid file holds: if the file has grown since the size check, 262145
  // bytes arrive and the last check refuses it instead of accepting a cut-off read.
  std::vector<std::uint8_t> bytes(kVoxelFileBytes + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A valid file always ends before the buffer is full, which sets the stream's eof and fail bits,
  // so only bad() tells of a real read error.
  if (in.bad()) throw ToolError(path + ": reading failed");
  // The file may have changed since its size was taken.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() != kVoxelFileBytes) throw wrongSize(bytes.size());
  return bytes;
}

void WritePly(std::ostream& out, const pl::Mesh& mesh, bool withNormals, const std::string& comment) {
  const std::size_t n = mesh.positions.size();
  // Normals are written only when there is one per vertex; otherwise the header leaves them out
  // and the vertex records are shorter.
  const bool normals = withNormals && mesh.normals.size() == n;
  const std::size_t faces = mesh.indices.size() / 3;
  std::ostringstream h;
  h << "ply\nformat binary_little_endian 1.0\n";
  // The comment must be a single line, since a line break in it would start a new header line.
  if (!comment.empty()) h << "comment " << comment << "\n";
  h << "element vertex " << n << "\n"
    << "property float x\nproperty float y\nproperty float z\n";
  if (normals) h << "property float nx\nproperty float ny\nproperty float nz\n";
  h << "property uchar red\nproperty uchar green\nproperty uchar blue\nproperty uchar alpha\n"
    << "element face " << faces << "\n"
    << "property list uchar int vertex_indices\n"
    << "end_header\n";
  std::string body = h.str();
  // A vertex takes 12 bytes of position, 12 of normal if present and 4 of colour; a face takes 1
  // length byte and three 4-byte indices. One quad with normals is 4 * 28 + 2 * 13 = 138 bytes.
  // The loops below must write the fields in the order the header declares them.
  body.reserve(body.size() + n * (normals ? 28 : 16) + faces * 13);
  for (std::size_t i = 0; i < n; ++i) {
    PutF32(body, mesh.positions[i].x);
    PutF32(body, mesh.positions[i].y);
    PutF32(body, mesh.positions[i].z);
    if (normals) {
      PutF32(body, mesh.normals[i].x);
      PutF32(body, mesh.normals[i].y);
      PutF32(body, mesh.normals[i].z);
    }
    // A vertex without a colour gets the default one, so that each record keeps its full length.
    const pl::Color32 c = i < mesh.colors.size() ? mesh.colors[i] : pl::Color32{};
    body.push_back(static_cast<char>(c.r));
    body.push_back(static_cast<char>(c.g));
    body.push_back(static_cast<char>(c.b));
    body.push_back(static_cast<char>(c.a));
  }
  for (std::size_t f = 0; f < faces; ++f) {
    // The length of the index list that follows, which the header declares as a uchar.
    body.push_back(3);
    for (std::size_t j = 0; j < 3; ++j) PutU32(body, mesh.indices[3 * f + j]);
  }
  out.write(body.data(), static_cast<std::streamsize>(body.size()));
}

int RunMesh(const MeshOptions& o, std::ostream& out) {
  const std::vector<std::uint8_t> bytes = ReadVoxelFile(o.voxelFile);
  const std::unique_ptr<TerrainGeneratorBase> generator = MakeDefaultGenerator(o.generator);
  // The chunk sits at (0, 0, 0); its neighbours at the AdjDirection offsets, so that each
  // chunk's world position is where its voxels came from relative to the meshed one.
  std::vector<std::unique_ptr<Chunk>> chunks;
  // Block 0 of the file is the chunk itself and block c the neighbour at adjChunkVectors[c - 1]:
  // block 3 starts at byte 98304 and belongs to vector 2.
  for (std::size_t c = 0; c < 8; ++c) {
    auto chunk = std::make_unique<Chunk>();
    const Vector3i pos = c == 0 ? Vector3i(0, 0, 0) : Chunk::adjChunkVectors[c - 1];
    chunk->Setup(pos);
    // The file stores no fill type, so it is worked out again: start at Null, copy the voxels,
    // then pass each one through ChunkFillUpdate.
    chunk->fillType = Chunk::FillType::Null;
    std::memcpy(chunk->voxelData.data(), bytes.data() + c * kChunkBytes, kChunkBytes);
    for (const Voxel& v : chunk->voxelData) TerrainGeneratorBase::ChunkFillUpdate(*chunk, v);
    chunks.push_back(std::move(chunk));
  }
  // These are plain pointers that the chunks vector owns, so it has to live until BuildMesh is
  // done. Only the meshed chunk is linked here.
  for (std::size_t d = 0; d < 7; ++d) chunks[0]->adjChunks[d] = chunks[d + 1].get();

  const std::unique_ptr<pl::Mesh> mesh = MeshBuilder::BuildMesh(*chunks[0], o.mesher, *generator);
  const pl::Mesh empty;
  // A null result counts as an empty mesh: the counts are 0 and --out still gets a PLY, with no
  // vertices or faces.
  const pl::Mesh& m = mesh ? *mesh : empty;
  // The quad count assumes four vertices to each quad, so 24 vertices are printed as 6 quads.
  out << "quads " << m.positions.size() / 4 << "\n"
      << "vertices " << m.positions.size() << "\n"
      << "indices " << m.indices.size() << "\n";
  if (!o.outFile.empty()) {
    std::ostringstream ply;
    // The gradient mesher leaves normals to the mesh's recomputation: viewers do that too.
    WritePly(ply, m, o.mesher != MeshType::Gradient, "voxeltool mesh " + o.mesherName + " " + o.generator);
    WriteOut(o.outFile, ply.str());
  }
  return 0;
}

// Unlike RunMesh, which uses a generator with its construction defaults, this takes the generator
// from a loaded scene and so works with that scene's settings.
int RunGenerate(const GenerateOptions& o, std::ostream& out) {
  const std::string scene = o.sceneFile.empty() ? DefaultSceneFile() : o.sceneFile;
  {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(scene, ec)) throw ToolError(scene + ": no such scene file");
  }
  RegisterComponents();
  pl::EngineConfig config;
  // The asset folder is the default one even when --scene names a file elsewhere.
  config.assetDir = pl::defaultAssetDir();
  pl::Engine engine(config);
  try {
    engine.loadSceneNow(scene);
  } catch (const std::exception& e) { throw ToolError(std::string(e.what())); }
  // Borrowed from the engine's scene, so the engine must stay alive until the voxels are
  // generated. When several components match, the first one found is used.
  TerrainGeneratorBase* generator = nullptr;
  for (TerrainGeneratorBase* g : engine.scene().findAll<TerrainGeneratorBase>())
    if (!generator && o.generator == g->Name()) generator = g;
  if (!generator) throw ToolError(scene + ": the scene has no " + o.generator + " component");
  // The generator's creation step, without running a frame (which would start streaming).
  try {
    generator->Configure();
  } catch (const std::exception& e) { throw ToolError(scene + ": " + o.generator + ": " + e.what()); }

  Chunk chunk;
  chunk.Setup(o.chunk);
  // As the streaming manager loads it: chunks outside the generator's height bounds are flooded.
  try {
    // When CheckTerrainBounds returns false nothing is generated, and the counts and the output
    // file show the chunk as that call left it.
    if (chunk.CheckTerrainBounds(*generator)) chunk.GenerateVoxelData(*generator);
  } catch (const std::exception& e) {
    // What a generator needs (its noise sources) comes from the scene.
    throw ToolError(scene + ": " + o.generator + " cannot generate: " + e.what());
  }
  // Counted voxel by voxel rather than taken from the fill type; "empty" is the remainder, so 1000
  // solid voxels leave 31768.
  std::size_t solid = 0;
  for (const Voxel& v : chunk.voxelData) solid += v.IsSolid() ? 1 : 0;
  out << "scene " << scene << "\n"
      << "generator " << o.generator << "\n"
      << "chunk " << o.chunk.x << "," << o.chunk.y << "," << o.chunk.z << "\n"
      << "fill " << FillTypeName(chunk.fillType) << "\n"
      << "solid " << solid << "\n"
      << "empty " << kChunkBytes - solid << "\n";
  if (!o.outFile.empty()) {
    // Writes one chunk, an eighth of what the mesh subcommand reads. Eight such files joined in
    // the order chunk, then neighbours, form its input.
    WriteOut(o.outFile, std::string_view(reinterpret_cast<const char*>(chunk.voxelData.data()), kChunkBytes));
  }
  return 0;
}

// The limits, sizes and generator names are typed out here and must follow the constants and
// kGenerators when those change. By the index formula, voxel (1, 2, 3) is byte 1024 + 64 + 3 =
// 1091 of its chunk.
const char* Usage() {
  return "usage:\n"
         "  voxeltool mesh --mesher basic|ao|gradient --generator NAME --voxels FILE [--out FILE.ply]\n"
         "      FILE: 8 x 32768 density bytes, the chunk then its Left, Down, Back, LeftDown,\n"
         "      LeftBack, DownBack, LeftDownBack neighbours, each in voxel index order\n"
         "      (x * 1024 + y * 32 + z); colours from NAME's DensityColor with its defaults.\n"
         "      Prints the quad, vertex and index counts; --out writes binary PLY.\n"
         "  voxeltool generate --generator NAME --chunk X,Y,Z [--out FILE] [--scene SCENE.json]\n"
         "      Generates the chunk with the scene's noise settings, prints its fill type and\n"
         "      voxel counts, and writes its 32768 density bytes. SCENE defaults to\n"
         "      assets/scenes/VoxelScene.json, or the terrain test scene when that is missing.\n"
         "      X, Y and Z from -67108864 to 67108863: the chunk's voxels keep 32-bit world\n"
         "      coordinates.\n"
         "  NAME: GrassLand, AlienPlanet, CrackedSurface, Desert, FloatingIslands, Caves\n"
         "      (or the class names, e.g. TerrainGeneratorSIMD_Desert).\n"
         "Bad arguments or files: a message and exit status 2. An --out that cannot be written:\n"
         "a message with the cause and exit status 1, and no partial file.\n";
}

}  // namespace pl::voxeltool
