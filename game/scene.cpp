// The scene hooks: the arena built on every device, the camera, light and
// states after every creation and reset, one simulation step per frame and
// the frame drawn with its three status lines.
#include <cstdio>

#include "arena/arena_scene.h"
#include "game/game_app.h"
#include "game/scene_lighting.h"
#include "text/d3d_utilities.h"
#include "text/texture_font.h"

void PrepareSceneMaterial(D3DMATERIAL8& material) { PrepareMaterial(material, 1.0f, 0.0f, 0.0f, 1.0f); }

void PrepareSceneLight(D3DLIGHT8& light) { PrepareLight(light, D3DLIGHT_DIRECTIONAL, -1.0f, -1.0f, 2.0f); }

HRESULT GameApp::CreateDeviceResources() {
  m_pFont->CreateDeviceResources(m_pDevice);
  BuildArena(m_pDevice);
  return S_OK;
}

// A device Reset in Direct3D 8 puts render states, texture stages, transforms and lights back to
// their defaults, so everything the frame relies on is set here and not once at start-up.
HRESULT GameApp::CreateVolatileResources() {
  D3DMATERIAL8 material;
  PrepareSceneMaterial(material);
  m_pDevice->SetMaterial(&material);

  // Stage 0 multiplies the texel by the lit vertex colour: a white texel leaves the lit red as it
  // is, a black one gives black.
  m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  m_pDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  m_pDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  m_pDevice->SetRenderState(D3DRS_DITHERENABLE, FALSE);
  m_pDevice->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  m_pDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
  m_pDevice->SetRenderState(D3DRS_AMBIENT, kSceneAmbient);

  D3DXMATRIX world, view, projection;
  D3DXMatrixIdentity(&world);
  m_pDevice->SetTransform(D3DTS_WORLD, &world);
  // Seen from straight above: +x right and +z up on the screen.
  D3DXVECTOR3 eye(0.0f, 20.0f, -0.0001f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  // The up vector is +y, and a view straight down would be parallel to it, leaving no sideways
  // axis to compute. The eye's z of -0.0001 tilts the view just enough: the cross product then
  // gives +x for right and practically +z for up.
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  m_pDevice->SetTransform(D3DTS_VIEW, &view);
  // The sides are made float before dividing: 500 by 375 gives 1.33, where whole numbers would
  // give 1.
  const float aspect = static_cast<float>(m_backBufferDesc.Width) / static_cast<float>(m_backBufferDesc.Height);
  // A vertical angle of 45 degrees from a height of 20 shows about 16.6 units of the plane y = 0
  // from top to bottom (2 * 20 * tan 22.5). That plane lies 20 away, well inside the depth range
  // of 1 to 100.
  D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, aspect, 1.0f, 100.0f);
  m_pDevice->SetTransform(D3DTS_PROJECTION, &projection);

  D3DLIGHT8 light;
  PrepareSceneLight(light);
  m_pDevice->SetLight(0, &light);
  m_pDevice->LightEnable(0, TRUE);
  m_pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);

  m_pFont->CreateVolatileResources();
  return S_OK;
}

// The keys are read first, so the step uses this frame's state. A failed read clears the flags,
// and the step still runs, with nothing pressed.
HRESULT GameApp::Advance() {
  ReadKeyboard(&m_Keys);
  RunArenaFrame({.right = m_Keys.bRight,
                 .left = m_Keys.bLeft,
                 .up = m_Keys.bUp,
                 .down = m_Keys.bDown,
                 .z = m_Keys.bZ,
                 .x = m_Keys.bX});
  return S_OK;
}

HRESULT GameApp::Draw() {
  m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x000000FF, 1.0f, 0);
  // EndScene may only follow a BeginScene that succeeded. When it fails, the frame is just the
  // cleared blue target, and the hook still returns S_OK.
  if (SUCCEEDED(m_pDevice->BeginScene())) {
    RenderArena(m_pDevice);
    DrawStatusText();
    m_pDevice->EndScene();
  }
  return S_OK;
}

HRESULT GameApp::DrawStatusText() {
  const D3DCOLOR yellow = 0xFFFFFF00;
  char line[260];
  // Passing the text through "%s" keeps a percent sign in it from being taken as a format, and
  // cuts it to 259 characters.
  std::snprintf(line, sizeof line, "%s", m_szDeviceText);
  m_pFont->DrawString(2.0f, 20.0f, yellow, line, 0);
  std::snprintf(line, sizeof line, "%s", m_szFrameText);
  m_pFont->DrawString(2.0f, 0.0f, yellow, line, 0);
  std::snprintf(line, sizeof line, "Vantrell. Use cursor keys and Z and X. Don't hold down the keys!");
  m_pFont->DrawString(2.0f, static_cast<float>(m_backBufferDesc.Height) - 20.0f, yellow, line, 0);
  return S_OK;
}

HRESULT GameApp::ReleaseVolatileResources() {
  m_pFont->ReleaseVolatileResources();
  return S_OK;
}

// Undoes CreateDeviceResources in reverse order. The font object itself stays for the next device;
// ShutDown deletes it.
HRESULT GameApp::ReleaseDeviceResources() {
  DestroyArena();
  m_pFont->ReleaseDeviceResources();
  return S_OK;
}
