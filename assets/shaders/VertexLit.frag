#pragma pl default _Color 1 1 1 1
uniform vec4 _Color;
in vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor * _Color;
}
