// Removing colour-keyed texels from a texture.
#include <gtest/gtest.h>

#include <vector>

#include "tests/text/device_fixture.h"
#include "text/d3d_utilities.h"

namespace {

// Builds 4x2 textures from a list of texels, runs the colour-key routine on them and reads every
// texel back to compare with the expected list. The template type T is the storage of one texel
// and has to match the format: WORD for the 16-bit formats, DWORD for the 32-bit one. MakeTexture
// hands its texture to the test, which releases it.
class TextureUtilitiesTest : public DeviceFixture {
 protected:
  // A 4x2 texture of the format whose texels are `texels`, row by row.
  template <class T>
  IDirect3DTexture8* MakeTexture(D3DFORMAT format, const std::vector<T>& texels) {
    IDirect3DTexture8* texture = nullptr;
    // A single level means level 0 is the whole texture, and the managed pool lets it be locked.
    EXPECT_EQ(device_->CreateTexture(4, 2, 1, 0, format, D3DPOOL_MANAGED, &texture), S_OK);
    // A null texture makes the routine return E_INVALIDARG, so the caller's ASSERT ends the test
    // before any texel is read.
    if (!texture) return nullptr;
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    // Pitch is in bytes and may include padding, so the row offset is added before the cast to T.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x)
        reinterpret_cast<T*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
            texels[y * 4 + x];
    texture->UnlockRect(0);
    return texture;
  }
  template <class T>
  std::vector<T> TexelsOf(IDirect3DTexture8* texture) {
    std::vector<T> texels;
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x)
        texels.push_back(reinterpret_cast<T*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x]);
    texture->UnlockRect(0);
    return texels;
  }
};

// The key magenta 0x00FF00FF clears exactly the opaque magenta texels of
// each format.
TEST_F(TextureUtilitiesTest, ColorKeyClearsOpaqueTexelsOfTheKeyColour) {
  {
    // In four bits per channel the key becomes F0F, and opaque alpha makes it 0xFF0F. 0x7F0F has
    // the colour but not full alpha, and 0xFF0E is one step off in blue, so both stay.
    IDirect3DTexture8* t = MakeTexture<WORD>(
        D3DFMT_A4R4G4B4, {0xFF0F, 0x7F0F, 0xFF0E, 0xFFFF, 0xFF0F, 0x0000, 0xF00F, 0xFF0F});
    ASSERT_EQ(ClearColorKeyTexels(t, 0x00FF00FF), S_OK);
    EXPECT_EQ(TexelsOf<WORD>(t),
              (std::vector<WORD>{0, 0x7F0F, 0xFF0E, 0xFFFF, 0, 0x0000, 0xF00F, 0}));
    t->Release();
  }
  {
    // Here opaque magenta is 0x8000 for alpha + 0x7C00 for red + 0x001F for blue = 0xFC1F.
    IDirect3DTexture8* t = MakeTexture<WORD>(
        D3DFMT_A1R5G5B5, {0xFC1F, 0x7C1F, 0xFC1E, 0xFFFF, 0xFC1F, 0x0000, 0x801F, 0xFC1F});
    ASSERT_EQ(ClearColorKeyTexels(t, 0x00FF00FF), S_OK);
    EXPECT_EQ(TexelsOf<WORD>(t),
              (std::vector<WORD>{0, 0x7C1F, 0xFC1E, 0xFFFF, 0, 0x0000, 0x801F, 0}));
    t->Release();
  }
  {
    // The key's own alpha is not what is matched: 0x00FF00FF equals the key bit for bit and stays,
    // while 0xFFFF00FF is cleared.
    IDirect3DTexture8* t = MakeTexture<DWORD>(
        D3DFMT_A8R8G8B8, {0xFFFF00FF, 0x00FF00FF, 0xFFFF00FE, 0xFFFFFFFF, 0xFFFF00FF, 0x80FF00FF,
                          0xFF0000FF, 0xFFFF00FF});
    ASSERT_EQ(ClearColorKeyTexels(t, 0x00FF00FF), S_OK);
    EXPECT_EQ(TexelsOf<DWORD>(t), (std::vector<DWORD>{0, 0x00FF00FF, 0xFFFF00FE, 0xFFFFFFFF, 0,
                                                      0x80FF00FF, 0xFF0000FF, 0}));
    t->Release();
  }
}

TEST_F(TextureUtilitiesTest, ColorKeyRefusesOtherFormatsAndLeavesThemAlone) {
  // 0xF81F is magenta in this format too, so the refusal is due to the format and not to a lack of
  // matching texels.
  IDirect3DTexture8* t = MakeTexture<WORD>(D3DFMT_R5G6B5, std::vector<WORD>(8, 0xF81F));
  EXPECT_EQ(ClearColorKeyTexels(t, 0x00FF00FF), E_FAIL);
  EXPECT_EQ(TexelsOf<WORD>(t), std::vector<WORD>(8, 0xF81F));
  t->Release();
  EXPECT_EQ(ClearColorKeyTexels(nullptr, 0x00FF00FF), E_INVALIDARG);
}

}  // namespace
