// Runs the voxeltool executable as a user would and checks its output against the terrain
// engine run in process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>  // Required for: getpid

#include "RunProcess.h"

#include "engine/core/Engine.h"
#include "voxel/storage/Chunk.h"
#include "voxel/meshers/MeshBuilder.h"
#include "voxel/generators/TerrainGeneratorBase.h"
#include "voxel/generators/TerrainGenerator_GrassLand.h"
#include "voxel/scene/VoxelComponents.h"
#include "voxel/streaming/VoxelEngineManager.h"

namespace fs = std::filesystem;
using namespace VoxelEngine;

namespace {

// Bytes in one chunk's data: 32 x 32 x 32 voxels at one byte each. A voxel file for meshing holds
// eight chunks, so 8 x 32768 = 262144 bytes, the size the WrongSize case expects to read in the
// error message.
constexpr std::size_t kChunk = 32768;

// The status starts at -1, so a Result that was never filled in matches neither success (0) nor
// the bad input status (2).
struct Result {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// The two streams are kept apart by sending standard error to a file in dir while the runner
// captures standard output. The folder must therefore exist before the call, and each call
// overwrites the stderr.txt of the one before.
Result runTool(const std::string& args, const fs::path& dir) {
  const fs::path errFile = dir / "stderr.txt";
  const runner::Result run =
      runner::runCommand(std::string(POLYLOOP_BIN_DIR) + "/voxeltool " + args + " 2>" + errFile.string());
  Result r;
  r.status = run.status;
  r.out = run.output;
  std::ifstream e(errFile);
  r.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
  return r;
}

// The value printed after "key " on its own line, or "" when absent.
std::string field(const std::string& output, const std::string& key) {
  std::istringstream in(output);
  std::string line;
  // Searching backwards from position 0 makes rfind a prefix test, and the space after the key
  // stops a longer word with the same beginning from matching. With key "quads" the line "quads 6"
  // gives "6"; the first matching line wins.
  while (std::getline(in, line))
    if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

// A file that cannot be opened yields an empty vector rather than an error, so a missing output
// shows up in the callers as a content mismatch or as a Ply whose ok is false.
std::vector<std::uint8_t> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is flushed and closed when the function returns, so a tool started afterwards reads
// the complete file.
void writeBytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A binary little-endian PLY as voxeltool writes it.
struct Ply {
  // Type and name joined in header order, such as "float x"; the number of entries tells readPly
  // whether normals are stored.
  std::vector<std::string> vertexProperties;
  pl::MeshArray<pl::Vec3> positions, normals;  // as a mesh holds them, to compare whole arrays
  pl::MeshArray<pl::Color32> colors;
  // Signed because the file declares its list as int; the mesh comparison casts each one to
  // unsigned.
  std::vector<std::int32_t> indices;
  // Set at the very end of readPly, so an early return for a bad header or a non-triangle leaves
  // it false. Check it before trusting the arrays, which may be partly filled.
  bool ok = false;
};

// The header is parsed as text for the element counts and the vertex layout, then one cursor walks
// the binary body: all vertices first, then all faces. A body shorter than the header promises
// makes bytes.at throw, which fails the test instead of reading past the end.
Ply readPly(const fs::path& p) {
  Ply ply;
  const std::vector<std::uint8_t> bytes = readBytes(p);
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t end = text.find("end_header\n");
  if (text.rfind("ply\nformat binary_little_endian 1.0\n", 0) != 0 || end == std::string::npos) return ply;
  std::istringstream header(text.substr(0, end));
  std::string line;
  std::size_t vertices = 0, faces = 0;
  std::string element;
  while (std::getline(header, line)) {
    std::istringstream l(line);
    std::string word;
    l >> word;
    if (word == "element") {
      // Property lines belong to the element line above them, so the name is remembered across
      // iterations. "element vertex 24" sets vertices to 24; an element with another name sets
      // faces.
      l >> element;
      (element == "vertex" ? vertices : faces) = [&] {
        std::size_t n = 0;
        l >> n;
        return n;
      }();
    } else if (word == "property" && element == "vertex") {
      std::string type, name;
      l >> type >> name;
      ply.vertexProperties.push_back(type + " " + name);
    } else if (word == "property" && element == "face") {
      // The face loop below reads one count byte and then four-byte integers, so another list
      // layout would be misread; the function gives up with ok still false.
      if (line != "property list uchar int vertex_indices") return ply;
    }
  }
  // Ten properties are three position floats, three normal floats and four colour bytes, 28 bytes
  // per vertex. Without normals seven remain, 16 bytes per vertex.
  const bool normals = ply.vertexProperties.size() == 10;
  std::size_t at = end + std::strlen("end_header\n");
  // Builds the value from the lowest byte upwards, so the result does not depend on the host's
  // byte order, and advances the shared cursor by four. The bytes 00 00 00 3F become 0x3F000000,
  // which is 0.5.
  auto f32 = [&] {
    std::uint32_t u = 0;
    for (int b = 0; b < 4; ++b) u |= static_cast<std::uint32_t>(bytes.at(at++)) << (8 * b);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  };
  // Moves the same cursor through f32 and copies the bits back out, with no numeric conversion:
  // the bytes 05 00 00 00 give the integer 5.
  auto i32 = [&] {
    const float f = f32();
    std::int32_t i;
    std::memcpy(&i, &f, 4);
    return i;
  };
  for (std::size_t v = 0; v < vertices; ++v) {
    // Read into separate variables first because declarators are evaluated left to right, while
    // function arguments have no fixed order; calling f32 three times inside emplace_back could
    // swap the axes.
    const float x = f32(), y = f32(), z = f32();
    ply.positions.emplace_back(x, y, z);
    if (normals) {
      const float nx = f32(), ny = f32(), nz = f32();
      ply.normals.emplace_back(nx, ny, nz);
    }
    pl::Color32 c;
    c.r = bytes.at(at++);
    c.g = bytes.at(at++);
    c.b = bytes.at(at++);
    c.a = bytes.at(at++);
    ply.colors.push_back(c);
  }
  for (std::size_t f = 0; f < faces; ++f) {
    // Every face record starts with its corner count; anything but a triangle ends the parse with
    // ok still false.
    if (bytes.at(at++) != 3) return ply;
    for (int j = 0; j < 3; ++j) ply.indices.push_back(i32());
  }
  // Leftover bytes mean that the header and the body disagree, so the file counts as good only if
  // the cursor stops exactly at its end.
  ply.ok = at == bytes.size();
  return ply;
}

// The terrain test scene, loaded once in process with its generators configured.
pl::Engine& terrainScene() {
  // The initialiser runs on the first call, and later calls share the same engine. It is never
  // deleted, so generator pointers taken from its scene do not dangle when a test ends.
  static pl::Engine* engine = [] {
    // The component types are registered before the scene that names them is loaded.
    registerVoxelComponents();
    auto* e = new pl::Engine();
    e->loadSceneNow(POLYLOOP_TERRAIN_SCENE);
    e->step(1.0f / 60.0f);
    return e;
  }();
  return *engine;
}

// Expects the full class name, because it is compared with Name(); a short command-line name such
// as "Desert" would find nothing. The first match wins, and nullptr means that the scene has no
// such generator.
TerrainGeneratorBase* sceneGenerator(const std::string& className) {
  for (TerrainGeneratorBase* g : terrainScene().scene().findAll<TerrainGeneratorBase>())
    if (className == g->Name()) return g;
  return nullptr;
}

// The chunk at pos as the streaming manager loads it: flooded outside the bounds, else generated.
std::vector<std::uint8_t> generateInProcess(TerrainGeneratorBase& g, const Vector3i& pos) {
  Chunk c;
  c.Setup(pos);
  if (c.CheckTerrainBounds(g)) c.GenerateVoxelData(g);
  std::vector<std::uint8_t> bytes(kChunk);
  for (std::size_t i = 0; i < kChunk; ++i) bytes[i] = c.voxelData[i]._densityByte;
  return bytes;
}

// Meshes a voxel file's eight chunks in process, with the generator's default colours.
std::unique_ptr<pl::Mesh> meshInProcess(const std::vector<std::uint8_t>& file, MeshType type) {
  // Supplies colours only, since the voxels come from the file. A tool run compared with this mesh
  // must therefore be given --generator GrassLand.
  TerrainGenerator_GrassLand colours;
  std::vector<std::unique_ptr<Chunk>> chunks;
  for (std::size_t c = 0; c < 8; ++c) {
    chunks.push_back(std::make_unique<Chunk>());
    // Slot 0 is the chunk being meshed, at the origin; slot c is the neighbour at
    // adjChunkVectors[c - 1], so slot 3 uses entry 2.
    chunks.back()->Setup(c == 0 ? Vector3i(0, 0, 0) : Chunk::adjChunkVectors[c - 1]);
    // Chunks follow one another without a header: voxel 10 of slot 2 is byte 2 x 32768 + 10 =
    // 65546. The file must hold all eight chunks, as the index is not checked.
    for (std::size_t i = 0; i < kChunk; ++i) chunks.back()->voxelData[i] = Voxel::FromByte(file[c * kChunk + i]);
  }
  // The neighbours are raw pointers into chunks, which stays alive until BuildMesh has returned.
  // The offset of one skips the meshed chunk itself.
  for (std::size_t d = 0; d < 7; ++d) chunks[0]->adjChunks[d] = chunks[d + 1].get();
  return MeshBuilder::BuildMesh(*chunks[0], type, colours);
}

struct VoxelTool : ::testing::Test {
  // The process id keeps test processes running at the same time out of each other's folder. Tests
  // within one process reuse the name, and TearDown empties it between them.
  fs::path dir = fs::temp_directory_path() / ("voxeltool-test-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  Result run(const std::string& args) const { return runTool(args, dir); }
  std::string path(const std::string& name) const { return (dir / name).string(); }
};

// [SECTION] generate

struct GenerateCase {
  const char* name;       // as given on the command line
  const char* className;  // as printed
  Vector3i chunk;
};

// WithParamInterface adds GetParam without a second testing::Test base, which VoxelTool already
// brings.
class VoxelToolGenerate : public VoxelTool, public ::testing::WithParamInterface<GenerateCase> {};

// Both sides read the same scene, so they share its noise settings. Once the file equals the
// in-process chunk, its bytes serve as the reference for the printed counts.
TEST_P(VoxelToolGenerate, WritesTheChunkTheEngineLoadsAndCountsItsSolidVoxels) {
  const GenerateCase& c = GetParam();
  const std::string chunkArg =
      std::to_string(c.chunk.x) + "," + std::to_string(c.chunk.y) + "," + std::to_string(c.chunk.z);
  const Result r = run(std::string("generate --generator ") + c.name + " --chunk " + chunkArg + " --scene " +
                       POLYLOOP_TERRAIN_SCENE + " --out " + path("chunk.bin"));
  ASSERT_EQ(r.status, 0) << r.err;
  // The tool prints the class name whichever form it was given: "Desert" on the command line comes
  // back as "TerrainGeneratorSIMD_Desert".
  EXPECT_EQ(field(r.out, "generator"), c.className);
  EXPECT_EQ(field(r.out, "chunk"), chunkArg);
  EXPECT_EQ(field(r.out, "scene"), POLYLOOP_TERRAIN_SCENE);

  const std::vector<std::uint8_t> bytes = readBytes(dir / "chunk.bin");
  TerrainGeneratorBase* g = sceneGenerator(c.className);
  // Must be an ASSERT, as the pointer is dereferenced in the next check.
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(bytes, generateInProcess(*g, c.chunk)) << "the scene's noise settings, in voxel index order";

  std::size_t solid = 0;
  // A density byte of 128 or more is solid, 127 or less is empty; the two printed counts must add
  // up to the whole chunk.
  for (std::uint8_t b : bytes) solid += b >= 128 ? 1 : 0;
  EXPECT_EQ(field(r.out, "solid"), std::to_string(solid));
  EXPECT_EQ(field(r.out, "empty"), std::to_string(kChunk - solid));
  const char* fill = solid == 0 ? "Empty" : solid == kChunk ? "Solid" : "Mixed";
  EXPECT_EQ(field(r.out, "fill"), fill);
}

// Short names drop either class prefix, and full names are accepted as well, so both forms appear
// here. The index is put in front of the name, giving "0_GrassLand" up to
// "6_TerrainGeneratorSIMD_Caves".
INSTANTIATE_TEST_SUITE_P(
    Generators, VoxelToolGenerate,
    ::testing::Values(GenerateCase{"GrassLand", "TerrainGenerator_GrassLand", {0, 0, 0}},
                      GenerateCase{"TerrainGenerator_GrassLand", "TerrainGenerator_GrassLand", {0, -5, 0}},
                      GenerateCase{"AlienPlanet", "TerrainGenerator_AlienPlanet", {1, -1, 2}},
                      GenerateCase{"CrackedSurface", "TerrainGenerator_CrackedSurface", {-1, -1, 0}},
                      GenerateCase{"Desert", "TerrainGeneratorSIMD_Desert", {2, 0, -3}},
                      GenerateCase{"FloatingIslands", "TerrainGeneratorSIMD_FloatingIslands", {0, 1, 0}},
                      GenerateCase{"TerrainGeneratorSIMD_Caves", "TerrainGeneratorSIMD_Caves", {0, -2, 1}}),
    [](const auto& info) { return std::to_string(info.index) + "_" + info.param.name; });

// With no --scene the tool chooses one itself. The test does not fix which, but the printed path
// must name an existing file, so leaving out the line fails too.
TEST_F(VoxelTool, GenerateWithoutASceneSaysWhichSceneItUsed) {
  const Result r = run("generate --generator Caves --chunk 0,0,0");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string scene = field(r.out, "scene");
  EXPECT_TRUE(fs::is_regular_file(scene)) << r.out;
}

// [SECTION] mesh

// A voxel file of empty voxels (byte 111) with single voxels set.
std::vector<std::uint8_t> emptyFile() { return std::vector<std::uint8_t>(8 * kChunk, 111); }
// Byte offset of a voxel in an eight-chunk file. Slot 0 is the meshed chunk, and slot 2 begins at
// byte 65536. Coordinates are local to the slot's chunk, so they must lie in 0 to 31.
std::size_t at(std::size_t chunkSlot, int x, int y, int z) {
  return chunkSlot * kChunk + static_cast<std::size_t>(Chunk::VoxelDataIndex(x, y, z));
}

// An isolated voxel shows all six faces. Faces do not share corners, so there are 6 x 4 = 24
// vertices, and two triangles per face make 6 x 6 = 36 indices.
TEST_F(VoxelTool, MeshOfOneVoxelWritesSixFacesWithNormalsAndGeneratorColours) {
  std::vector<std::uint8_t> file = emptyFile();
  // 143 is above the solid threshold of 128 and the surrounding 111 is below it. The position is
  // away from the chunk's borders, so no neighbour slot plays a part.
  file[at(0, 5, 6, 7)] = 143;
  writeBytes(dir / "one.vox", file);
  const Result r =
      run("mesh --mesher basic --generator GrassLand --voxels " + path("one.vox") + " --out " + path("one.ply"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(field(r.out, "quads"), "6");
  EXPECT_EQ(field(r.out, "vertices"), "24");
  EXPECT_EQ(field(r.out, "indices"), "36");

  const Ply ply = readPly(dir / "one.ply");
  ASSERT_TRUE(ply.ok);
  const std::vector<std::string> props = {"float x",  "float y",   "float z",     "float nx",   "float ny",
                                          "float nz", "uchar red", "uchar green", "uchar blue", "uchar alpha"};
  EXPECT_EQ(ply.vertexProperties, props);
  ASSERT_EQ(ply.positions.size(), 24u);
  ASSERT_EQ(ply.indices.size(), 36u);
  const pl::Color32 expected = TerrainGenerator_GrassLand().DensityColor(Voxel::FromByte(143));
  for (std::size_t v = 0; v < 24; ++v) {
    EXPECT_EQ(ply.colors[v], expected);
    // Every corner lies on the voxel's cube, and its normal points out of the cube's face.
    const pl::Vec3 off = ply.positions[v] - pl::Vec3(5, 6, 7);
    // The cube is centred on (5, 6, 7), so a corner is half a unit away on each axis, for example
    // (0.5, -0.5, 0.5).
    EXPECT_FLOAT_EQ(std::max({std::fabs(off.x), std::fabs(off.y), std::fabs(off.z)}), 0.5f);
    // For the corner offset (0.5, -0.5, 0.5) on the +x face the normal (1, 0, 0) gives 0.5; a
    // normal pointing inwards would give -0.5.
    EXPECT_FLOAT_EQ(glm::dot(off, ply.normals[v]), 0.5f);
  }
}

// A solid voxel in one neighbour, right at the border: the meshed chunk sees it at local
// coordinate -1 on the neighbour's axes. The ambient-occlusion mesher visits cells from -1, so
// the voxel's six faces are in the mesh, centred where the file's slot order puts the voxel.
struct SlotCase {
  const char* slot;
  std::size_t index;  // chunk slot in the file: 1 + AdjDirection
  pl::Vec3 centre;    // in the meshed chunk's local coordinates
};

class VoxelToolNeighbours : public VoxelTool, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(VoxelToolNeighbours, NeighbourSlotsFollowTheAdjDirectionOrder) {
  const SlotCase& c = GetParam();
  std::vector<std::uint8_t> file = emptyFile();
  // Turns a coordinate seen from the meshed chunk into one local to the neighbour: -1 becomes 31
  // and 5 stays 5. For LeftDown, (-1, -1, 6) is voxel (31, 31, 6) of slot 4.
  auto wrap = [](float v) { return v < 0 ? static_cast<int>(v) + 32 : static_cast<int>(v); };
  file[at(c.index, wrap(c.centre.x), wrap(c.centre.y), wrap(c.centre.z))] = 150;
  writeBytes(dir / "n.vox", file);
  const Result r = run("mesh --mesher ao --generator Caves --voxels " + path("n.vox") + " --out " + path("n.ply"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(field(r.out, "quads"), "6");
  const Ply ply = readPly(dir / "n.ply");
  ASSERT_TRUE(ply.ok);
  ASSERT_EQ(ply.positions.size(), 24u);
  pl::Vec3 mean(0.0f);
  // Each of the eight cube corners occurs in three faces, 24 vertices in all, so the average is
  // the voxel's centre. The size check above makes the fixed divisor valid.
  for (const pl::Vec3& p : ply.positions) mean += p / 24.0f;
  EXPECT_NEAR(mean.x, c.centre.x, 1e-5);
  EXPECT_NEAR(mean.y, c.centre.y, 1e-5);
  EXPECT_NEAR(mean.z, c.centre.z, 1e-5);
}

// A -1 marks each axis on which the neighbour lies. The other coordinates are 5 and 6, not equal,
// so swapped axes would move the centre and fail the test.
INSTANTIATE_TEST_SUITE_P(Slots, VoxelToolNeighbours,
                         ::testing::Values(SlotCase{"Left", 1, {-1, 5, 6}}, SlotCase{"Down", 2, {5, -1, 6}},
                                           SlotCase{"Back", 3, {5, 6, -1}}, SlotCase{"LeftDown", 4, {-1, -1, 6}},
                                           SlotCase{"LeftBack", 5, {-1, 6, -1}}, SlotCase{"DownBack", 6, {5, -1, -1}},
                                           SlotCase{"LeftDownBack", 7, {-1, -1, -1}}),
                         [](const auto& info) { return std::string(info.param.slot); });

class VoxelToolMeshers : public VoxelTool, public ::testing::WithParamInterface<std::pair<const char*, MeshType>> {};

// Generated terrain round trip: generate the chunk and its neighbours, concatenate them in slot
// order, mesh the file; the PLY holds the engine's own mesh, array for array.
TEST_P(VoxelToolMeshers, MeshOfGeneratedTerrainIsTheEnginesMesh) {
  const auto [mesher, type] = GetParam();
  std::vector<std::uint8_t> file;
  // The voxel file stores no positions, so the order of this list alone decides which slot a chunk
  // fills: the origin first, then the neighbours in adjChunkVectors order.
  std::vector<Vector3i> positions = {Vector3i(0, 0, 0)};
  for (const Vector3i& d : Chunk::adjChunkVectors) positions.push_back(d);
  for (const Vector3i& p : positions) {
    const Result g =
        run("generate --generator GrassLand --scene " + std::string(POLYLOOP_TERRAIN_SCENE) + " --chunk " +
            std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + " --out " + path("c.bin"));
    ASSERT_EQ(g.status, 0) << g.err;
    // Read before the next iteration, which writes its chunk to the same c.bin.
    const std::vector<std::uint8_t> bytes = readBytes(dir / "c.bin");
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  writeBytes(dir / "terrain.vox", file);
  const Result r = run(std::string("mesh --mesher ") + mesher + " --generator GrassLand --voxels " +
                       path("terrain.vox") + " --out " + path("terrain.ply"));
  ASSERT_EQ(r.status, 0) << r.err;

  // Built from the very bytes given to the tool, so a difference comes from meshing, colouring or
  // writing the PLY and not from generation.
  const std::unique_ptr<pl::Mesh> mesh = meshInProcess(file, type);
  ASSERT_TRUE(mesh);
  // Without this check two empty meshes would compare equal and the test would prove nothing.
  ASSERT_GT(mesh->positions.size(), 0u);
  EXPECT_EQ(field(r.out, "quads"), std::to_string(mesh->positions.size() / 4));
  EXPECT_EQ(field(r.out, "vertices"), std::to_string(mesh->positions.size()));
  EXPECT_EQ(field(r.out, "indices"), std::to_string(mesh->indices.size()));
  const Ply ply = readPly(dir / "terrain.ply");
  ASSERT_TRUE(ply.ok);
  // Exact equality is possible because the PLY carries the floats as binary, with no rounding
  // through text.
  EXPECT_EQ(ply.positions, mesh->positions);
  EXPECT_EQ(ply.colors, mesh->colors);
  // An ASSERT, because the loop indexes both arrays by the PLY's length.
  ASSERT_EQ(ply.indices.size(), mesh->indices.size());
  for (std::size_t i = 0; i < ply.indices.size(); ++i)
    ASSERT_EQ(static_cast<std::uint32_t>(ply.indices[i]), mesh->indices[i]) << i;
  // The normals are empty when the header lists no normal properties, since readPly then skips
  // them for every vertex.
  if (type == MeshType::Gradient) {
    EXPECT_TRUE(ply.normals.empty()) << "the gradient mesher has no normals of its own";
  } else {
    EXPECT_EQ(ply.normals, mesh->normals);
  }
}

INSTANTIATE_TEST_SUITE_P(Meshers, VoxelToolMeshers,
                         ::testing::Values(std::make_pair("basic", MeshType::Basic),
                                           std::make_pair("ao", MeshType::AmbientOcclusion),
                                           std::make_pair("gradient", MeshType::Gradient)),
                         [](const auto& info) { return std::string(info.param.first); });

// Nothing to mesh is a success, not an error: the status is 0 and a PLY is still written. With
// zero elements the cursor already stands at the end of the file after the header, so ok is true.
TEST_F(VoxelTool, MeshOfAnEmptyNeighbourhoodCountsNothingAndWritesAnEmptyPly) {
  writeBytes(dir / "empty.vox", emptyFile());
  const Result r =
      run("mesh --mesher gradient --generator Desert --voxels " + path("empty.vox") + " --out " + path("e.ply"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(field(r.out, "quads"), "0");
  EXPECT_EQ(field(r.out, "indices"), "0");
  const Ply ply = readPly(dir / "e.ply");
  EXPECT_TRUE(ply.ok);
  EXPECT_TRUE(ply.positions.empty());
}

// [SECTION] bad input

struct BadCase {
  // Becomes the test's name, so it must be unique and made of letters, digits or underscores.
  const char* label;
  std::string args;         // "{dir}" stands for the test's folder
  std::string messagePart;  // must appear on standard error
};

class VoxelToolBadInput : public VoxelTool, public ::testing::WithParamInterface<BadCase> {};

// Every case gets the same three prepared files and uses those its arguments name. The exact
// status 2 matters, since a crash or another failure would also be non-zero.
TEST_P(VoxelToolBadInput, ExitsWithStatusTwoAndSaysWhatWasExpected) {
  // One chunk where the mesher needs eight.
  writeBytes(dir / "short.vox", std::vector<std::uint8_t>(kChunk, 111));
  // A readable scene whose generator exists but has no noise sources set.
  std::ofstream(dir / "bare.json")
      << R"({ "objects": [ { "name": "G", "components": [ { "type": "TerrainGenerator_GrassLand" } ] } ] })";
  // Well-formed JSON, but the object's name is a number instead of a string.
  std::ofstream(dir / "broken.json") << "{ \"objects\": [ { \"name\": 3 } ] }";
  std::string args = GetParam().args;
  // Replaces each placeholder in turn; 5 is the length of "{dir}". It ends because the folder's
  // path does not contain the placeholder itself.
  for (std::size_t p; (p = args.find("{dir}")) != std::string::npos;) args.replace(p, 5, dir.string());
  const Result r = run(args);
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.err.find(GetParam().messagePart), std::string::npos) << r.err;
  // A failed run must not have printed a result before it stopped.
  EXPECT_EQ(field(r.out, "quads"), "");
}

// Cases with "--voxels x" name no prepared file, yet they expect the message about the faulty
// argument, so arguments must be checked before the file is opened. POLYLOOP_ASSET_DIR has to be a
// string literal, as it is joined with its neighbours at compile time.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoxelToolBadInput,
    ::testing::Values(
        BadCase{"NoSubcommand", "", "a subcommand is expected"},
        BadCase{"UnknownSubcommand", "export", "unknown subcommand \"export\""},
        BadCase{"MissingMesher", "mesh --generator GrassLand --voxels {dir}/short.vox", "--mesher is required"},
        BadCase{"UnknownMesher", "mesh --mesher smooth --generator GrassLand --voxels x",
                "expected basic, ao or gradient"},
        BadCase{"UnknownGenerator", "mesh --mesher ao --generator Moon --voxels x", "unknown generator \"Moon\""},
        BadCase{"MissingValue", "mesh --mesher ao --generator GrassLand --voxels", "--voxels: a value is expected"},
        BadCase{"UnknownOption", "mesh --mesher ao --generator GrassLand --voxels x --colour red",
                "unknown argument \"--colour\""},
        BadCase{"RepeatedOption", "mesh --mesher ao --mesher basic --generator GrassLand --voxels x",
                "given more than once"},
        BadCase{"NoVoxelFile", "mesh --mesher ao --generator GrassLand --voxels {dir}/missing.vox",
                "missing.vox: no such voxel file"},
        BadCase{"WrongSize", "mesh --mesher ao --generator GrassLand --voxels {dir}/short.vox",
                "short.vox: 32768 bytes, expected 262144"},
        BadCase{"ChunkNotThreeNumbers", "generate --generator Caves --chunk 1,2", "--chunk: \"1,2\" is not X,Y,Z"},
        BadCase{"ChunkNotANumber", "generate --generator Caves --chunk 1,y,2", "--chunk: \"1,y,2\""},
        BadCase{"MissingChunk", "generate --generator Caves", "--chunk is required"},
        BadCase{"NoSceneFile", "generate --generator Caves --chunk 0,0,0 --scene {dir}/none.json",
                "none.json: no such scene file"},
        BadCase{"GeneratorWithoutNoiseSources", "generate --generator GrassLand --chunk 0,0,0 --scene {dir}/bare.json",
                "noise source slot 1 is not set"},
        BadCase{"BrokenScene", "generate --generator GrassLand --chunk 0,0,0 --scene {dir}/broken.json", "broken.json"},
        BadCase{"SceneWithoutGenerator",
                "generate --generator Caves --chunk 0,0,0 --scene " POLYLOOP_ASSET_DIR "/scenes/SampleScene.json",
                "has no TerrainGeneratorSIMD_Caves component"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
