// A device that hands the calls the texture font makes on to a real device
// and writes them down, so tests can check the batches and the recorded
// states.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d8.h"
#include "d3d8/null_device.h"

// Overrides that log append a LoggedCall to one shared vector and then forward the same arguments
// to the wrapped device, so the vector keeps the order of the calls. An entry is made whatever the
// forwarded call returns, so a failed call is in the log too. The queries for caps, viewport and
// render state are forwarded without an entry. Whatever is not overridden stays with NullDevice
// and does not reach the wrapped device.
struct LoggedCall {
  std::string name;
  DWORD a = 0;  // the first argument: a state, stage, handle or count
  DWORD b = 0;  // the second
  DWORD c = 0;  // the third
};

class CallLogDevice : public platform::d3d8::NullDevice {
 public:
  explicit CallLogDevice(IDirect3DDevice8* real) : real_(real) {}

  std::vector<LoggedCall> calls;
  void Log(const char* name, DWORD a = 0, DWORD b = 0, DWORD c = 0) { calls.push_back({name, a, b, c}); }
  // The triangle counts of the draws, in order.
  std::vector<DWORD> Draws() const {
    // DrawPrimitive logs type, start and count, so the count sits in c. Two draws with counts 50
    // and 20 give {50, 20}.
    std::vector<DWORD> counts;
    for (const LoggedCall& call : calls)
      if (call.name == "DrawPrimitive") counts.push_back(call.c);
    return counts;
  }

  HRESULT GetDeviceCaps(D3DCAPS8* caps) override { return real_->GetDeviceCaps(caps); }
  HRESULT CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** texture) override {
    Log("CreateTexture", w, h);
    return real_->CreateTexture(w, h, levels, usage, format, pool, texture);
  }
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** buffer) override {
    // The three slots hold length, usage and pool; the vertex format is forwarded but not logged.
    Log("CreateVertexBuffer", length, usage, pool);
    return real_->CreateVertexBuffer(length, usage, fvf, pool, buffer);
  }
  HRESULT GetViewport(D3DVIEWPORT8* vp) override { return real_->GetViewport(vp); }
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    Log("SetRenderState", state, value);
    return real_->SetRenderState(state, value);
  }
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
    return real_->GetRenderState(state, value);
  }
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override {
    // Only the stage is logged, so setting a texture and clearing it with null leave the same
    // entry.
    Log("SetTexture", stage);
    return real_->SetTexture(stage, texture);
  }
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
    Log("SetTextureStageState", stage, type, value);
    return real_->SetTextureStageState(stage, type, value);
  }
  HRESULT BeginStateBlock() override {
    Log("BeginStateBlock");
    return real_->BeginStateBlock();
  }
  HRESULT EndStateBlock(DWORD* token) override {
    // Forwarded before logging, unlike the other calls, because the token is an output that the
    // real device fills in. Later apply, capture and delete entries can be matched to it by that
    // number.
    const HRESULT hr = real_->EndStateBlock(token);
    Log("EndStateBlock", *token);
    return hr;
  }
  HRESULT ApplyStateBlock(DWORD token) override {
    Log("ApplyStateBlock", token);
    return real_->ApplyStateBlock(token);
  }
  HRESULT CaptureStateBlock(DWORD token) override {
    Log("CaptureStateBlock", token);
    return real_->CaptureStateBlock(token);
  }
  HRESULT DeleteStateBlock(DWORD token) override {
    Log("DeleteStateBlock", token);
    return real_->DeleteStateBlock(token);
  }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override {
    Log("DrawPrimitive", type, start, count);
    return real_->DrawPrimitive(type, start, count);
  }
  HRESULT SetVertexShader(DWORD handle) override {
    Log("SetVertexShader", handle);
    return real_->SetVertexShader(handle);
  }
  HRESULT SetPixelShader(DWORD handle) override {
    Log("SetPixelShader", handle);
    return real_->SetPixelShader(handle);
  }
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override {
    // The buffer pointer is not logged: b stays 0 in its place, and the stride goes into c.
    Log("SetStreamSource", stream, 0, stride);
    return real_->SetStreamSource(stream, buffer, stride);
  }

 private:
  // Held without adding a reference, so the real device must outlive this one.
  IDirect3DDevice8* real_;
};
