#pragma pl ztest off
#pragma pl zwrite off
#pragma pl default _Threshold 0.5
uniform sampler2D _MainTex;
uniform float _Threshold;
in vec2 vUv;
out vec4 fragColor;
void main() {
  vec4 c = texture(_MainTex, vUv);
  float brightness = max(c.r, max(c.g, c.b));
  float keep = smoothstep(_Threshold, min(_Threshold + 0.25, 1.0), brightness);
  fragColor = vec4(c.rgb * keep, 1.0);
}
