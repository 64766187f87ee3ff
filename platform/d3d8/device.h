// The Direct3D device: its state, its resources, scenes, presentation and
// the lost / not-reset cycle.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "com/com_object.h"
#include "d3d8/device_state.h"
#include "d3d8/deferred_draw.h"
#include "d3d8/raster/renderer.h"
#include "d3d8/resources.h"
#include "d3d8/state_block.h"
#include "d3d8/vertex_batch.h"
#include "d3d8/vertex_shader.h"

namespace platform::d3d8 {

struct FrameRows;

class Direct3D;

enum class Cooperation { kOk, kLost, kNotReset };

// The bytes of one vertex stream a draw reads.
struct StreamView {
  const uint8_t* data = nullptr;
  size_t size = 0;
  UINT stride = 0;
};

class Device final : public com::Object<IDirect3DDevice8> {
 public:
  Device(Direct3D* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
         const D3DPRESENT_PARAMETERS& params);

  // Device state and presentation.
  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT GetDirect3D(IDirect3D8** ppD3D8) override;
  HRESULT GetDeviceCaps(D3DCAPS8* pCaps) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* pMode) override;
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
  HRESULT SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface8* pCursorBitmap) override;
  void SetCursorPosition(int X, int Y, DWORD Flags) override;
  BOOL ShowCursor(BOOL bShow) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
  HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                  const void* pDirtyRegion) override;
  HRESULT GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer) override;

  // Resources.
  HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                        IDirect3DTexture8** ppTexture) override;
  HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                             IDirect3DVertexBuffer8** ppVertexBuffer) override;
  HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                            IDirect3DIndexBuffer8** ppIndexBuffer) override;
  HRESULT CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface) override;
  HRESULT CopyRects(IDirect3DSurface8* pSourceSurface, const RECT* pSourceRectsArray, UINT cRects,
                    IDirect3DSurface8* pDestinationSurface, const POINT* pDestPointsArray) override;
  HRESULT GetRenderTarget(IDirect3DSurface8** ppRenderTarget) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** ppZStencilSurface) override;

  // Scenes.
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;

  // Fixed-function state.
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
  HRESULT SetViewport(const D3DVIEWPORT8* pViewport) override;
  HRESULT GetViewport(D3DVIEWPORT8* pViewport) override;
  HRESULT SetMaterial(const D3DMATERIAL8* pMaterial) override;
  HRESULT GetMaterial(D3DMATERIAL8* pMaterial) override;
  HRESULT SetLight(DWORD Index, const D3DLIGHT8* pLight) override;
  HRESULT GetLight(DWORD Index, D3DLIGHT8* pLight) override;
  HRESULT LightEnable(DWORD Index, BOOL Enable) override;
  HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
  HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture) override;
  HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture) override;
  HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
  HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
  HRESULT ValidateDevice(DWORD* pNumPasses) override;

  // State blocks.
  HRESULT BeginStateBlock() override;
  HRESULT EndStateBlock(DWORD* pToken) override;
  HRESULT ApplyStateBlock(DWORD Token) override;
  HRESULT CaptureStateBlock(DWORD Token) override;
  HRESULT DeleteStateBlock(DWORD Token) override;

  // Drawing.
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT MinIndex, UINT NumVertices, UINT StartIndex,
                               UINT PrimitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                          UINT VertexStreamZeroStride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertexIndices,
                                 UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                 const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;

  // Vertex and pixel shaders, streams.
  HRESULT CreateVertexShader(const DWORD* pDeclaration, const DWORD* pFunction, DWORD* pHandle,
                             DWORD Usage) override;
  HRESULT SetVertexShader(DWORD Handle) override;
  HRESULT GetVertexShader(DWORD* pHandle) override;
  HRESULT DeleteVertexShader(DWORD Handle) override;
  HRESULT SetVertexShaderConstant(DWORD Register, const void* pConstantData, DWORD ConstantCount) override;
  HRESULT GetVertexShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override;
  HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride) override;
  HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex) override;
  HRESULT GetIndices(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex) override;
  HRESULT SetPixelShader(DWORD Handle) override;
  HRESULT GetPixelShader(DWORD* pHandle) override;

  // ---- for the objects and the test layer ----
  void Register(DeviceObject* o) { objects_.insert(o); }
  void Unregister(DeviceObject* o) { objects_.erase(o); }
  Cooperation cooperation() const { return cooperation_; }
  // Loses the device (as when a full-screen window loses the focus); the
  // next focus check, or EndLoss, moves it on to not-reset.
  void ForceLoss() { cooperation_ = Cooperation::kLost; forced_loss_ = true; }
  void EndLoss() { forced_loss_ = false; }
  bool windowed() const { return params_.Windowed != FALSE; }
  UINT adapter() const { return adapter_; }
  D3DDEVTYPE type() const { return type_; }
  const D3DPRESENT_PARAMETERS& params() const { return params_; }
  // Shades every primitive drawn so far (the HAL device keeps a frame's
  // batches until something reads or changes pixels or textures).
  void Flush() { renderer_->Flush(); }

 private:
  ~Device() override;

  HRESULT CheckParams(const D3DPRESENT_PARAMETERS& p) const;
  void MakeBuffers();
  void UpdateFocus();
  // Copies a presented frame to where the window bridge says it goes.
  void CopyFrame(const uint32_t* pixels, UINT pitch, UINT w, UINT h, const FrameRows& rows) const;
  bool Recording() const { return recording_ != nullptr; }
  void ApplyBlock(const StateBlock& b);
  void ApplyRenderState(D3DRENDERSTATETYPE s, DWORD v) { state_.render[s] = v; }
  // Vertex k of the primitives is first + k, or base + index k when indices
  // are given.
  HRESULT Draw(D3DPRIMITIVETYPE type, UINT count, const StreamView* streams, const void* indices,
               D3DFORMAT index_format, UINT first, UINT base);
  void FillPixelState(struct raster::PixelState& ps);
  // Storage for a draw handed to a worker, free again once the renderer has
  // flushed the frame it went into.
  DeferredDraw& NextDeferredDraw();
  // A draw through a four-wide kernel to the workers: a long triangle list
  // in pieces.
  void HandOver(D3DPRIMITIVETYPE type, UINT count, const StreamView& stream, size_t capacity,
                const VertexNumbers& number, size_t lo, size_t hi, bool all_in_range, const FvfLayout& layout,
                VertexKernel kernel, const raster::PixelState& ps);
  void HandOverPiece(DeferredDraw& d, D3DPRIMITIVETYPE type, UINT count, const StreamView& stream,
                     const VertexNumbers& number, size_t lo, size_t hi, bool all_in_range, const uint8_t* source,
                     const FvfLayout& layout, VertexKernel kernel, const raster::PixelState& ps);
  void CompositeCursor(std::vector<uint32_t>& frame, UINT w, UINT h) const;

  Direct3D* d3d_;
  UINT adapter_;
  D3DDEVTYPE type_;
  HWND focus_;
  DWORD behavior_;
  D3DPRESENT_PARAMETERS params_;
  Cooperation cooperation_ = Cooperation::kOk;
  bool forced_loss_ = false;
  bool in_scene_ = false;
  std::set<DeviceObject*> objects_;
  Binding<Surface> back_buffer_;
  Binding<Surface> depth_;
  DeviceState state_;
  std::unique_ptr<StateBlock> recording_;
  std::map<DWORD, std::unique_ptr<StateBlock>> blocks_;
  DWORD next_block_ = 1;
  std::map<DWORD, std::unique_ptr<VertexShader>> shaders_;
  DWORD next_shader_ = 1;
  // Draws handed to workers: kept, and alive, while the renderer may still
  // make them.
  std::vector<std::unique_ptr<DeferredDraw>> deferred_;
  size_t deferred_used_ = 0;
  // The vertex numbers each piece of a long indexed list names (lowest,
  // highest), found with the draw's range.
  std::vector<std::pair<size_t, size_t>> piece_ranges_;
  unsigned long deferred_flushes_ = 0;
  std::unique_ptr<raster::Renderer> renderer_;
  DrawScratch scratch_;
  VertexStage stage_;
  // The device cursor.
  std::vector<uint32_t> cursor_;
  UINT cursor_w_ = 0, cursor_h_ = 0, hot_x_ = 0, hot_y_ = 0;
  int cursor_x_ = 0, cursor_y_ = 0;
  bool cursor_shown_ = false;
  // The last presented frame, as the window takes it.
  std::vector<uint32_t> frame_;
};

}  // namespace platform::d3d8
