// The pixel state of a draw: the device's render states, texture stages and
// targets as the rasteriser takes them.
#include <algorithm>

#include "d3d8/device.h"

namespace platform::d3d8 {

// Copies the device's current state into the flat record that the rasteriser reads for a draw. It
// takes the back buffer and depth surface first, then the render states, then the texture stages,
// and last the attribute count and scissor, since later values depend on earlier ones. The stencil
// target and the fog mode are assigned only in some branches, so ps has to arrive with its
// defaults. Surfaces are passed as raw pointers, which hold only while those images keep their
// storage.
void Device::FillPixelState(raster::PixelState& ps) {
  const DWORD* r = state_.render;
  Image& bb = back_buffer_.get()->image();
  ps.target.color = bb.bits.data();
  ps.target.pitch = bb.pitch;
  ps.target.format = bb.format;
  ps.target.width = bb.width;
  ps.target.height = bb.height;
  ps.target.depth = depth_ ? depth_.get()->image().depth.data() : nullptr;
  if (depth_ && depth_.get()->image().stencil_mask) {
    ps.target.stencil = depth_.get()->image().stencil.data();
    ps.target.stencil_bits = depth_.get()->image().stencil_mask;
  }
  ps.stencil = r[D3DRS_STENCILENABLE] != FALSE && ps.target.stencil;
  ps.stencil_func = r[D3DRS_STENCILFUNC];
  ps.stencil_fail = r[D3DRS_STENCILFAIL];
  ps.stencil_zfail = r[D3DRS_STENCILZFAIL];
  ps.stencil_pass = r[D3DRS_STENCILPASS];
  // Reference and masks are cut to the bits the surface has: with stencil_bits 0xFF, a reference
  // of 0x1FF becomes 0xFF.
  ps.stencil_ref = r[D3DRS_STENCILREF] & ps.target.stencil_bits;
  ps.stencil_mask = r[D3DRS_STENCILMASK] & ps.target.stencil_bits;
  ps.stencil_write = r[D3DRS_STENCILWRITEMASK] & ps.target.stencil_bits;
  ps.z_enable = r[D3DRS_ZENABLE] != D3DZB_FALSE && depth_;
  ps.z_write = r[D3DRS_ZWRITEENABLE] != FALSE;
  ps.z_func = r[D3DRS_ZFUNC];
  ps.alpha_test = r[D3DRS_ALPHATESTENABLE] != FALSE;
  ps.alpha_func = r[D3DRS_ALPHAFUNC];
  ps.alpha_ref = r[D3DRS_ALPHAREF] & 0xFF;
  ps.blend = r[D3DRS_ALPHABLENDENABLE] != FALSE;
  ps.src_blend = r[D3DRS_SRCBLEND];
  ps.dest_blend = r[D3DRS_DESTBLEND];
  ps.blend_op = r[D3DRS_BLENDOP];
  ps.color_write = r[D3DRS_COLORWRITEENABLE] & 0xF;
  ps.cull = r[D3DRS_CULLMODE];
  ps.fill = r[D3DRS_FILLMODE];
  ps.last_pixel = r[D3DRS_LASTPIXEL] != FALSE;
  ps.flat = r[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  ps.specular = r[D3DRS_SPECULARENABLE] != FALSE;
  ps.texture_factor = r[D3DRS_TEXTUREFACTOR];
  if (r[D3DRS_FOGENABLE]) {
    // Bit 0 clear means vertex_shader holds a vertex format, not a shader handle. Format 0x144
    // masked with 0xE gives 4, which is D3DFVF_XYZRHW.
    bool pretransformed = !(state_.vertex_shader & 1u) && (state_.vertex_shader & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    if (r[D3DRS_FOGTABLEMODE] != D3DFOG_NONE)
      ps.fog = raster::PixelState::kTableFog;
    else if (r[D3DRS_FOGVERTEXMODE] != D3DFOG_NONE || pretransformed)
      ps.fog = raster::PixelState::kVertexFog;  // pretransformed vertices carry it in the specular alpha
  }
  ps.fog_table = r[D3DRS_FOGTABLEMODE];
  // A perspective projection has a non-zero _34, so w varies with depth; an orthographic one has 0
  // there.
  ps.fog_w = state_.projection._34 != 0.0f;
  // The render state holds the float's bit pattern, so 0x3F800000 means 1.0 and a numeric
  // conversion would be wrong.
  ps.fog_start = BitsFloat(r[D3DRS_FOGSTART]);
  ps.fog_end = BitsFloat(r[D3DRS_FOGEND]);
  ps.fog_density = BitsFloat(r[D3DRS_FOGDENSITY]);
  ps.fog_color = r[D3DRS_FOGCOLOR];
  ps.stage_count = 0;
  // The first stage with a disabled colour op ends the cascade, even if later stages are enabled.
  for (int s = 0; s < kStages && state_.stage[s][D3DTSS_COLOROP] != D3DTOP_DISABLE; ++s) {
    const DWORD* t = state_.stage[s];
    raster::Stage& st = ps.stages[s];
    st.color_op = t[D3DTSS_COLOROP];
    st.color_arg[0] = t[D3DTSS_COLORARG0];
    st.color_arg[1] = t[D3DTSS_COLORARG1];
    st.color_arg[2] = t[D3DTSS_COLORARG2];
    st.alpha_op = t[D3DTSS_ALPHAOP];
    st.alpha_arg[0] = t[D3DTSS_ALPHAARG0];
    st.alpha_arg[1] = t[D3DTSS_ALPHAARG1];
    st.alpha_arg[2] = t[D3DTSS_ALPHAARG2];
    st.result_arg = t[D3DTSS_RESULTARG] == D3DTA_TEMP ? D3DTA_TEMP : D3DTA_CURRENT;
    st.mag_filter = t[D3DTSS_MAGFILTER];
    st.min_filter = t[D3DTSS_MINFILTER];
    st.mip_filter = t[D3DTSS_MIPFILTER];
    st.address_u = t[D3DTSS_ADDRESSU];
    st.address_v = t[D3DTSS_ADDRESSV];
    st.border = t[D3DTSS_BORDERCOLOR];
    st.max_mip_level = (int)t[D3DTSS_MAXMIPLEVEL];
    st.lod_bias = BitsFloat(t[D3DTSS_MIPMAPLODBIAS]);
    st.level_count = 0;
    // A stage without a texture still counts, with level_count left at 0.
    if (Texture* tex = state_.textures[s].get()) {
      st.level_count = (int)std::min<UINT>(tex->level_count(), 16);
      for (int l = 0; l < st.level_count; ++l) {
        const Image& img = tex->level((UINT)l);
        st.levels[l] = {img.Argb(), (int)img.width, (int)img.height};
      }
    }
    ps.stage_count = s + 1;
  }
  // Each active stage adds two interpolated coordinates, so three stages give kTexCoord + 6.
  ps.attributes = raster::kTexCoord + 2 * ps.stage_count;
  const D3DVIEWPORT8& vp = state_.viewport;
  // The right and bottom edges are exclusive sums: X 600 and Width 100 on a 640-wide buffer give
  // 640.
  ps.scissor = {(int)vp.X, (int)vp.Y, (int)std::min<DWORD>(vp.X + vp.Width, bb.width),
                (int)std::min<DWORD>(vp.Y + vp.Height, bb.height)};
}

}  // namespace platform::d3d8
