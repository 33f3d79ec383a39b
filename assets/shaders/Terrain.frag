#pragma pl default _Color 1 1 1 1
uniform vec4 _Color;
uniform vec4 pl_CameraBackground;
in vec4 vColor;
in float vFog;
out vec4 fragColor;
void main() {
  vec4 c = vColor * _Color;
  fragColor = vec4(mix(c.rgb, pl_CameraBackground.rgb, vFog), c.a);
}
