// Vertex colours lit by one directional light plus ambient.
uniform mat4 pl_MatrixMVP;
uniform mat4 pl_MatrixM;
uniform vec3 pl_LightDir;
uniform vec4 pl_LightColor;
uniform vec4 pl_Ambient;
in vec3 aPosition;
in vec3 aNormal;
in vec4 aColor;
out vec4 vColor;
void main() {
  vec3 n = normalize(mat3(pl_MatrixM) * aNormal);
  float diffuse = max(dot(n, normalize(pl_LightDir)), 0.0);
  vColor = vec4(aColor.rgb * (pl_Ambient.rgb + pl_LightColor.rgb * diffuse), aColor.a);
  gl_Position = pl_MatrixMVP * vec4(aPosition, 1.0);
}
