// The .x file interface: one fixture read in every encoding gives the same
// objects, data, names and children; damaged and hostile files fail when
// the enumeration is made, with their code, and never read past the file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dxfile.h"
#include "platform/rc.h"
#include "x_encodings.h"

namespace {

using x_test::Encoding;

// Each test turns .x text into bytes, has an IDirectXFile build an enumerator over them in memory,
// then walks top objects, members and children through the COM interfaces and releases each one by
// hand. The fixture is the shared good input: it declares its own template between uses of the
// standard ones, and holds a named child, a reference and an unnamed object. The damage tests go
// no further than making the enumerator and compare just its result code, with the standard
// templates already registered.
const char kFixture[] = R"(xof 0302txt 0032
// A template of the file's own, used before and after the standard ones.
template Thing {
 <12345678-1234-1234-1234-123456789ABC>
 DWORD count;
 array FLOAT values[count];
 STRING label;
 Vector where;
 [...]
}
Header { 1; 0; 1; }
Material Red { 1.0; 0.0; 0.0; 1.0;; 5.0; 0.0; 0.0; 0.0;; 0.0; 0.0; 0.0;; }
Thing First {
 <AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE>
 3; 0.5, 1.5, -2.5; "hello"; 1.0; 2.0; 3.0;;
 Frame Inner { }
 { Red }
}
Frame {
 FrameTransformMatrix { 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 4.0, 5.0, 6.0, 1.0;; }
}
)";

// Must match the id written in the fixture's template. The last two groups of the text form,
// 1234-123456789ABC, become the eight trailing bytes in written order.
const GUID kThing = {0x12345678, 0x1234, 0x1234, {0x12, 0x34, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc}};
const GUID kFirst = {0xaaaaaaaa, 0xbbbb, 0xcccc, {0xdd, 0xdd, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee}};

// A file object with the standard templates, and enumerators from memory.
class XFileTest : public ::testing::Test {
 protected:
  // A failed assertion here skips the test body but still runs TearDown, which is why file_ starts
  // as null and is checked before its release.
  void SetUp() override {
    ASSERT_EQ(DirectXFileCreate(&file_), DXFILE_OK);
    ASSERT_EQ(file_->RegisterTemplates(const_cast<char*>(D3DRM_XTEMPLATES), D3DRM_XTEMPLATE_BYTES), DXFILE_OK);
  }
  void TearDown() override {
    if (file_) file_->Release();
  }
  // The bytes are only borrowed for the call. Callers pass temporaries that die as soon as the
  // assertion around the call ends, so whatever the enumerator reads later has to be held by the
  // library and not by this string.
  HRESULT Open(const std::string& bytes, IDirectXFileEnumObject** out) {
    DXFILELOADMEMORY memory = {const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size())};
    *out = nullptr;
    return file_->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, out);
  }
  // Keeps only the result code. Open clears the pointer first, so the release happens only if the
  // call really handed an enumerator out.
  HRESULT OpenCode(const std::string& bytes) {
    IDirectXFileEnumObject* e = nullptr;
    HRESULT hr = Open(bytes, &e);
    if (e) e->Release();
    return hr;
  }

  IDirectXFile* file_ = nullptr;
};

// Asks for the length first, then for the text. The length counts the terminator, so "Red" gives 4
// and is cut back to 3. A length of 0 must return early, because n - 1 would wrap round to a huge
// size.
std::string Name(IDirectXFileObject* o) {
  DWORD n = 0;
  EXPECT_EQ(o->GetName(nullptr, &n), DXFILE_OK);
  if (n == 0) return "";
  std::string s(n, '?');
  EXPECT_EQ(o->GetName(s.data(), &n), DXFILE_OK);
  s.resize(n - 1);
  return s;
}

// GetType hands out a pointer and not a copy, so use the result while the object is still held.
const GUID& Type(IDirectXFileData* d) {
  const GUID* t = nullptr;
  EXPECT_EQ(d->GetType(&t), DXFILE_OK);
  return *t;
}

TEST_F(XFileTest, EveryEncodingReadsTheSameObjectsDataAndChildren) {
  for (Encoding e : x_test::AllEncodings()) {
    SCOPED_TRACE(x_test::Name(e));
    IDirectXFileEnumObject* objects = nullptr;
    ASSERT_EQ(Open(x_test::Encode(kFixture, e), &objects), DXFILE_OK);
    IDirectXFileData* top[4] = {};
    // The loop variable is a reference to the array's pointer, so each call fills its own slot.
    // Templates are not objects: the four results are the Header, the Material, First and the
    // unnamed Frame, in file order.
    for (IDirectXFileData*& d : top) ASSERT_EQ(objects->GetNextDataObject(&d), DXFILE_OK);
    IDirectXFileData* none = nullptr;
    EXPECT_EQ(objects->GetNextDataObject(&none), DXFILEERR_NOMOREOBJECTS);
    // The objects keep the file's data after the enumerator and the file
    // object are gone.
    objects->Release();

    EXPECT_EQ(Type(top[0]), TID_D3DRMHeader);
    DWORD size = 0;
    void* data = nullptr;
    ASSERT_EQ(top[0]->GetData(nullptr, &size, &data), DXFILE_OK);
    ASSERT_EQ(size, 8u);  // WORD, WORD, DWORD
    // The two WORDs 1 and 0 and the DWORD 1, low byte first and with no padding between them.
    const BYTE header[8] = {1, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(data, header, 8), 0);

    EXPECT_EQ(Type(top[1]), TID_D3DRMMaterial);
    EXPECT_EQ(Name(top[1]), "Red");

    IDirectXFileData* thing = top[2];
    EXPECT_EQ(Type(thing), kThing);
    EXPECT_EQ(Name(thing), "First");
    GUID id{};
    EXPECT_EQ(thing->GetId(&id), DXFILE_OK);
    EXPECT_EQ(id, kFirst);
    ASSERT_EQ(thing->GetData(nullptr, &size, &data), DXFILE_OK);
    // Members lie packed in declaration order: count, three floats because count is 3, a pointer
    // for the string, and the Vector inline. With 8-byte pointers that is 4 + 12 + 8 + 12 = 36.
    EXPECT_EQ(size, 4u + 12u + sizeof(char*) + 12u);
    // Naming a member narrows both the pointer and the size to that member, here 3 floats of 4
    // bytes.
    ASSERT_EQ(thing->GetData("values", &size, &data), DXFILE_OK);
    ASSERT_EQ(size, 12u);
    float values[3];
    std::memcpy(values, data, 12);
    EXPECT_EQ(values[0], 0.5f);
    EXPECT_EQ(values[2], -2.5f);
    ASSERT_EQ(thing->GetData("label", &size, &data), DXFILE_OK);
    // A STRING member is stored as a pointer to its characters, so the pointer is copied out first
    // and then followed.
    const char* label;
    std::memcpy(&label, data, sizeof label);
    EXPECT_STREQ(label, "hello");
    ASSERT_EQ(thing->GetData("where", &size, &data), DXFILE_OK);
    std::memcpy(values, data, 12);
    EXPECT_EQ(values[1], 2.0f);
    EXPECT_EQ(thing->GetData("nothing", &size, &data), DXFILEERR_BADDATAREFERENCE);

    IDirectXFileObject* child = nullptr;
    // The parent keeps the position, so repeated calls step through the children in file order:
    // Inner, then the reference to Red, then the end.
    ASSERT_EQ(thing->GetNextObject(&child), DXFILE_OK);
    EXPECT_EQ(Name(child), "Inner");
    child->Release();
    ASSERT_EQ(thing->GetNextObject(&child), DXFILE_OK);
    IDirectXFileData* as_data = nullptr;
    // A child written as { Red } is a reference and must not pass for data. Callers tell the two
    // kinds apart by which interface the query grants.
    EXPECT_EQ(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&as_data)), E_NOINTERFACE);
    IDirectXFileDataReference* ref = nullptr;
    ASSERT_EQ(child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(&ref)), S_OK);
    IDirectXFileData* red = nullptr;
    // Resolve yields the material itself as a further counted pointer, so red, ref and child each
    // need their own release.
    ASSERT_EQ(ref->Resolve(&red), DXFILE_OK);
    EXPECT_EQ(Name(red), "Red");
    red->Release();
    ref->Release();
    child->Release();
    EXPECT_EQ(thing->GetNextObject(&child), DXFILEERR_NOMOREOBJECTS);

    EXPECT_EQ(Name(top[3]), "");
    ASSERT_EQ(top[3]->GetNextObject(&child), DXFILE_OK);
    ASSERT_EQ(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&as_data)), S_OK);
    EXPECT_EQ(Type(as_data), TID_D3DRMFrameTransformMatrix);
    ASSERT_EQ(as_data->GetData(nullptr, &size, &data), DXFILE_OK);
    ASSERT_EQ(size, 64u);
    // Byte 48 is float 12, the start of the matrix's fourth row, which the fixture sets to 4, 5,
    // 6.
    std::memcpy(values, static_cast<BYTE*>(data) + 48, 12);
    EXPECT_EQ(values[2], 6.0f);
    as_data->Release();
    child->Release();
    for (IDirectXFileData* d : top) d->Release();
  }
}

TEST_F(XFileTest, NamesFitTheBufferOrAreNotWritten) {
  IDirectXFileEnumObject* objects = nullptr;
  ASSERT_EQ(Open(kFixture, &objects), DXFILE_OK);
  IDirectXFileData* d = nullptr;
  objects->GetDataObjectByName("First", &d);
  ASSERT_NE(d, nullptr);
  DWORD n = 0;
  EXPECT_EQ(d->GetName(nullptr, &n), DXFILE_OK);
  EXPECT_EQ(n, 6u);  // with the terminator
  // One byte short of the 6 that "First" needs. The filler shows up a partial write as well as an
  // overrun.
  char small[5] = "xxxx";
  // The length goes in as the buffer's capacity, so it has to be set again after the query above
  // changed it.
  n = sizeof small;
  EXPECT_EQ(d->GetName(small, &n), DXFILEERR_BADVALUE);
  EXPECT_STREQ(small, "xxxx");
  d->Release();
  EXPECT_EQ(objects->GetDataObjectById(kFirst, &d), DXFILE_OK);
  d->Release();
  objects->Release();
}

// The standard block in binary registers the same templates, and a file's
// declaration of a known template keeps the first one's id.
TEST_F(XFileTest, TemplatesRegisterFromBinaryAndKeepTheirFirstDeclaration) {
  // A fresh object is needed because file_ already has the templates from their text form.
  IDirectXFile* other = nullptr;
  ASSERT_EQ(DirectXFileCreate(&other), DXFILE_OK);
  std::string block = x_test::Encode(D3DRM_XTEMPLATES, Encoding::kBinary32);
  ASSERT_EQ(other->RegisterTemplates(block.data(), static_cast<DWORD>(block.size())), DXFILE_OK);
  // The file's own Header has another id and one member, yet the object gives three values. It can
  // only parse, and report the standard id, if the earlier declaration wins.
  const std::string file = R"(xof 0302txt 0032
template Header { <11111111-2222-3333-4444-555555555555> DWORD only; }
Header { 1; 2; 3; }
)";
  DXFILELOADMEMORY memory = {const_cast<char*>(file.data()), static_cast<DWORD>(file.size())};
  IDirectXFileEnumObject* objects = nullptr;
  ASSERT_EQ(other->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &objects), DXFILE_OK);
  IDirectXFileData* d = nullptr;
  ASSERT_EQ(objects->GetNextDataObject(&d), DXFILE_OK);
  EXPECT_EQ(Type(d), TID_D3DRMHeader);
  d->Release();
  objects->Release();
  // Without the standard templates a Header is unknown.
  IDirectXFile* bare = nullptr;
  ASSERT_EQ(DirectXFileCreate(&bare), DXFILE_OK);
  const std::string plain = "xof 0302txt 0032\nHeader { 1; 0; 1; }\n";
  memory = {const_cast<char*>(plain.data()), static_cast<DWORD>(plain.size())};
  EXPECT_EQ(bare->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &objects), DXFILEERR_NOTEMPLATE);
  // The variable still held the enumerator released above, so null here shows that the failing
  // call cleared it.
  EXPECT_EQ(objects, nullptr);
  bare->Release();
  other->Release();
}

TEST_F(XFileTest, FilesAndResourcesAreFoundOrReportedMissing) {
  static const char kModel[] = "xof 0302txt 0032\nHeader { 1; 0; 1; }\n";
  // The table gives type before name, while the load request below gives name before type. The
  // size leaves out the literal's terminator, and the lower-case request shows that case does not
  // matter.
  static const rc::Resource kResources[] = {{"XFILE", "XFILETEST", 0, kModel, sizeof kModel - 1}};
  rc::RegisterModuleResources(kResources, 1);
  DXFILELOADRESOURCE found = {nullptr, "xfiletest", "xfile"};
  IDirectXFileEnumObject* objects = nullptr;
  ASSERT_EQ(file_->CreateEnumObject(&found, DXFILELOAD_FROMRESOURCE, &objects), DXFILE_OK);
  objects->Release();
  DXFILELOADRESOURCE missing = {nullptr, "NONE", "XFILE"};
  EXPECT_EQ(file_->CreateEnumObject(&missing, DXFILELOAD_FROMRESOURCE, &objects), DXFILEERR_RESOURCENOTFOUND);
  EXPECT_EQ(file_->CreateEnumObject(const_cast<char*>("/nonexistent/a.x"), DXFILELOAD_FROMFILE, &objects),
            DXFILEERR_FILENOTFOUND);
}

// Faults in the header, or in how text spells a value, are tried only as text.
struct Damage {
  const char* what;
  std::string file;
  HRESULT code;
  bool binary_twin;  // the fault survives in the binary encoding
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The 16 header bytes are the magic, version, format and float size, four characters each.
const char kMeshHead[] = "xof 0302txt 0032\n";

// Damaged and hostile files fail when the enumeration is made, with their
// code; run under the sanitizers, none reads past its bytes.
TEST_F(XFileTest, DamagedFilesFailWhenTheEnumerationIsMade) {
  const std::string h = kMeshHead;
  // Values too big for their type give BADVALUE: 70000 passes a WORD's 65535, and 1e39 passes a
  // float's 3.4e38. The count 4000000000 fits a DWORD, so it is refused later, as an array the
  // file cannot hold. NaN has its own cases because it compares false with every bound, so a check
  // that only rejects what is below or above a limit would let it through.
  const std::vector<Damage> cases = {
      {"not a .x file", "xyz 0302txt 0032", DXFILEERR_BADFILETYPE, false},
      {"short header", "xof 03", DXFILEERR_BADFILETYPE, false},
      {"version", "xof 0102txt 0032", DXFILEERR_BADFILEVERSION, false},
      {"format", "xof 0302abc 0032", DXFILEERR_BADFILECOMPRESSIONTYPE, false},
      {"float size", "xof 0302txt 0016", DXFILEERR_BADFILEFLOATSIZE, false},
      {"unknown template", h + "Nothing { 1; }", DXFILEERR_NOTEMPLATE, true},
      {"unclosed object", h + "Header { 1; 0; 1;", DXFILEERR_PARSEERROR, true},
      {"too few values", h + "Header { 1; 0; }", DXFILEERR_PARSEERROR, true},
      {"too many values", h + "Header { 1; 0; 1; 7; }", DXFILEERR_PARSEERROR, true},
      {"float for a count", h + "Header { 1.5; 0; 1; }", DXFILEERR_BADVALUE, true},
      {"WORD out of range", h + "Header { 70000; 0; 1; }", DXFILEERR_BADVALUE, true},
      {"negative count", h + "Mesh { -1; 0; }", DXFILEERR_BADVALUE, false},
      {"nan count", h + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; +nan; }", DXFILEERR_BADVALUE, false},
      {"nan indices, no vertices", h + "Mesh { 0;; 1; 3; +nan, +nan, +nan;; }", DXFILEERR_BADVALUE, false},
      {"infinite count", h + "Mesh { inf; }", DXFILEERR_BADVALUE, false},
      {"huge count", h + "Mesh { 1e300; }", DXFILEERR_BADVALUE, false},
      {"count beyond 64 bits", h + "Mesh { 99999999999999999999; }", DXFILEERR_BADVALUE, false},
      {"count larger than the file", h + "Mesh { 4000000000; 0;0;0;; 0;; }", DXFILEERR_BADARRAYSIZE, true},
      {"float beyond a float", h + "Material { 1e39; 0; 0; 1;; 5; 0;0;0;; 0;0;0;; }", DXFILEERR_BADVALUE, false},
      {"stray characters", h + std::string(20000, '@'), DXFILEERR_PARSEERROR, false},
      {"unclosed string", h + "TextureFilename { \"abc; }", DXFILEERR_PARSEERROR, false},
      {"bad guid", h + "template T { <1234> DWORD a; }", DXFILEERR_PARSEERROR, false},
      {"self-referring template", h + "template T { <12345678-1234-1234-1234-123456789ABC> T a; }",
       DXFILEERR_NOTEMPLATE, true},
      {"array sized by a later member", h + "template T { array DWORD a[n]; DWORD n; }", DXFILEERR_BADARRAYSIZE,
       true},
      {"empty reference", h + "Frame { { } }", DXFILEERR_PARSEERROR, true},
      {"nesting 10,000 deep", h + Repeat("Frame {", 10000) + Repeat("}", 10000), DXFILEERR_PARSEERROR, true},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    EXPECT_EQ(OpenCode(d.file), d.code);
    if (d.binary_twin) {
      EXPECT_EQ(OpenCode(x_test::Encode(d.file, Encoding::kBinary32)), d.code);
    }
  }
}

// Binary lists and compressed blocks cut short or claiming more than they
// hold.
TEST_F(XFileTest, DamagedBinaryAndCompressedFilesFail) {
  const std::string good = x_test::Encode(kFixture, Encoding::kBinary32);
  ASSERT_EQ(OpenCode(good), DXFILE_OK);
  // The cuts range from one lost byte to one byte past the 16-byte header. The code depends on
  // where the cut falls, so any failure will do.
  for (size_t cut : {good.size() - 1, good.size() - 7, size_t{40}, size_t{17}}) {
    SCOPED_TRACE(cut);
    EXPECT_NE(OpenCode(good.substr(0, cut)), DXFILE_OK);
  }
  // A float list of 2^30 floats in a few bytes.
  std::string list = "xof 0302bin 0032";
  const uint16_t name = 1;
  list.append(reinterpret_cast<const char*>(&name), 2);
  uint32_t n = 4;
  list.append(reinterpret_cast<const char*>(&n), 4);
  list += "Mesh";
  const uint16_t brace = 10, floats = 7;
  list.append(reinterpret_cast<const char*>(&brace), 2);
  list.append(reinterpret_cast<const char*>(&floats), 2);
  // 2^30 floats take 2^32 bytes, which wraps to 0 in 32 bits, so a size check done in that width
  // would accept the list.
  n = 1u << 30;
  list.append(reinterpret_cast<const char*>(&n), 4);
  EXPECT_EQ(OpenCode(list), DXFILEERR_BADFILE);

  const std::string zipped = x_test::Encode(kFixture, Encoding::kBinaryZip);
  ASSERT_EQ(OpenCode(zipped), DXFILE_OK);
  EXPECT_EQ(OpenCode(zipped.substr(0, zipped.size() - 3)), DXFILEERR_BADFILE);
  std::string wrong_size = zipped;
  // The stated inflated size follows the 16-byte header. One flipped bit makes it disagree with
  // what the blocks really hold.
  wrong_size[16] ^= 0x40;
  EXPECT_EQ(OpenCode(wrong_size), DXFILEERR_BADFILE);
  std::string no_signature = zipped;
  // The first block's signature starts here, after the stated size and the block's own lengths.
  no_signature[24] = 'X';
  EXPECT_EQ(OpenCode(no_signature), DXFILEERR_BADFILE);
  // Blocks that would inflate far beyond the stated size stop at it.
  std::string bomb = "xof 0303tzip0032" + x_test::Compress(std::string(1 << 20, ' '));
  // The blocks hold 1,048,576 spaces, but the size patched in at byte 16 says 1000.
  uint32_t small = 1000;
  std::memcpy(&bomb[16], &small, 4);
  EXPECT_EQ(OpenCode(bomb), DXFILEERR_BADFILE);
}

// A file of many siblings and long names reads in a loop, without deep
// recursion or fixed buffers.
TEST_F(XFileTest, LongSiblingChainsAndLongNamesRead) {
  std::string file = kMeshHead;
  const std::string long_name(600, 'n');
  file += "Frame " + long_name + " {";
  for (int i = 0; i < 100000; ++i) file += "Frame{}";
  file += "}";
  for (Encoding e : {Encoding::kText, Encoding::kBinary32}) {
    IDirectXFileEnumObject* objects = nullptr;
    ASSERT_EQ(Open(x_test::Encode(file, e), &objects), DXFILE_OK);
    IDirectXFileData* top = nullptr;
    ASSERT_EQ(objects->GetNextDataObject(&top), DXFILE_OK);
    EXPECT_EQ(Name(top), long_name);
    int children = 0;
    IDirectXFileObject* child = nullptr;
    // Any code but success ends the loop, so the exact count below is what tells a full walk from
    // an early failure.
    while (top->GetNextObject(&child) == DXFILE_OK) {
      ++children;
      child->Release();
    }
    EXPECT_EQ(children, 100000);
    top->Release();
    objects->Release();
  }
}

}  // namespace
