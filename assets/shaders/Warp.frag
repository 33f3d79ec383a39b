#pragma pl default _BlackColor 0 0 0 1
#pragma pl default _WhiteColor 1 1 1 1
#pragma pl default _NoiseScale 1
#pragma pl default _PsychedelicScale 1
#pragma pl default _MirrorDim 0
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
uniform float _MirrorDim;
uniform float pl_Time;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;

// Relative luminance weights of linear sRGB.
const vec3 kLuminance = vec3(0.2126, 0.7152, 0.0722);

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

vec3 toLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 toEncoded(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2)); }
float luminance(vec3 c) { return dot(toLinear(c), kLuminance); }

vec3 hueRotate(vec3 c, float angle) {
  // Rotation about the grey axis turns hue.
  const vec3 k = vec3(0.57735);
  float cs = cos(angle);
  return c * cs + cross(k, c) * sin(angle) + k * dot(k, c) * (1.0 - cs);
}

// The colour c brought to the relative luminance `target`: scaled in linear light, and where a
// channel would pass 1, lifted towards white instead, so the hue is kept as far as it can be.
vec3 withLuminance(vec3 c, float target) {
  vec3 lin = toLinear(c);
  float l = dot(lin, kLuminance);
  if (l < 1e-5) return toEncoded(vec3(target));
  lin *= target / l;
  float top = max(lin.r, max(lin.g, lin.b));
  if (top > 1.0) {
    lin /= top;
    float shown = dot(lin, kLuminance);
    lin = mix(lin, vec3(1.0), clamp((target - shown) / max(1.0 - shown, 1e-5), 0.0, 1.0));
  }
  return toEncoded(lin);
}

void main() {
  vec2 p = vUv * _NoiseScale + vec2(pl_Time * 0.3, pl_Time * 0.2);
  vec2 uv = vUv + vec2(noise(p), noise(p + vec2(17.3, 5.1))) * _NoiseAmount * 0.05;
  vec3 c = texture(_MainTex, uv).rgb;

  // Brightness comes from the black/white mapping alone: the swirl and the inversion after it only
  // turn hues, so walls and marker keep their contrast to the ground whatever the amounts are.
  vec3 mapped = mix(_BlackColor.rgb, _WhiteColor.rgb, c);
  float target = luminance(mapped);
  float luma = dot(c, vec3(0.299, 0.587, 0.114));
  vec3 h = clamp(hueRotate(mapped, _PsychedelicAmount * 6.2831853 * sin(luma * _PsychedelicScale * 6.2831853 + pl_Time)), 0.0, 1.0);
  // Inversion flips the colour about the grey of the same mean: every hue, the ground's tint
  // included, turns to its complement (greys pass through untouched, and everything is grey at
  // the half-way point).
  vec3 grey = vec3(dot(h, vec3(1.0 / 3.0)));
  h = clamp(grey + (h - grey) * (1.0 - 2.0 * clamp(_InversionAmount, 0.0, 1.0)), 0.0, 1.0);
  mapped = withLuminance(h, target);

  // The mirrored copies beyond the view image's edges are faded towards the ground colour, so the
  // real track reads first.
  vec2 outside = max(max(-vUv, vUv - vec2(1.0)), vec2(0.0));
  float copy = smoothstep(0.0, 0.02, max(outside.x, outside.y));
  mapped = mix(mapped, _BlackColor.rgb, copy * clamp(_MirrorDim, 0.0, 1.0));
  fragColor = vec4(mapped, 1.0) * vColor;
}
