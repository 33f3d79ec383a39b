// The terrain's chunks: vertex colours lit by one directional light plus ambient, fading into the
// camera's clear colour (the sky) with distance. The meshers wind a face clockwise as seen from
// the empty side, and the GL layer's front faces are the counter-clockwise ones, so culling
// "front" drops the faces that look away from the camera.
//
// Two fogs, the stronger one wins. Distance fog: none nearer the camera than _FogStart, full at
// _FogEnd. Edge fog: full a half chunk inside the edge of the loaded region, the scaled distance
// _StreamRadius from _StreamCenter.xyz (its y differences scaled by _StreamCenter.w), so chunks
// cut off at the edge and chunks not loaded yet never show against the sky. The streaming
// manager sets the four from its settings and its target every frame; _StreamRadius 0 (the
// default) turns the edge fog off.
#pragma pl cull front
#pragma pl default _FogStart 100
#pragma pl default _FogEnd 256
uniform mat4 pl_MatrixMVP;
uniform mat4 pl_MatrixM;
uniform vec3 pl_LightDir;
uniform vec4 pl_LightColor;
uniform vec4 pl_Ambient;
uniform vec3 pl_CameraPosition;
uniform float _FogStart;
uniform float _FogEnd;
uniform vec4 _StreamCenter;
uniform float _StreamRadius;
in vec3 aPosition;
in vec3 aNormal;
in vec4 aColor;
out vec4 vColor;
out float vFog;
void main() {
  vec3 world = (pl_MatrixM * vec4(aPosition, 1.0)).xyz;
  vec3 n = normalize(mat3(pl_MatrixM) * aNormal);
  float diffuse = max(dot(n, normalize(pl_LightDir)), 0.0);
  vColor = vec4(aColor.rgb * (pl_Ambient.rgb + pl_LightColor.rgb * diffuse), aColor.a);

  float distanceFog = smoothstep(_FogStart, max(_FogEnd, _FogStart + 0.001), distance(world, pl_CameraPosition));
  vec3 fromCenter = world - _StreamCenter.xyz;
  fromCenter.y *= _StreamCenter.w;
  // 24 is half a chunk (16 voxels) at the largest vertical scale the fog is made for (1.5).
  float edgeEnd = _StreamRadius - 24.0;
  float edgeFog = _StreamRadius > 0.0 ? smoothstep(edgeEnd - 48.0, edgeEnd, length(fromCenter)) : 0.0;
  vFog = max(distanceFog, edgeFog);
  gl_Position = pl_MatrixMVP * vec4(aPosition, 1.0);
}
