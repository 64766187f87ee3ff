// One draw call: vertices through the fixed-function vertex stage (or a
// vertex shader), primitives assembled and clipped, triangles to the
// rasteriser with the pixel state of the moment.
#include <algorithm>
#include <cstring>

#include "d3d8/device.h"
#include "d3d8/vertex_processing.h"
#include "d3d8/vs_interpreter.h"

namespace platform::d3d8 {
namespace {

using raster::kDiffuse;
using raster::kSpecular;
using raster::kTexCoord;

inline float Sat(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }

// The vertex number of primitive vertex k for the primitive type; triangle
// t's three corners in clockwise-preserving order.
void Corners(D3DPRIMITIVETYPE type, UINT t, UINT out[3]) {
  switch (type) {
    case D3DPT_TRIANGLESTRIP:
      if (t & 1) {
        out[0] = t + 1;
        out[1] = t;
      } else {
        out[0] = t;
        out[1] = t + 1;
      }
      out[2] = t + 2;
      break;
    case D3DPT_TRIANGLEFAN:
      out[0] = t + 1;
      out[1] = t + 2;
      out[2] = 0;
      break;
    default:
      out[0] = 3 * t;
      out[1] = 3 * t + 1;
      out[2] = 3 * t + 2;
      break;
  }
}

}  // namespace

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
    bool pretransformed = !(state_.vertex_shader & 1u) && (state_.vertex_shader & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    if (r[D3DRS_FOGTABLEMODE] != D3DFOG_NONE)
      ps.fog = raster::PixelState::kTableFog;
    else if (r[D3DRS_FOGVERTEXMODE] != D3DFOG_NONE || pretransformed)
      ps.fog = raster::PixelState::kVertexFog;  // pretransformed vertices carry it in the specular alpha
  }
  ps.fog_table = r[D3DRS_FOGTABLEMODE];
  ps.fog_w = state_.projection._34 != 0.0f;
  ps.fog_start = BitsFloat(r[D3DRS_FOGSTART]);
  ps.fog_end = BitsFloat(r[D3DRS_FOGEND]);
  ps.fog_density = BitsFloat(r[D3DRS_FOGDENSITY]);
  ps.fog_color = r[D3DRS_FOGCOLOR];
  ps.stage_count = 0;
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
    if (Texture* tex = state_.textures[s].get()) {
      st.level_count = (int)std::min<UINT>(tex->level_count(), 16);
      for (int l = 0; l < st.level_count; ++l) {
        const Image& img = tex->level((UINT)l);
        st.levels[l] = {img.Argb(), (int)img.width, (int)img.height};
      }
    }
    ps.stage_count = s + 1;
  }
  ps.attributes = kTexCoord + 2 * ps.stage_count;
  const D3DVIEWPORT8& vp = state_.viewport;
  ps.scissor = {(int)vp.X, (int)vp.Y, (int)std::min<DWORD>(vp.X + vp.Width, bb.width),
                (int)std::min<DWORD>(vp.Y + vp.Height, bb.height)};
}

HRESULT Device::Draw(D3DPRIMITIVETYPE type, UINT count, const StreamView* streams, const void* indices,
                     D3DFORMAT index_format, UINT first, UINT base) {
  if (count > 0x000FFFFF) return D3DERR_INVALIDCALL;  // the caps' MaxPrimitiveCount
  if (cooperation_ != Cooperation::kOk || count == 0) return D3D_OK;

  const DWORD handle = state_.vertex_shader;
  const VertexShader* vs = nullptr;
  FvfLayout fvf;
  if (handle & 1u) {
    auto it = shaders_.find(handle);
    if (it == shaders_.end()) return D3DERR_INVALIDCALL;
    vs = it->second.get();
  } else if (!ParseFvf(handle, &fvf) || streams[0].stride < fvf.stride || streams[0].stride == 0) {
    return D3DERR_INVALIDCALL;
  }

  // How many vertices the streams hold.
  size_t capacity = SIZE_MAX;
  if (vs) {
    for (const VertexElement& e : vs->elements) {
      const StreamView& sv = streams[e.stream];
      if (!sv.data || sv.stride == 0) return D3DERR_INVALIDCALL;
      size_t need = e.offset + DeclTypeSize(e.type);
      capacity = std::min(capacity, sv.size >= need ? (sv.size - need) / sv.stride + 1 : 0);
    }
  } else {
    capacity = streams[0].size >= fvf.stride ? (streams[0].size - fvf.stride) / streams[0].stride + 1 : 0;
  }

  auto vertex_of = [&](UINT k) -> size_t {
    if (!indices) return (size_t)first + k;
    if (index_format == D3DFMT_INDEX32) return (size_t)base + static_cast<const uint32_t*>(indices)[k];
    return (size_t)base + static_cast<const uint16_t*>(indices)[k];
  };

  raster::PixelState ps;
  FillPixelState(ps);
  const int n = ps.attributes;

  // The vertices the primitives use, processed once each.
  size_t lo = SIZE_MAX, hi = 0;
  UINT corners = 0;
  switch (type) {
    case D3DPT_TRIANGLELIST: corners = count * 3; break;
    case D3DPT_TRIANGLESTRIP: case D3DPT_TRIANGLEFAN: corners = count + 2; break;
    case D3DPT_LINELIST: corners = count * 2; break;
    case D3DPT_LINESTRIP: corners = count + 1; break;
    case D3DPT_POINTLIST: corners = count; break;
    default: return D3DERR_INVALIDCALL;
  }
  for (UINT k = 0; k < corners; ++k) {
    size_t v = vertex_of(k);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  if (lo >= capacity) return D3D_OK;
  hi = std::min(hi, capacity - 1);
  const size_t range = hi - lo + 1;
  if (range > 0x01000000) return D3DERR_INVALIDCALL;  // past the caps' MaxVertexIndex

  std::vector<ClipVertex> clip(range);
  std::vector<uint8_t> done(range, 0);
  std::vector<uint8_t> outcode(range, 0);
  std::vector<int32_t> projected(range, -1);
  std::vector<raster::Vertex> out;
  std::vector<uint32_t> tris;
  out.reserve(range);
  tris.reserve((size_t)count * 3);

  const bool pretransformed = !vs && fvf.rhw;
  VertexStage stage(state_, ps.stage_count);
  const D3DVIEWPORT8& vp = state_.viewport;

  auto process = [&](size_t v) {
    size_t slot = v - lo;
    if (done[slot]) return;
    done[slot] = 1;
    ClipVertex& cv = clip[slot];
    if (!vs) {
      FetchedVertex fv;
      FetchFvf(fvf, streams[0].data + v * streams[0].stride, &fv);
      if (pretransformed) {
        // Screen position as given; colours and texture coordinates pass.
        std::memcpy(cv.clip, fv.pos, 16);
        for (int i = 0; i < raster::kMaxAttributes; ++i) cv.a[i] = 0.0f;
        std::memcpy(cv.a + kDiffuse, fv.diffuse, 16);
        if (fv.has_specular) std::memcpy(cv.a + kSpecular, fv.specular, 16);
        cv.a[raster::kFog] = fv.has_specular ? fv.specular[3] : 1.0f;
        for (int s = 0; s < ps.stage_count; ++s) {
          UINT ti = state_.stage[s][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
          if ((int)ti < fv.tex_count) {
            cv.a[kTexCoord + 2 * s] = fv.tex[ti][0];
            cv.a[kTexCoord + 2 * s + 1] = fv.tex[ti][1];
          }
        }
        return;
      }
      stage.Process(fv, &cv);
    } else {
      float regs[16][4] = {};
      bool present[16] = {};
      for (int r = 0; r < 16; ++r) regs[r][3] = 1.0f;
      for (const VertexElement& e : vs->elements) {
        const StreamView& sv = streams[e.stream];
        ReadDeclElement(e.type, sv.data + v * sv.stride + e.offset, regs[e.reg]);
        present[e.reg] = true;
      }
      if (vs->function.empty()) {
        FetchedVertex fv;
        RegistersToVertex(regs, present, &fv);
        stage.Process(fv, &cv);
      } else {
        ShaderOutput so;
        RunVertexShader(*vs, regs, state_.constants, &so);
        std::memcpy(cv.clip, so.pos, 16);
        for (int i = 0; i < raster::kMaxAttributes; ++i) cv.a[i] = 0.0f;
        cv.a[raster::kFog] = so.fog[0];
        for (int i = 0; i < 4; ++i) {
          cv.a[kDiffuse + i] = Sat(so.color[0][i]);
          cv.a[kSpecular + i] = Sat(so.color[1][i]);
        }
        for (int s = 0; s < ps.stage_count; ++s) {
          UINT ti = state_.stage[s][D3DTSS_TEXCOORDINDEX] & 7;
          cv.a[kTexCoord + 2 * s] = so.tex[ti][0];
          cv.a[kTexCoord + 2 * s + 1] = so.tex[ti][1];
        }
      }
    }
    uint8_t code = 0;
    const float* c = cv.clip;
    if (!(c[2] >= 0.0f)) code |= 1;
    if (!(c[2] <= c[3])) code |= 2;
    if (!(c[0] >= -8.0f * c[3])) code |= 4;
    if (!(c[0] <= 8.0f * c[3])) code |= 8;
    if (!(c[1] >= -8.0f * c[3])) code |= 16;
    if (!(c[1] <= 8.0f * c[3])) code |= 32;
    if (!(c[3] > 1e-6f)) code |= 64;
    outcode[slot] = code;
  };

  auto screen_index = [&](size_t slot) -> uint32_t {
    if (projected[slot] < 0) {
      projected[slot] = (int32_t)out.size();
      if (pretransformed) {
        raster::Vertex o;
        const ClipVertex& cv = clip[slot];
        o.x = cv.clip[0];
        o.y = cv.clip[1];
        o.z = cv.clip[2];
        o.rhw = cv.clip[3];
        std::memcpy(o.a, cv.a, sizeof(float) * (size_t)n);
        out.push_back(o);
      } else {
        out.push_back(Project(clip[slot], n, vp));
      }
    }
    return (uint32_t)projected[slot];
  };

  auto in_range = [&](size_t v) { return v >= lo && v <= hi; };
  if (type == D3DPT_POINTLIST || type == D3DPT_LINELIST || type == D3DPT_LINESTRIP) {
    const bool points = type == D3DPT_POINTLIST;
    for (UINT t = 0; t < count; ++t) {
      UINT k0 = points ? t : (type == D3DPT_LINELIST ? 2 * t : t);
      size_t v0 = vertex_of(k0), v1 = points ? v0 : vertex_of(k0 + 1);
      if (!in_range(v0) || !in_range(v1)) continue;
      process(v0);
      process(v1);
      size_t s0 = v0 - lo, s1 = v1 - lo;
      if (points) {
        if (pretransformed || outcode[s0] == 0) tris.push_back(screen_index(s0));
        continue;
      }
      if (pretransformed || (outcode[s0] | outcode[s1]) == 0) {
        tris.push_back(screen_index(s0));
        tris.push_back(screen_index(s1));
        continue;
      }
      ClipVertex a = clip[s0], b = clip[s1];
      if (!ClipLine(a, b, n)) continue;
      tris.push_back((uint32_t)out.size());
      out.push_back(Project(a, n, vp));
      tris.push_back((uint32_t)out.size());
      out.push_back(Project(b, n, vp));
    }
    renderer_->Draw(points ? raster::Primitive::kPoints : raster::Primitive::kLines, ps, std::move(out),
                    std::move(tris));
    return D3D_OK;
  }

  for (UINT t = 0; t < count; ++t) {
    UINT k[3];
    Corners(type, t, k);
    size_t v[3] = {vertex_of(k[0]), vertex_of(k[1]), vertex_of(k[2])};
    if (v[0] < lo || v[0] > hi || v[1] < lo || v[1] > hi || v[2] < lo || v[2] > hi) continue;  // outside the streams
    for (size_t x : v) process(x);
    size_t s0 = v[0] - lo, s1 = v[1] - lo, s2 = v[2] - lo;
    if (pretransformed) {
      tris.push_back(screen_index(s0));
      tris.push_back(screen_index(s1));
      tris.push_back(screen_index(s2));
      continue;
    }
    if (outcode[s0] & outcode[s1] & outcode[s2]) continue;
    if (ps.flat) {
      // Flat shading takes the first corner's colours.
      ClipVertex b = clip[s1], c = clip[s2];
      std::memcpy(b.a, clip[s0].a, sizeof(float) * kTexCoord);
      std::memcpy(c.a, clip[s0].a, sizeof(float) * kTexCoord);
      ClipAndProject(clip[s0], b, c, n, vp, out, tris);
      continue;
    }
    if ((outcode[s0] | outcode[s1] | outcode[s2]) == 0) {
      uint32_t i0 = screen_index(s0), i1 = screen_index(s1), i2 = screen_index(s2);
      // Clearly back-facing triangles go no further; those near no area are
      // left to the rasteriser's exact test.
      const raster::Vertex &a = out[i0], &b = out[i1], &c = out[i2];
      float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
      if ((ps.cull == D3DCULL_CCW && area < -1.0f) || (ps.cull == D3DCULL_CW && area > 1.0f)) continue;
      tris.push_back(i0);
      tris.push_back(i1);
      tris.push_back(i2);
    } else {
      ClipAndProject(clip[s0], clip[s1], clip[s2], n, vp, out, tris);
    }
  }
  renderer_->Draw(raster::Primitive::kTriangles, ps, std::move(out), std::move(tris));
  return D3D_OK;
}

}  // namespace platform::d3d8
