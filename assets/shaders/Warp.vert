// The warp view: the view image through noise distortion, a psychedelic hue swirl, a hue inversion and a
// black/white colour mapping; the swirl and the inversion keep each pixel's brightness (Warp.frag).
// The mirrored copies beyond the view image fade towards the black colour by "_MirrorDim". With the
// calm values (all amounts 0, black to black, white to white) and no dimming it shows the view
// image unchanged.
uniform mat4 pl_MatrixMVP;
uniform vec4 _MainTex_ST;
in vec3 aPosition;
in vec4 aColor;
in vec2 aTexCoord;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aTexCoord * _MainTex_ST.xy + _MainTex_ST.zw;
  vColor = aColor;
  gl_Position = pl_MatrixMVP * vec4(aPosition, 1.0);
}
