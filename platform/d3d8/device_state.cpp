/*
 * Gives a device's state its starting values and maps transform-state numbers to the matrices that
 * hold them. Reset clears each table before writing the non-zero defaults, so nothing from earlier
 * use survives it, and takes from the caller the few values that depend on the device.
 * TransformSlot returns a pointer into the same state, so a write through it takes effect there
 * directly and lasts until the next Reset.
 */
#include "d3d8/device_state.h"

#include "d3d8/resources.h"

namespace platform::d3d8 {
namespace {

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

}  // namespace

void DeviceState::Reset(UINT width, UINT height, bool depth, bool software_vertex_processing) {
  // States not named below stay 0, which switches such as fog and alpha blending read as FALSE.
  for (DWORD& r : render) r = 0;
  render[D3DRS_ZENABLE] = depth ? D3DZB_TRUE : D3DZB_FALSE;
  render[D3DRS_FILLMODE] = D3DFILL_SOLID;
  render[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  render[D3DRS_ZWRITEENABLE] = TRUE;
  render[D3DRS_LASTPIXEL] = TRUE;
  render[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  render[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  render[D3DRS_CULLMODE] = D3DCULL_CCW;
  render[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  render[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  // Float states share the DWORD table as raw bits: 1.0f is stored as 0x3F800000, not as the
  // integer 1.
  render[D3DRS_FOGEND] = FloatBits(1.0f);
  render[D3DRS_FOGDENSITY] = FloatBits(1.0f);
  render[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
  render[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  render[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  render[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  render[D3DRS_STENCILMASK] = 0xFFFFFFFF;
  render[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
  render[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
  render[D3DRS_CLIPPING] = TRUE;
  render[D3DRS_LIGHTING] = TRUE;
  render[D3DRS_COLORVERTEX] = TRUE;
  render[D3DRS_LOCALVIEWER] = TRUE;
  render[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  render[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  render[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  render[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
  render[D3DRS_SOFTWAREVERTEXPROCESSING] = software_vertex_processing ? TRUE : FALSE;
  render[D3DRS_POINTSIZE] = FloatBits(1.0f);
  render[D3DRS_POINTSIZE_MIN] = FloatBits(1.0f);
  render[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
  render[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  render[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
  render[D3DRS_PATCHSEGMENTS] = FloatBits(1.0f);
  render[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);
  render[D3DRS_COLORWRITEENABLE] = 0xF;
  render[D3DRS_BLENDOP] = D3DBLENDOP_ADD;

  for (int s = 0; s < kStages; ++s) {
    DWORD* t = stage[s];
    for (int i = 0; i < kStageStates; ++i) t[i] = 0;
    // Stage 0 multiplies the texture with the current colour. Stage 1 starts disabled, which ends
    // the cascade there, so later stages have no effect until it is enabled.
    t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    t[D3DTSS_TEXCOORDINDEX] = (DWORD)s;
    t[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
    t[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    t[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    t[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    t[D3DTSS_MAXANISOTROPY] = 1;
    t[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    t[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    t[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    textures[s].Set(nullptr);
    texture[s] = Identity();
  }
  for (D3DMATRIX& w : world) w = Identity();
  view = projection = Identity();
  viewport = {0, 0, width, height, 0.0f, 1.0f};
  material = D3DMATERIAL8{};
  lights.clear();
  for (StreamSlot& st : streams) {
    st.buffer.Set(nullptr);
    st.stride = 0;
  }
  indices.Set(nullptr);
  base_vertex = 0;
  vertex_shader = 0;
  pixel_shader = 0;
  for (auto& c : constants) c[0] = c[1] = c[2] = c[3] = 0.0f;
}

// Both ranges become array indices by subtracting their base. D3DTS_WORLD is 256, so with four
// matrices 256 to 259 give world[0] to world[3], and 260 gives null, which the caller must check
// for.
D3DMATRIX* TransformSlot(DeviceState& s, D3DTRANSFORMSTATETYPE t) {
  if (t == D3DTS_VIEW) return &s.view;
  if (t == D3DTS_PROJECTION) return &s.projection;
  if (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) return &s.texture[t - D3DTS_TEXTURE0];
  if (t >= D3DTS_WORLD && t < D3DTS_WORLD + kWorldMatrices) return &s.world[t - D3DTS_WORLD];
  return nullptr;
}

}  // namespace platform::d3d8
