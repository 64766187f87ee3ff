// The device's Set and Get calls and its state blocks. Between
// BeginStateBlock and EndStateBlock the Set calls are recorded into the new
// block and do not change the device.
#include <cstring>

#include "d3d8/device.h"

namespace platform::d3d8 {
namespace {

// Validates each call's arguments, then writes to one of two places: the device's state_, or the
// block in recording_ while one is being recorded. A block pairs its values with flags or map
// entries that tell which ones were set, so ApplyBlock later copies just those into state_. The
// Get calls read state_ even during a recording. EndStateBlock moves the finished block into
// blocks_ under a token, and applying, capturing or deleting by token is refused until the
// recording has ended.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0.0f;
      // Row of a times column of b. With Direct3D's row vectors, the product applies a first and b
      // second.
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

// Accepts view, projection, the eight texture matrices and the 256 world matrices (values 256 to
// 511); the gaps between these ranges are refused.
bool ValidTransform(D3DTRANSFORMSTATETYPE t) {
  return t == D3DTS_VIEW || t == D3DTS_PROJECTION || (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) ||
         (t >= D3DTS_WORLD && t <= D3DTS_WORLDMATRIX(255));
}

}  // namespace

// ---- transforms, viewport, material, lights ------------------------------------
HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE t, const D3DMATRIX* m) {
  if (!m || !ValidTransform(t)) return D3DERR_INVALIDCALL;
  if (Recording()) {
    // Keyed by transform, so setting the same one twice in a recording keeps the last matrix.
    recording_->transforms[t] = *m;
    return D3D_OK;
  }
  // A valid transform may have no slot in the state. The call then still succeeds without storing
  // the matrix, and GetTransform answers with the identity.
  if (D3DMATRIX* slot = TransformSlot(state_, t)) *slot = *m;
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE t, D3DMATRIX* m) {
  if (!m || !ValidTransform(t)) return D3DERR_INVALIDCALL;
  D3DMATRIX* slot = TransformSlot(state_, t);
  if (slot) {
    *m = *slot;
  } else {
    *m = D3DMATRIX{};
    m->_11 = m->_22 = m->_33 = m->_44 = 1.0f;
  }
  return D3D_OK;
}

HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE t, const D3DMATRIX* m) {
  if (!m || !ValidTransform(t)) return D3DERR_INVALIDCALL;
  D3DMATRIX current;
  // The result needs no check: both ways for GetTransform to fail were ruled out above, so current
  // is always filled.
  GetTransform(t, &current);
  // The new matrix goes on the left, so it acts on a vertex before the current transform does.
  D3DMATRIX product = Multiply(*m, current);
  return SetTransform(t, &product);
}

HRESULT Device::SetViewport(const D3DVIEWPORT8* vp) {
  if (!vp) return D3DERR_INVALIDCALL;
  const Image& bb = back_buffer_.get()->image();
  // The depth range is tested as a negated condition so that a NaN in MinZ or MaxZ, which fails
  // every comparison, is refused too.
  if (vp->Width == 0 || vp->Height == 0 || vp->X + vp->Width > bb.width || vp->Y + vp->Height > bb.height ||
      vp->X > bb.width || vp->Y > bb.height || !(vp->MinZ >= 0.0f && vp->MaxZ <= 1.0f && vp->MinZ <= vp->MaxZ))
    return D3DERR_INVALIDCALL;
  if (Recording()) {
    recording_->viewport_set = true;
    recording_->viewport = *vp;
    return D3D_OK;
  }
  state_.viewport = *vp;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT8* vp) {
  if (!vp) return D3DERR_INVALIDCALL;
  *vp = state_.viewport;
  return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL8* m) {
  if (!m) return D3DERR_INVALIDCALL;
  if (Recording()) {
    recording_->material_set = true;
    recording_->material = *m;
    return D3D_OK;
  }
  state_.material = *m;
  return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL8* m) {
  if (!m) return D3DERR_INVALIDCALL;
  *m = state_.material;
  return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT8* l) {
  if (!l) return D3DERR_INVALIDCALL;
  // The type is read as the 32 bits the caller stored, so any value is
  // refused without first being taken for an enumerator.
  uint32_t type = 0;
  std::memcpy(&type, &l->Type, sizeof type);
  // The negated test refuses a NaN range as well as a negative one.
  if (type < D3DLIGHT_POINT || type > D3DLIGHT_DIRECTIONAL || !(l->Range >= 0.0f)) return D3DERR_INVALIDCALL;
  if (Recording()) {
    // SetLight and LightEnable share one record per index but raise separate flags, so a block can
    // carry the light, its switch or both.
    LightRecord& r = recording_->lights[index];
    r.has_light = true;
    r.light = *l;
    return D3D_OK;
  }
  // Creates the slot on first use. For an existing light only the description changes and its
  // enabled flag stays as it was.
  state_.lights[index].light = *l;
  return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT8* l) {
  // Looks up with find, since indexing the map would create a light merely by asking for it.
  auto it = state_.lights.find(index);
  if (!l || it == state_.lights.end()) return D3DERR_INVALIDCALL;
  *l = it->second.light;
  return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
  if (Recording()) {
    LightRecord& r = recording_->lights[index];
    r.has_enable = true;
    r.enabled = enable != FALSE;
    return D3D_OK;
  }
  auto it = state_.lights.find(index);
  if (it == state_.lights.end()) {
    // Enabling a light never set gives it the default light: white,
    // directional, along +z.
    LightSlot slot;
    slot.light.Type = D3DLIGHT_DIRECTIONAL;
    slot.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    slot.light.Direction = {0.0f, 0.0f, 1.0f};
    it = state_.lights.emplace(index, slot).first;
  }
  it->second.enabled = enable != FALSE;
  return D3D_OK;
}

// An enabled light is reported as 128 rather than TRUE, so callers have to test for non-zero.
HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
  auto it = state_.lights.find(index);
  if (!enable || it == state_.lights.end()) return D3DERR_INVALIDCALL;
  *enable = it->second.enabled ? 128 : FALSE;
  return D3D_OK;
}

// ---- render and stage states --------------------------------------------------
HRESULT Device::SetRenderState(D3DRENDERSTATETYPE s, DWORD v) {
  // The unsigned cast makes a negative value huge, so this one comparison bounds the index at both
  // ends.
  if ((DWORD)s >= (DWORD)kRenderStates) return D3DERR_INVALIDCALL;
  if (Recording()) {
    // The bit is needed besides the value, because 0 is a legitimate setting and can't stand for
    // "not recorded".
    recording_->render_set.set(s);
    recording_->render[s] = v;
    return D3D_OK;
  }
  state_.render[s] = v;
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE s, DWORD* v) {
  if (!v || (DWORD)s >= (DWORD)kRenderStates) return D3DERR_INVALIDCALL;
  *v = state_.render[s];
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* t) {
  if (stage >= (DWORD)kStages) return D3DERR_INVALIDCALL;
  Texture* tex = static_cast<Texture*>(t);
  // Resources belong to the device that made them, so another device's texture is refused. Null
  // passes and clears the stage.
  if (tex && tex->device() != this) return D3DERR_INVALIDCALL;
  if (Recording()) {
    recording_->texture_set[stage] = true;
    recording_->textures[stage].Set(tex);
    return D3D_OK;
  }
  state_.textures[stage].Set(tex);
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** out) {
  if (!out || stage >= (DWORD)kStages) return D3DERR_INVALIDCALL;
  Texture* t = state_.textures[stage].get();
  // The caller receives its own reference and must release it. An empty stage gives a null pointer
  // and still D3D_OK.
  if (t) t->AddRef();
  *out = t;
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD v) {
  // Both indices are checked before use because they address a two-dimensional array, in the
  // device and in the block alike.
  if (stage >= (DWORD)kStages || (DWORD)type >= (DWORD)kStageStates) return D3DERR_INVALIDCALL;
  if (Recording()) {
    recording_->stage_set[stage].set(type);
    recording_->stage[stage][type] = v;
    return D3D_OK;
  }
  state_.stage[stage][type] = v;
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* v) {
  if (!v || stage >= (DWORD)kStages || (DWORD)type >= (DWORD)kStageStates) return D3DERR_INVALIDCALL;
  *v = state_.stage[stage][type];
  return D3D_OK;
}

// Walks the stages in the same order as FillPixelState and stops at the first disabled colour op,
// so unsupported operations in later stages don't matter. The pass count is written before the
// checks, so it is 1 even when an error is returned.
HRESULT Device::ValidateDevice(DWORD* passes) {
  if (passes) *passes = 1;
  for (int s = 0; s < kStages; ++s) {
    DWORD op = state_.stage[s][D3DTSS_COLOROP];
    if (op == D3DTOP_DISABLE) break;
    if (op == D3DTOP_PREMODULATE || op == D3DTOP_BUMPENVMAP || op == D3DTOP_BUMPENVMAPLUMINANCE ||
        op > D3DTOP_LERP)
      return D3DERR_UNSUPPORTEDCOLOROPERATION;
    // The alpha op is examined only after the stage's colour op passed, so a stage with both
    // unsupported reports the colour error.
    DWORD aop = state_.stage[s][D3DTSS_ALPHAOP];
    if (aop == D3DTOP_PREMODULATE || aop == D3DTOP_BUMPENVMAP || aop == D3DTOP_BUMPENVMAPLUMINANCE ||
        aop > D3DTOP_LERP)
      return D3DERR_UNSUPPORTEDALPHAOPERATION;
  }
  return D3D_OK;
}

// ---- streams and shaders -------------------------------------------------------
HRESULT Device::SetStreamSource(UINT n, IDirect3DVertexBuffer8* vb, UINT stride) {
  if (n >= (UINT)kStreams) return D3DERR_INVALIDCALL;
  auto* b = static_cast<VertexBuffer*>(vb);
  if (b && b->device() != this) return D3DERR_INVALIDCALL;
  // The reference picks the destination once, so buffer and stride land together in either the
  // block or the device.
  StreamSlot& slot = Recording() ? recording_->streams[n] : state_.streams[n];
  if (Recording()) recording_->stream_set[n] = true;
  slot.buffer.Set(b);
  slot.stride = stride;
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT n, IDirect3DVertexBuffer8** out, UINT* stride) {
  if (!out || !stride || n >= (UINT)kStreams) return D3DERR_INVALIDCALL;
  VertexBuffer* b = state_.streams[n].buffer.get();
  if (b) b->AddRef();
  *out = b;
  *stride = state_.streams[n].stride;
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer8* ib, UINT base) {
  auto* b = static_cast<IndexBuffer*>(ib);
  if (b && b->device() != this) return D3DERR_INVALIDCALL;
  if (Recording()) {
    // One flag covers both the index buffer and the base vertex, as they are always set as a pair.
    recording_->indices_set = true;
    recording_->indices.Set(b);
    recording_->base_vertex = base;
    return D3D_OK;
  }
  state_.indices.Set(b);
  state_.base_vertex = base;
  return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer8** out, UINT* base) {
  if (!out || !base) return D3DERR_INVALIDCALL;
  IndexBuffer* b = state_.indices.get();
  if (b) b->AddRef();
  *out = b;
  *base = state_.base_vertex;
  return D3D_OK;
}

HRESULT Device::SetPixelShader(DWORD handle) {
  // No pixel shaders can be created, so only 0 (the fixed-function stages)
  // is a valid handle.
  if (handle != 0) return D3DERR_INVALIDCALL;
  if (Recording()) {
    recording_->pixel_shader_set = true;
    recording_->pixel_shader = 0;
    return D3D_OK;
  }
  state_.pixel_shader = 0;
  return D3D_OK;
}

HRESULT Device::GetPixelShader(DWORD* out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = state_.pixel_shader;
  return D3D_OK;
}

HRESULT Device::SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) {
  // Subtracting from the limit avoids the overflow that reg + count could have. The test on reg
  // must come first, or the subtraction itself would wrap.
  if (!data || reg > (DWORD)kShaderConstants || count > (DWORD)kShaderConstants - reg) return D3DERR_INVALIDCALL;
  // A constant is four floats, hence 16 bytes each; count 2 copies 32 bytes.
  std::memcpy(state_.constants[reg], data, (size_t)count * 16);
  return D3D_OK;
}

HRESULT Device::GetVertexShaderConstant(DWORD reg, void* data, DWORD count) {
  if (!data || reg > (DWORD)kShaderConstants || count > (DWORD)kShaderConstants - reg) return D3DERR_INVALIDCALL;
  std::memcpy(data, state_.constants[reg], (size_t)count * 16);
  return D3D_OK;
}

// ---- state blocks -------------------------------------------------------------
HRESULT Device::BeginStateBlock() {
  // Recordings don't nest; a second begin fails and leaves the open block untouched.
  if (Recording()) return D3DERR_INVALIDCALL;
  recording_ = std::make_unique<StateBlock>();
  return D3D_OK;
}

HRESULT Device::EndStateBlock(DWORD* token) {
  if (!token || !Recording()) return D3DERR_INVALIDCALL;
  DWORD handle = next_block_++;
  if (next_block_ == 0) next_block_ = 1;  // 0 is never a handle
  // The move leaves recording_ empty, which ends the recording and sends later Set calls to the
  // device again.
  blocks_[handle] = std::move(recording_);
  *token = handle;
  return D3D_OK;
}

// Must run with no recording open, because the LightEnable call below would otherwise write into
// the open block instead of the device.
void Device::ApplyBlock(const StateBlock& b) {
  for (int i = 0; i < kRenderStates; ++i)
    if (b.render_set[i]) state_.render[i] = b.render[i];
  for (int s = 0; s < kStages; ++s) {
    for (int i = 0; i < kStageStates; ++i)
      if (b.stage_set[s][i]) state_.stage[s][i] = b.stage[s][i];
    // The flag decides, not the pointer: a recorded null texture unbinds the stage, while an
    // unrecorded one leaves it alone.
    if (b.texture_set[s]) state_.textures[s].Set(b.textures[s].get());
  }
  for (const auto& [type, m] : b.transforms)
    if (D3DMATRIX* slot = TransformSlot(state_, (D3DTRANSFORMSTATETYPE)type)) *slot = m;
  if (b.viewport_set) state_.viewport = b.viewport;
  if (b.material_set) state_.material = b.material;
  for (const auto& [index, rec] : b.lights) {
    // The description goes in first, so the slot exists when the switch is applied. A block with
    // only the switch relies on LightEnable to supply the default light.
    if (rec.has_light) state_.lights[index].light = rec.light;
    if (rec.has_enable) LightEnable(index, rec.enabled);
  }
  for (int i = 0; i < kStreams; ++i)
    if (b.stream_set[i]) {
      // The block keeps its own pointer, so it can be applied again later.
      state_.streams[i].buffer.Set(b.streams[i].buffer.get());
      state_.streams[i].stride = b.streams[i].stride;
    }
  if (b.indices_set) {
    state_.indices.Set(b.indices.get());
    state_.base_vertex = b.base_vertex;
  }
  if (b.vertex_shader_set) state_.vertex_shader = b.vertex_shader;
  if (b.pixel_shader_set) state_.pixel_shader = b.pixel_shader;
}

HRESULT Device::ApplyStateBlock(DWORD token) {
  auto it = blocks_.find(token);
  if (Recording() || it == blocks_.end()) return D3DERR_INVALIDCALL;
  ApplyBlock(*it->second);
  return D3D_OK;
}

HRESULT Device::CaptureStateBlock(DWORD token) {
  auto it = blocks_.find(token);
  if (Recording() || it == blocks_.end()) return D3DERR_INVALIDCALL;
  // Refreshes the block from the device's present state; the token stays the same.
  it->second->Capture(state_);
  return D3D_OK;
}

HRESULT Device::DeleteStateBlock(DWORD token) {
  auto it = blocks_.find(token);
  if (Recording() || it == blocks_.end()) return D3DERR_INVALIDCALL;
  // Erasing destroys the block and makes its token invalid. State already applied from it remains
  // on the device.
  blocks_.erase(it);
  return D3D_OK;
}

}  // namespace platform::d3d8
