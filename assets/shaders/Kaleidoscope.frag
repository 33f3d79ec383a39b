// Opaque copies of the source; coordinates outside it take the nearest edge (the source clamps).
#pragma pl ztest off
#pragma pl zwrite off
#pragma pl cull off
uniform sampler2D _MainTex;
in vec2 vUv;
out vec4 fragColor;
void main() {
  fragColor = vec4(texture(_MainTex, vUv).rgb, 1.0);
}
