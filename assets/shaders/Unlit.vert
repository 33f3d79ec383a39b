// Textured, vertex-coloured, tinted; no lighting. The stock shader of meshes and sprites.
uniform mat4 pl_MatrixMVP;
uniform vec4 _MainTex_ST;
in vec3 aPosition;
in vec4 aColor;
in vec2 aTexCoord;
out vec4 vColor;
out vec2 vUv;
void main() {
  vColor = aColor;
  vUv = aTexCoord * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = pl_MatrixMVP * vec4(aPosition, 1.0);
}
