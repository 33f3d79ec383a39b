#pragma once
// The bounds every scene and template file is held to, so that no file can make a load take
// unbounded memory, time or stack. A field's own bound (a disc's segments, a burst's particle
// count, a terrain's load distance) is declared with the field in its component's describe()
// (FieldOptions::between, atMost, maxLength); the bounds here hold for every file and field.
// README's "Limits" lists both. Real scenes stay far below all of them.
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

}  // namespace pl::limits
