// The warp plane: the view image through the "_MainTex" tiling and offset (which zoom it about its
// centre); vPlane keeps the untiled coordinate for effects that should not repeat with the tiles.
uniform mat4 pl_MatrixMVP;
uniform vec4 _MainTex_ST;
in vec3 aPosition;
in vec2 aTexCoord;
out vec2 vUv;
void main() {
  vUv = aTexCoord * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = pl_MatrixMVP * vec4(aPosition, 1.0);
}
