#pragma once
// The checks a font file must pass before stb_truetype sees it. stb_truetype trusts its input: it
// follows the table directory, the character map, the glyph index and the outlines without
// looking at where they point, so a damaged file makes it read outside the buffer, recurse
// without end or abort. Table checksums prove nothing (a damaged file can carry matching ones),
// so every offset and count those readers follow is checked here instead. The kerning tables
// ('kern', 'GPOS') are not checked: stb_truetype only notes where they are, and this code never
// asks it for kerning (a caller that does must check them first).
#include <cstddef>
#include <string>

namespace pl {

// "" when stb_truetype can initialise the font at offset 0 and look up, measure and draw every
// codepoint and glyph within the bytes; else what is wrong, for a message after the file's name
// ("not a TrueType font", "the font file is damaged (its 'cmap' table: ...)"). Composite glyphs
// nest at most limits::kFontCompositeDepth deep, with at most limits::kFontGlyphPoints points.
std::string fontFileProblem(const unsigned char* data, std::size_t size);

}  // namespace pl
