#pragma once
// The bounds every scene and template file, and every asset file (image, font, shader, material,
// mesh), is held to, so that no file can make a load take unbounded memory, time or stack. A
// field's own bound (a disc's segments, a burst's particle count, a terrain's load distance) is
// declared with the field in its component's describe() (FieldOptions::between, atMost,
// maxLength); the bounds here hold for every file and field. README's "Limits" lists both. Real
// scenes and assets stay far below all of them.
#include <cstddef>
#include <cstdint>

namespace pl::limits {

// Bytes of one scene or template file (a level is a few tens of kilobytes).
constexpr std::uintmax_t kSceneFileBytes = 16u << 20;
// Nesting of JSON arrays and objects in one file (an object level takes two: the object and its
// "children" array, so this leaves room for kObjectDepth levels plus their fields).
constexpr int kJsonDepth = 640;
// Nesting of objects, counted through the template files that instances name: an instance at
// depth d of a template whose tree is h deep reaches d + h.
constexpr int kObjectDepth = 256;
// Objects one scene or template load builds, the copies of its template instances included.
constexpr std::size_t kObjectsPerLoad = 100000;
// Bytes of any text field, and elements of any array field or curve, unless the field declares
// a smaller bound.
constexpr std::size_t kTextBytes = 4096;
constexpr std::size_t kArrayLength = 4096;

// A distance in world units a field sets (a level of detail's switch distance): a float a
// million units from the origin still holds a sixteenth of a unit.
constexpr double kWorldDistance = 1e6;

// -- assets --
// Pixels on a side of one image, and in all: larger ones are refused from their header, before
// anything is decoded (16384 is as large as any GL texture we may create; 8192 x 8192 is 256 MB
// decoded).
constexpr int kImageSide = 16384;
constexpr std::size_t kImagePixels = std::size_t(8192) * 8192;
// Bytes of the decoded images the asset loaders share at once (TextureCache::assets()).
constexpr std::size_t kDecodedImageBytes = std::size_t(256) << 20;
// Bytes of one shader file: ours are a few kilobytes, and the GL compiler is not asked to parse
// megabytes.
constexpr std::uintmax_t kShaderFileBytes = 1u << 20;
// Composite glyphs made of composite glyphs, at most this deep (real fonts use two or three),
// and points of one glyph counting those its components bring (bounds the outline's memory).
constexpr int kFontCompositeDepth = 8;
constexpr std::size_t kFontGlyphPoints = 1u << 16;
// A material's texture tiling and offset, either way: a texture repeated more often than this
// across a surface, or shifted further, is no material anyone drew.
constexpr double kMaterialTiling = 10000;
// A material's render queue, from 0: the stock shaders' (2000 opaque, 3000 blended) with room
// around them.
constexpr int kMaterialRenderQueue = 5000;
// Cells on each side of a mesh file's grid.
constexpr int kMeshGridCells = 1024;

}  // namespace pl::limits
