#pragma pl ztest off
#pragma pl zwrite off
uniform sampler2D _MainTex;
uniform sampler2D _GlowTex;
uniform float _Intensity;
in vec2 vUv;
out vec4 fragColor;
void main() {
  vec4 c = texture(_MainTex, vUv);
  fragColor = vec4(c.rgb + texture(_GlowTex, vUv).rgb * _Intensity, c.a);
}
