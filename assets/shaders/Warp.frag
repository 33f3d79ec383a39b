#pragma pl default _BlackColor 0 0 0 1
#pragma pl default _WhiteColor 1 1 1 1
#pragma pl default _NoiseScale 1
#pragma pl default _PsychedelicScale 1
#pragma pl ztest off
#pragma pl zwrite off
uniform sampler2D _MainTex;
uniform float _InversionAmount;
uniform float _NoiseAmount;
uniform float _NoiseScale;
uniform float _PsychedelicAmount;
uniform float _PsychedelicScale;
uniform vec4 _BlackColor;
uniform vec4 _WhiteColor;
uniform float pl_Time;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;

float hash(vec2 p) {
  return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

// Smooth value noise in -1..1.
float noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  float a = hash(i), b = hash(i + vec2(1.0, 0.0)), c = hash(i + vec2(0.0, 1.0)), d = hash(i + vec2(1.0, 1.0));
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y) * 2.0 - 1.0;
}

vec3 hueRotate(vec3 c, float angle) {
  // Rotation about the grey axis keeps brightness while turning hue.
  const vec3 k = vec3(0.57735);
  float cs = cos(angle);
  return c * cs + cross(k, c) * sin(angle) + k * dot(k, c) * (1.0 - cs);
}

void main() {
  vec2 p = vUv * _NoiseScale + vec2(pl_Time * 0.3, pl_Time * 0.2);
  vec2 uv = vUv + vec2(noise(p), noise(p + vec2(17.3, 5.1))) * _NoiseAmount * 0.05;
  vec3 c = texture(_MainTex, uv).rgb;
  float luma = dot(c, vec3(0.299, 0.587, 0.114));
  c = clamp(hueRotate(c, _PsychedelicAmount * 6.2831853 * sin(luma * _PsychedelicScale * 6.2831853 + pl_Time)), 0.0, 1.0);
  c = mix(c, vec3(1.0) - c, clamp(_InversionAmount, 0.0, 1.0));
  c = mix(_BlackColor.rgb, _WhiteColor.rgb, c);
  fragColor = vec4(c, 1.0) * vColor;
}
