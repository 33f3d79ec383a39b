#pragma pl default _Color 1 1 1 1
#pragma pl blend alpha
#pragma pl zwrite off
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vUv) * vColor * _Color;
}
