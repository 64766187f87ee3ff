/*
 * Builds the adapter table on first use and hands out the one shared copy. Adapters finds the
 * static table empty and calls Build, which asks the window bridge for its displays or makes up a
 * headless one; MakeAdapter then turns each display into an entry, with RasteriserCaps filling the
 * caps of both device types. SetAdapters swaps the contents of the same table, so pointers to
 * earlier entries do not outlive that call.
 */
#include "d3d8/adapters.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "d3d8/window_bridge.h"

namespace platform::d3d8 {
namespace {

// The order here is the order of the mode list: every size in X8R8G8B8 first, then every size
// again in R5G6B5.
const D3DFORMAT kModeFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};

// Depth formats the device stores (depth as 32-bit floats whatever the
// format says, stencil in the format's bits).
const D3DFORMAT kDepthFormats[] = {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32,
                                   D3DFMT_D16_LOCKABLE};

// A static inside the function is made at the first call, so the table is ready even for a caller
// that runs during static initialisation.
std::vector<AdapterConfig>& Table() {
  static std::vector<AdapterConfig> table;
  return table;
}

// Unset, empty and exactly "0" mean no; any other text, "false" included, means yes.
bool Headless() {
  const char* h = std::getenv("VANTRELL_HEADLESS");
  return h != nullptr && h[0] != '\0' && std::strcmp(h, "0") != 0;
}

std::vector<AdapterConfig> Build() {
  std::vector<AdapterConfig> out;
  WindowBridge& bridge = TheWindowBridge();
  std::vector<DisplayInfo> displays;
  // A headless run does not ask the bridge at all. A bridge without the callback, or one that
  // lists no display, ends in the same made-up display below, so the result has at least one
  // adapter.
  if (!Headless() && bridge.displays != nullptr) displays = bridge.displays();
  if (displays.empty()) {
    DisplayInfo d{};
    std::snprintf(d.name, sizeof d.name, "%s", "headless display");
    d.desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    for (D3DFORMAT f : kModeFormats) {
      d.modes.push_back({640, 480, 60, f});
      d.modes.push_back({800, 600, 60, f});
      d.modes.push_back({1024, 768, 60, f});
    }
    out.push_back(MakeAdapter(0, nullptr, d.desktop, d.modes));
    return out;
  }
  for (UINT i = 0; i < displays.size(); ++i) {
    // Offer each display size in both formats the device renders to.
    std::vector<D3DDISPLAYMODE> modes;
    // The format the bridge gave for a mode is dropped and replaced: one 800x600 mode at 60 Hz
    // becomes two entries, one per format. Sizes the bridge lists twice stay twice.
    for (D3DFORMAT f : kModeFormats)
      for (const D3DDISPLAYMODE& m : displays[i].modes) modes.push_back({m.Width, m.Height, m.RefreshRate, f});
    // The display's name goes into the description only when there are several displays to tell
    // apart.
    AdapterConfig a = MakeAdapter(i, displays.size() > 1 ? displays[i].name : nullptr, displays[i].desktop, modes);
    a.display = i;
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace

D3DCAPS8 RasteriserCaps(D3DDEVTYPE type, UINT adapter) {
  D3DCAPS8 c{};
  c.DeviceType = type;
  c.AdapterOrdinal = adapter;
  // Device::CheckParams looks for this bit before it accepts a windowed device.
  c.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
  c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE;
  c.CursorCaps = D3DCURSORCAPS_COLOR;
  c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY |
              D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
              D3DDEVCAPS_DRAWPRIMITIVES2EX;
  // The two device types differ in DeviceType and in these two bits; the rest of the caps are the
  // same.
  if (type == D3DDEVTYPE_HAL) c.DevCaps |= D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
  c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                        D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_TSSARGTEMP;
  c.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_COLORPERSPECTIVE | D3DPRASTERCAPS_FOGVERTEX |
                 D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ZFOG;
  c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;  // all eight comparisons
  c.SrcBlendCaps = c.DestBlendCaps = 0x1FFF;  // all thirteen factors
  c.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND |
                D3DPSHADECAPS_FOGGOURAUD;
  c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
  c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                        D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR;
  c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                         D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
  // Device::CreateTexture takes its size limits from these two fields, so they decide what it
  // accepts as well as what is reported.
  c.MaxTextureWidth = c.MaxTextureHeight = 4096;
  c.MaxTextureRepeat = 8192;
  c.MaxTextureAspectRatio = 4096;
  c.MaxVertexW = 1e10f;
  // The low bits of FVFCaps hold the number of texture coordinate sets a vertex may carry, here 8.
  c.FVFCaps = 8 | D3DFVFCAPS_DONOTSTRIPELEMENTS;
  c.TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                    D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD |
                    D3DTEXOPCAPS_ADDSIGNED | D3DTEXOPCAPS_ADDSIGNED2X | D3DTEXOPCAPS_SUBTRACT |
                    D3DTEXOPCAPS_ADDSMOOTH | D3DTEXOPCAPS_BLENDDIFFUSEALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHA |
                    D3DTEXOPCAPS_BLENDFACTORALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHAPM |
                    D3DTEXOPCAPS_BLENDCURRENTALPHA;
  c.StencilCaps = 0xFF;  // keep, zero, replace, incrsat, decrsat, invert, incr, decr
  c.MaxTextureBlendStages = 8;
  c.MaxSimultaneousTextures = 8;
  c.VertexProcessingCaps = D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                           D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
  c.MaxActiveLights = 8;
  c.MaxPointSize = 1.0f;
  c.MaxPrimitiveCount = 0x000FFFFF;
  c.MaxVertexIndex = 0x00FFFFFF;
  c.MaxStreams = 16;
  c.MaxStreamStride = 256;
  c.VertexShaderVersion = D3DVS_VERSION(1, 1);
  c.MaxVertexShaderConst = 96;
  return c;
}

AdapterConfig MakeAdapter(UINT ordinal, const char* display_name, const D3DDISPLAYMODE& desktop,
                          const std::vector<D3DDISPLAYMODE>& display_modes) {
  AdapterConfig a;
  std::snprintf(a.identifier.Driver, sizeof a.identifier.Driver, "%s", "vantrell-raster");
  if (display_name != nullptr)
    std::snprintf(a.identifier.Description, sizeof a.identifier.Description, "Software Rasterizer (%s)",
                  display_name);
  else
    std::snprintf(a.identifier.Description, sizeof a.identifier.Description, "%s", "Software Rasterizer");
  a.identifier.DriverVersion.QuadPart = 0x0001000000000000LL;
  // The ordinal in the last byte keeps the identifiers of several adapters apart while the rest
  // stays the same.
  a.identifier.DeviceIdentifier = GUID{0x56414e54u, 0x5245u, 0x4c4cu, {0, 0, 0, 0, 0, 0, 0, (uint8_t)ordinal}};
  a.desktop = desktop;
  // Both sides must be large enough: 1024x400 is dropped. The desktop mode is kept whatever its
  // size.
  for (const D3DDISPLAYMODE& m : display_modes)
    if (m.Width >= 640 && m.Height >= 480) a.modes.push_back(m);
  a.display = ordinal;
  for (D3DDEVTYPE t : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
    DeviceTypeConfig* c = a.Type(t);
    c->caps = RasteriserCaps(t, ordinal);
    // Each format is added once, in the order the modes first show it; the six headless modes give
    // two formats.
    for (const D3DDISPLAYMODE& m : a.modes)
      if (std::find(c->display_formats.begin(), c->display_formats.end(), m.Format) == c->display_formats.end())
        c->display_formats.push_back(m.Format);
    // The desktop's format is accepted even when no mode in the list uses it.
    if (std::find(c->display_formats.begin(), c->display_formats.end(), desktop.Format) == c->display_formats.end())
      c->display_formats.push_back(desktop.Format);
    c->depth_formats.assign(std::begin(kDepthFormats), std::end(kDepthFormats));
    // With this single entry CheckParams refuses every other multisample type.
    c->multisample = {D3DMULTISAMPLE_NONE};
  }
  return a;
}

std::vector<AdapterConfig>& Adapters() {
  std::vector<AdapterConfig>& t = Table();
  // Build never returns an empty table, so it runs once, and again only after SetAdapters was
  // given an empty one.
  if (t.empty()) t = Build();
  return t;
}

void SetAdapters(std::vector<AdapterConfig> adapters) { Table() = std::move(adapters); }

}  // namespace platform::d3d8
