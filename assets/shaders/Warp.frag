// The warp view's colour work, in this order: noise distortion of the lookup, inversion, the
// psychedelic hue swirl, then black and white mapped to _BlackColor and _WhiteColor. Each stage is
// an exact identity at its calm value (amounts 0, black (0, 0, 0, 1), white (1, 1, 1, 1)), so the
// calm view is the view image itself.
#pragma pl ztest off
#pragma pl zwrite off
#pragma pl cull off
#pragma pl default _BlackColor 0 0 0 1
#pragma pl default _WhiteColor 1 1 1 1
#pragma pl default _NoiseScale 8
#pragma pl default _PsychedelicScale 6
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
out vec4 fragColor;

float hash(vec2 p) {
  p = fract(p * vec2(123.34, 456.21));
  p += dot(p, p + 45.32);
  return fract(p.x * p.y);
}

// Smooth value noise in 0..1.
float valueNoise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  float a = hash(i);
  float b = hash(i + vec2(1.0, 0.0));
  float c = hash(i + vec2(0.0, 1.0));
  float d = hash(i + vec2(1.0, 1.0));
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

// Two octaves drifting in opposite directions, centred on 0 (about -1..1).
vec2 noiseOffset(vec2 p, float t) {
  float nx = valueNoise(p + vec2(t * 0.7, t * 0.3)) * 0.65 + valueNoise(p * 2.1 - vec2(t * 0.5, -t * 0.9)) * 0.35;
  float ny = valueNoise(p + vec2(17.3 - t * 0.4, 5.1 + t * 0.6)) * 0.65 +
             valueNoise(p * 2.1 + vec2(3.7 + t * 0.8, 9.2 - t * 0.2)) * 0.35;
  return vec2(nx, ny) * 2.0 - 1.0;
}

// Rotation of a colour about the grey axis (a hue turn that keeps brightness).
vec3 hueTurn(vec3 c, float angle) {
  const vec3 k = vec3(0.57735027);
  float cs = cos(angle);
  return c * cs + cross(k, c) * sin(angle) + k * dot(k, c) * (1.0 - cs);
}

void main() {
  vec2 uv = vUv;
  // Noise: the lookup wanders by up to 3% of the view per unit of amount.
  uv += noiseOffset(vUv * _NoiseScale, pl_Time * 1.5) * (_NoiseAmount * 0.03);
  vec3 c = texture(_MainTex, uv).rgb;

  c = mix(c, vec3(1.0) - c, clamp(_InversionAmount, 0.0, 1.0));

  // Psychedelic: hue bands that sweep across the view and follow the picture's brightness.
  float luma = dot(c, vec3(0.299, 0.587, 0.114));
  float band = sin(dot(vUv, vec2(1.0, 1.3)) * _PsychedelicScale + pl_Time * 2.0) * 0.5 + 0.5;
  vec3 swirled = clamp(hueTurn(c, _PsychedelicAmount * 6.2831853 * (band + luma)), 0.0, 1.0);
  vec3 rainbow = 0.5 + 0.5 * cos(6.2831853 * (vec3(0.0, 0.33, 0.67) + band + luma * 2.0 + pl_Time * 0.25));
  c = mix(swirled, rainbow * max(luma, 0.25), clamp(_PsychedelicAmount, 0.0, 1.0) * 0.35);

  // Black and white mapped to the two colours (per channel, so greys become a blend of them).
  fragColor = vec4(mix(_BlackColor.rgb, _WhiteColor.rgb, c), mix(_BlackColor.a, _WhiteColor.a, luma));
}
