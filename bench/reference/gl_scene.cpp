// The reference for the rasteriser's figures: the game's scene drawn by the
// distribution's OpenGL driver (its software one, on an X server of the
// benchmark's own) in an SDL window, with legacy OpenGL as a program of the
// game's time would: the same 13 meshes, light and material, the same camera,
// 150 blended glyph quads, a clear and a buffer swap per frame, no vertical
// sync.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "d3d8/null_device.h"
#include "platform/d3dx8.h"
#include "x_server.h"

namespace {

// Platform meshes are copied once into plain arrays, and the scene then redraws those copies frame
// after frame from client memory. GlScene's constructor opens the window and context and sets the
// lasting state; Frame clears, submits the meshes, then the text, and swaps. The two drawing steps
// share one context, so each turns off what it enabled before the other runs. BM_GlScene uses the
// scene only if ok() holds.
struct GlMesh {
  std::vector<float> vertices;  // position and normal, 24 bytes a vertex
  std::vector<uint16_t> indices;
};

// The vertices and indices of one of the platform's own built-in meshes.
GlMesh FromD3DX(ID3DXMesh* mesh) {
  // Takes over the caller's reference and releases it, so the mesh must not be used afterwards.
  // Both arrays are copied while the buffers are locked. The vertices are taken as six floats
  // apiece and the indices as 16-bit, three to a face.
  GlMesh out;
  BYTE* v = nullptr;
  BYTE* i = nullptr;
  mesh->LockVertexBuffer(0, &v);
  mesh->LockIndexBuffer(0, &i);
  const float* f = reinterpret_cast<const float*>(v);
  out.vertices.assign(f, f + mesh->GetNumVertices() * 6);
  const uint16_t* s = reinterpret_cast<const uint16_t*>(i);
  out.indices.assign(s, s + mesh->GetNumFaces() * 3);
  mesh->UnlockIndexBuffer();
  mesh->UnlockVertexBuffer();
  mesh->Release();
  return out;
}

// The order is a contract with DrawMeshes, which pairs entry i with kPos[i] and turns only the
// first nine. The last four are long boxes: k = 0 and 1 run 13 along z and stand at x = -6 and 6,
// k = 2 and 3 run 13 along x and stand at z = 6 and -6.
std::vector<GlMesh> SceneMeshes() {
  platform::d3d8::NullDevice device;
  std::vector<GlMesh> meshes;
  for (int k = 0; k < 3; ++k) {
    ID3DXMesh* m = nullptr;
    D3DXCreateTeapot(&device, &m, nullptr);
    meshes.push_back(FromD3DX(m));
  }
  for (int k = 0; k < 3; ++k) {
    ID3DXMesh* m = nullptr;
    D3DXCreateSphere(&device, 0.75f, 8, 8, &m, nullptr);
    meshes.push_back(FromD3DX(m));
  }
  for (int k = 0; k < 3; ++k) {
    ID3DXMesh* m = nullptr;
    D3DXCreateBox(&device, 2.0f, 2.0f, 2.0f, &m, nullptr);
    meshes.push_back(FromD3DX(m));
  }
  for (int k = 0; k < 4; ++k) {
    ID3DXMesh* m = nullptr;
    D3DXCreateBox(&device, k < 2 ? 0.5f : 13.0f, 0.5f, k < 2 ? 13.0f : 0.5f, &m, nullptr);
    meshes.push_back(FromD3DX(m));
  }
  return meshes;
}

class GlScene {
 public:
  // A failed step returns early and leaves context_ null, which is what ok() reports. The
  // attributes have to precede the window, since SDL chooses its pixel format from them; the swap
  // interval, glGetString and SetUp need the context that SDL_GL_CreateContext makes current.
  GlScene(int w, int h) : w_(w), h_(h), meshes_(SceneMeshes()) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow("reference", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!window_) return;
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) return;
    SDL_GL_SetSwapInterval(0);
    renderer_ = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    SetUp();
  }
  // The texture goes while its context still exists, and the context goes before its window.
  ~GlScene() {
    if (context_) {
      glDeleteTextures(1, &font_);
      SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool ok() const { return context_ != nullptr; }
  const std::string& renderer() const { return renderer_; }

  // n sets only the turning angle of the meshes. The event loop has no body because it just
  // empties the queue.
  void Frame(int n) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawMeshes(n);
    DrawText();
    SDL_GL_SwapWindow(window_);
  }

 private:
  // Runs once with the context current. The light's direction is missing here because it depends
  // on the view matrix, so DrawMeshes sets it.
  void SetUp() {
    glViewport(0, 0, w_, h_);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The device's front faces turn clockwise with y down: counter-clockwise
    // in the window's y-up coordinates, OpenGL's front.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glShadeModel(GL_SMOOTH);
    const GLfloat red[4] = {1, 0, 0, 1}, white[4] = {1, 1, 1, 0}, none[4] = {0, 0, 0, 1};
    const GLfloat ambient[4] = {15 / 255.0f, 15 / 255.0f, 15 / 255.0f, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, red);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, red);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_SPECULAR, none);
    // With the light's own ambient at zero, this is the whole ambient term: 15/255 times the red
    // material gives about 0.06 red.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glEnable(GL_LIGHT0);
    // The glyph sheet: 4-bit coverage, as the text font makes it.
    std::vector<uint32_t> texels(256 * 256);
    // One texel in five is fully clear, the rest opaque white: x = 1, y = 1 gives 10 % 5 = 0,
    // clear, while x = 1, y = 0 gives 2, opaque.
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) texels[y * 256 + x] = ((x * 7 + y * 3) % 5) ? 0xFFFFFFFFu : 0u;
    glGenTextures(1, &font_);
    glBindTexture(GL_TEXTURE_2D, font_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA4, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Only level 0 is uploaded, and the default minifying filter wants mipmaps; without this the
    // texture would be incomplete and not applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Three rows of 50 cells, the third 20 pixels above the bottom edge. For q = 75: column 25
    // gives x0 = 202, row 1 gives y0 = 20, and 75 % 30 = 15 gives u0 = 120/256. Six vertices of x,
    // y, u, v per quad make 900 in all.
    for (int q = 0; q < 150; ++q) {
      float x0 = 2.0f + (float)(q % 50) * 8.0f, y0 = q / 50 == 2 ? (float)h_ - 20.0f : (float)(q / 50) * 20.0f;
      float u0 = (float)(q % 30) * 8.0f / 256.0f, u1 = u0 + 8.0f / 256.0f, v1 = 14.0f / 256.0f;
      float quad[6][4] = {{x0, y0 + 14, u0, v1}, {x0, y0, u0, 0},        {x0 + 8, y0 + 14, u1, v1},
                          {x0 + 8, y0, u1, 0},   {x0 + 8, y0 + 14, u1, v1}, {x0, y0, u0, 0}};
      for (auto& v : quad) text_.insert(text_.end(), v, v + 4);
    }
  }

  void DrawMeshes(int n) {
    glEnable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    D3DXMATRIX proj, view;
    D3DXMatrixPerspectiveFovLH(&proj, 0.7853982f, (float)w_ / (float)h_, 1.0f, 100.0f);
    // D3DX keeps the translation in its fourth row, the same 12th to 14th floats where OpenGL's
    // column-major layout expects it, so the matrices load without transposing.
    glLoadMatrixf(&proj._11);
    glMatrixMode(GL_MODELVIEW);
    // The tiny z offset keeps the view direction from being parallel to up, which would leave the
    // look-at matrix without a sideways axis. Up on the screen is then +z.
    D3DXVECTOR3 eye(0.0f, 20.0f, -0.0001f), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    glLoadMatrixf(&view._11);
    // Towards the light, fixed in the world.
    D3DXVECTOR3 dir(-1.0f, -1.0f, 2.0f);
    D3DXVec3Normalize(&dir, &dir);
    const GLfloat to_light[4] = {-dir.x, -dir.y, -dir.z, 0};
    // OpenGL transforms the position by the modelview matrix current at this call, so it must come
    // after the view is loaded and before a world matrix is. The zero w makes it a direction.
    glLightfv(GL_LIGHT0, GL_POSITION, to_light);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    static const float kPos[13][2] = {{3, 3},      {-4, -4},     {3, -4}, {0, 0},  {-1.9f, 0.5f}, {-2.8f, 3}, {3, -0.5f},
                                      {0, -2.5f}, {-3, -1.5f}, {-6, 0}, {6, 0}, {0, 6},        {0, -6}};
    for (int i = 0; i < 13; ++i) {
      D3DXMATRIX world, wv;
      // Radians: mesh 4 in frame 100 stands at 1.04. The translation is written into the rotation
      // matrix afterwards, so a mesh turns about its own centre line and not about the origin.
      D3DXMatrixRotationY(&world, i < 9 ? 0.01f * (float)(n + i) : 0.0f);
      world._41 = kPos[i][0];
      world._43 = kPos[i][1];
      D3DXMatrixMultiply(&wv, &world, &view);
      glLoadMatrixf(&wv._11);
      const GlMesh& m = meshes_[(size_t)i];
      glVertexPointer(3, GL_FLOAT, 24, m.vertices.data());
      glNormalPointer(GL_FLOAT, 24, m.vertices.data() + 3);
      glDrawElements(GL_TRIANGLES, (GLsizei)m.indices.size(), GL_UNSIGNED_SHORT, m.indices.data());
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_LIGHTING);
  }

  void DrawText() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Puts y = 0 at the top and makes one unit a pixel, matching the coordinates SetUp stored in
    // text_.
    glOrtho(0, w_, h_, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, 8 / 255.0f);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 0, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // Position and texture coordinates share a 16-byte stride, the second pair starting two floats
    // in. The glyph sheet is still bound from SetUp.
    glVertexPointer(2, GL_FLOAT, 16, text_.data());
    glTexCoordPointer(2, GL_FLOAT, 16, text_.data() + 2);
    glDrawArrays(GL_TRIANGLES, 0, (GLsizei)(text_.size() / 4));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    // Restored for the next frame's meshes, as SetUp enables it only once.
    glEnable(GL_DEPTH_TEST);
  }

  int w_, h_;
  std::vector<GlMesh> meshes_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  GLuint font_ = 0;
  std::vector<float> text_;
  std::string renderer_;
};

// The library may call this several times while it settles the iteration count, so a new window
// and context are built per call, outside the timed loop.
void BM_GlScene(benchmark::State& state) {
  GlScene scene((int)state.range(0), (int)state.range(1));
  if (!scene.ok()) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  int n = 0;
  for (int i = 0; i < 20; ++i) scene.Frame(n++);  // the driver's first frames build its code
  // n carries on from the warm-up, so the turning has no jump where timing starts.
  for (auto _ : state) scene.Frame(n++);
  state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  state.SetLabel(scene.renderer());
}

// Wall time also covers work the driver does on other threads, which the calling thread's CPU time
// would miss; the fps rate is divided by the same clock.
BENCHMARK(BM_GlScene)
    ->ArgNames({"w", "h"})
    ->Args({500, 375})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // As large as the biggest window size registered above, and alive until main returns, so it
  // outlasts the scenes.
  XServer x(1920, 1080);
  if (!x.ok()) {
    std::fprintf(stderr, "no X server (Xvfb) for the reference\n");
    return 1;
  }
  // Must precede the benchmarks, because SDL picks its display when a scene starts the video
  // subsystem.
  x.UseInThisProcess();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
