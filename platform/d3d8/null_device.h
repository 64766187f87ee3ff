// A device that does nothing: every call succeeds and changes nothing,
// except those that hand out an object, which give null and E_NOTIMPL. For
// programs that run the Direct3D calls of their scene without drawing it
// (the arena's demonstration), and the base of test doubles, which override
// the calls they watch and so keep compiling when the device interface grows.
#pragma once

#include "com/com_object.h"
#include "platform/d3d8.h"

namespace platform::d3d8 {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Answers the calls of a Direct3D 8 device on the spot, with no member variables and no link
// between one call and the next. A setter drops its arguments, so the getter paired with it cannot
// give them back. Methods that would hand out an interface pointer clear it first and then fail,
// while those that would fill in plain data report success and leave the caller's memory as it
// was. An override that has to return something real must therefore fill the output itself.
// Reference counting comes from com::Object, and dropping the last reference destroys nothing
// here.
class NullDevice : public com::Object<IDirect3DDevice8> {
 public:
  NullDevice() = default;
  ~NullDevice() override = default;

  // D3D_OK means the device is neither lost nor waiting for a Reset, so a frame loop that polls
  // this goes straight on to its drawing.
  HRESULT TestCooperativeLevel() override { return D3D_OK; }
  // Zero agrees with CreateTexture, which hands out no texture; a caller that sizes its textures
  // by this figure must cope with 0.
  UINT GetAvailableTextureMem() override { return 0; }
  // The pointer is cleared before the failure is returned, so a caller that skips the HRESULT
  // finds null and not an uninitialised value. A null ppD3D8 is accepted and gives the same
  // result. The other methods that hand out objects follow this pattern.
  HRESULT GetDirect3D(IDirect3D8** ppD3D8) override { if (ppD3D8) *ppD3D8 = nullptr; return E_NOTIMPL; }
  // Succeeds without writing pCaps: a caller that goes on to test capability bits reads whatever
  // it had put there, so it should clear the structure first.
  HRESULT GetDeviceCaps(D3DCAPS8* pCaps) override { return D3D_OK; }
  HRESULT GetDisplayMode(D3DDISPLAYMODE* pMode) override { return D3D_OK; }
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override { return D3D_OK; }
  HRESULT SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface8* pCursorBitmap) override { return D3D_OK; }
  void SetCursorPosition(int X, int Y, DWORD Flags) override {}
  // The result stands for the cursor's earlier visibility, and is FALSE even just after a call
  // with TRUE, as nothing is remembered.
  BOOL ShowCursor(BOOL bShow) override { return FALSE; }
  // The parameters are neither checked nor filled in, so a back buffer size or count left at 0 is
  // still 0 afterwards.
  HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override { return D3D_OK; }
  HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride, const void* pDirtyRegion) override { return D3D_OK; }
  HRESULT GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer) override { if (ppBackBuffer) *ppBackBuffer = nullptr; return E_NOTIMPL; }
  // E_NOTIMPL is a failure code, so FAILED() is true for it and loading code takes its error path.
  // The size, format and pool are not looked at: a valid request fails just as a bad one does.
  HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture8** ppTexture) override { if (ppTexture) *ppTexture = nullptr; return E_NOTIMPL; }
  HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer8** ppVertexBuffer) override { if (ppVertexBuffer) *ppVertexBuffer = nullptr; return E_NOTIMPL; }
  HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer8** ppIndexBuffer) override { if (ppIndexBuffer) *ppIndexBuffer = nullptr; return E_NOTIMPL; }
  HRESULT CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface) override { if (ppSurface) *ppSurface = nullptr; return E_NOTIMPL; }
  HRESULT CopyRects(IDirect3DSurface8* pSourceSurface, const RECT* pSourceRectsArray, UINT cRects, IDirect3DSurface8* pDestinationSurface, const POINT* pDestPointsArray) override { return D3D_OK; }
  HRESULT GetRenderTarget(IDirect3DSurface8** ppRenderTarget) override { if (ppRenderTarget) *ppRenderTarget = nullptr; return E_NOTIMPL; }
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** ppZStencilSurface) override { if (ppZStencilSurface) *ppZStencilSurface = nullptr; return E_NOTIMPL; }
  // Pairing with EndScene is not tracked; a second BeginScene, or a draw outside the two, succeeds
  // as well. A test that cares about the order has to override both and count.
  HRESULT BeginScene() override { return D3D_OK; }
  HRESULT EndScene() override { return D3D_OK; }
  HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override { return D3D_OK; }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override { return D3D_OK; }
  // The matrix is not written, not even with identity. Code that saves a transform here, changes
  // it and sets it back passes its own initial bytes to SetTransform, which ignores them.
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override { return D3D_OK; }
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override { return D3D_OK; }
  HRESULT SetViewport(const D3DVIEWPORT8* pViewport) override { return D3D_OK; }
  HRESULT GetViewport(D3DVIEWPORT8* pViewport) override { return D3D_OK; }
  HRESULT SetMaterial(const D3DMATERIAL8* pMaterial) override { return D3D_OK; }
  HRESULT GetMaterial(D3DMATERIAL8* pMaterial) override { return D3D_OK; }
  HRESULT SetLight(DWORD Index, const D3DLIGHT8* pLight) override { return D3D_OK; }
  HRESULT GetLight(DWORD Index, D3DLIGHT8* pLight) override { return D3D_OK; }
  HRESULT LightEnable(DWORD Index, BOOL Enable) override { return D3D_OK; }
  HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override { return D3D_OK; }
  HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override { return D3D_OK; }
  HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override { return D3D_OK; }
  // No reference is taken on the texture, so its count is the same before and after, and the
  // caller alone keeps it alive.
  HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture) override { return D3D_OK; }
  // Gives null even after a successful SetTexture, so code that saves and restores a stage gets no
  // reference that it would have to release.
  HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture) override { if (ppTexture) *ppTexture = nullptr; return E_NOTIMPL; }
  HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override { return D3D_OK; }
  HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override { return D3D_OK; }
  HRESULT ValidateDevice(DWORD* pNumPasses) override { return D3D_OK; }
  HRESULT BeginStateBlock() override { return D3D_OK; }
  // The token is not written, so the caller keeps its own initial value; ApplyStateBlock,
  // CaptureStateBlock and DeleteStateBlock take any value.
  HRESULT EndStateBlock(DWORD* pToken) override { return D3D_OK; }
  HRESULT ApplyStateBlock(DWORD Token) override { return D3D_OK; }
  HRESULT CaptureStateBlock(DWORD Token) override { return D3D_OK; }
  HRESULT DeleteStateBlock(DWORD Token) override { return D3D_OK; }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override { return D3D_OK; }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT MinIndex, UINT NumVertices, UINT StartIndex, UINT PrimitiveCount) override { return D3D_OK; }
  // The vertex data is not read, so neither the pointer nor the stride has to agree with the
  // primitive count.
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return D3D_OK; }
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertexIndices, UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat, const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return D3D_OK; }
  // A handle is a number and not an object, so this succeeds where CreateTexture fails, but it
  // leaves pHandle unwritten. SetVertexShader and DeleteVertexShader accept whatever value it
  // holds.
  HRESULT CreateVertexShader(const DWORD* pDeclaration, const DWORD* pFunction, DWORD* pHandle, DWORD Usage) override { return D3D_OK; }
  HRESULT SetVertexShader(DWORD Handle) override { return D3D_OK; }
  HRESULT GetVertexShader(DWORD* pHandle) override { return D3D_OK; }
  HRESULT DeleteVertexShader(DWORD Handle) override { return D3D_OK; }
  HRESULT SetVertexShaderConstant(DWORD Register, const void* pConstantData, DWORD ConstantCount) override { return D3D_OK; }
  HRESULT GetVertexShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override { return D3D_OK; }
  HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride) override { return D3D_OK; }
  // Only the buffer pointer is cleared; pStride keeps the caller's value, as pBaseVertexIndex does
  // in GetIndices.
  HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride) override { if (ppStreamData) *ppStreamData = nullptr; return E_NOTIMPL; }
  HRESULT SetIndices(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex) override { return D3D_OK; }
  HRESULT GetIndices(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex) override { if (ppIndexData) *ppIndexData = nullptr; return E_NOTIMPL; }
  HRESULT SetPixelShader(DWORD Handle) override { return D3D_OK; }
  HRESULT GetPixelShader(DWORD* pHandle) override { return D3D_OK; }

 protected:
  // Its maker owns it (most often on the stack) and checks RefCount to see
  // that every reference taken was given back: the last release keeps it.
  void LastReleased() override {}
};
#pragma GCC diagnostic pop

}  // namespace platform::d3d8
