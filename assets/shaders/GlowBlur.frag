#pragma pl ztest off
#pragma pl zwrite off
uniform sampler2D _MainTex;
uniform vec2 _Direction;
in vec2 vUv;
out vec4 fragColor;
void main() {
  // Weights of a Gaussian with sigma 2, sampled at offsets 0..4.
  float w[5] = float[](0.2270, 0.1945, 0.1216, 0.0540, 0.0162);
  vec3 sum = texture(_MainTex, vUv).rgb * w[0];
  for (int i = 1; i < 5; ++i) {
    vec2 d = _Direction * float(i);
    sum += texture(_MainTex, vUv + d).rgb * w[i];
    sum += texture(_MainTex, vUv - d).rgb * w[i];
  }
  fragColor = vec4(sum, 1.0);
}
