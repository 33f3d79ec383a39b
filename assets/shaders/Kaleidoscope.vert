// The kaleidoscope effects' drawing shader: the main texture at the given coordinates, untinted.
uniform mat4 pl_MatrixMVP;
in vec3 aPosition;
in vec2 aTexCoord;
out vec2 vUv;
void main() {
  vUv = aTexCoord;
  gl_Position = pl_MatrixMVP * vec4(aPosition, 1.0);
}
