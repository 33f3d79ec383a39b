// Glow, pass 2: a separable 9-tap Gaussian along _Direction (in texels).
uniform mat4 pl_MatrixMVP;
in vec3 aPosition;
in vec2 aTexCoord;
out vec2 vUv;
void main() {
  vUv = aTexCoord;
  gl_Position = pl_MatrixMVP * vec4(aPosition, 1.0);
}
