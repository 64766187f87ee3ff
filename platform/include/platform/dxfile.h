// The DirectX file interface as the system's code sees it: .x files read
// through a file object whose registered templates give the data objects
// their layout.
//
// A file is read whole and checked when its enumerator is created
// (CreateEnumObject): every encoding (text, binary and their compressed
// forms, 32- or 64-bit floats), every template the file declares (which
// counts for that file only), and every data object against its template.
// A damaged file fails there with its code; the enumerator then only walks
// what was read. Data objects hand out their data packed member by member
// in the template's order: WORD 2 bytes, DWORD 4, FLOAT 4 (also from a file
// of 64-bit floats), DOUBLE 8, CHAR and UCHAR 1, a string as a pointer to a
// zero-terminated copy; arrays element after element.
#pragma once

#include "platform/com.h"

// ---- result codes -------------------------------------------------------------
#define DXFILE_OK 0
#define DXFILEERR_BADOBJECT MAKE_HRESULT(1, 0x876, 850)
#define DXFILEERR_BADVALUE MAKE_HRESULT(1, 0x876, 851)
#define DXFILEERR_BADTYPE MAKE_HRESULT(1, 0x876, 852)
#define DXFILEERR_BADSTREAMHANDLE MAKE_HRESULT(1, 0x876, 853)
#define DXFILEERR_BADALLOC MAKE_HRESULT(1, 0x876, 854)
#define DXFILEERR_NOTFOUND MAKE_HRESULT(1, 0x876, 855)
#define DXFILEERR_NOTDONEYET MAKE_HRESULT(1, 0x876, 856)
#define DXFILEERR_FILENOTFOUND MAKE_HRESULT(1, 0x876, 857)
#define DXFILEERR_RESOURCENOTFOUND MAKE_HRESULT(1, 0x876, 858)
#define DXFILEERR_URLNOTFOUND MAKE_HRESULT(1, 0x876, 859)
#define DXFILEERR_BADRESOURCE MAKE_HRESULT(1, 0x876, 860)
#define DXFILEERR_BADFILETYPE MAKE_HRESULT(1, 0x876, 861)
#define DXFILEERR_BADFILEVERSION MAKE_HRESULT(1, 0x876, 862)
#define DXFILEERR_BADFILEFLOATSIZE MAKE_HRESULT(1, 0x876, 863)
#define DXFILEERR_BADFILECOMPRESSIONTYPE MAKE_HRESULT(1, 0x876, 864)
#define DXFILEERR_BADFILE MAKE_HRESULT(1, 0x876, 865)
#define DXFILEERR_PARSEERROR MAKE_HRESULT(1, 0x876, 866)
#define DXFILEERR_NOTEMPLATE MAKE_HRESULT(1, 0x876, 867)
#define DXFILEERR_BADARRAYSIZE MAKE_HRESULT(1, 0x876, 868)
#define DXFILEERR_BADDATAREFERENCE MAKE_HRESULT(1, 0x876, 869)
#define DXFILEERR_INTERNALERROR MAKE_HRESULT(1, 0x876, 870)
#define DXFILEERR_NOMOREOBJECTS MAKE_HRESULT(1, 0x876, 871)
#define DXFILEERR_BADINTRINSICS MAKE_HRESULT(1, 0x876, 872)
#define DXFILEERR_NOMORESTREAMHANDLES MAKE_HRESULT(1, 0x876, 873)
#define DXFILEERR_NOMOREDATA MAKE_HRESULT(1, 0x876, 874)
#define DXFILEERR_BADCACHEFILE MAKE_HRESULT(1, 0x876, 875)
#define DXFILEERR_NOINTERNET MAKE_HRESULT(1, 0x876, 876)

// ---- where a file comes from -----------------------------------------------------
typedef DWORD DXFILELOADOPTIONS;
#define DXFILELOAD_FROMFILE 0x00L
#define DXFILELOAD_FROMRESOURCE 0x01L
#define DXFILELOAD_FROMMEMORY 0x02L
#define DXFILELOAD_FROMSTREAM 0x04L
#define DXFILELOAD_FROMURL 0x08L

// A resource of the module (NULL: the program's own), by name and type.
struct DXFILELOADRESOURCE {
  HMODULE hModule;
  LPCSTR lpName;
  LPCSTR lpType;
};
typedef DXFILELOADRESOURCE* LPDXFILELOADRESOURCE;

// Bytes in memory; they must stay valid only during CreateEnumObject.
struct DXFILELOADMEMORY {
  LPVOID lpMemory;
  DWORD dSize;
};
typedef DXFILELOADMEMORY* LPDXFILELOADMEMORY;

typedef DWORD DXFILEFORMAT;
#define DXFILEFORMAT_BINARY 0
#define DXFILEFORMAT_TEXT 1
#define DXFILEFORMAT_COMPRESSED 2

// ---- interfaces ---------------------------------------------------------------
struct IDirectXFileEnumObject;
struct IDirectXFileSaveObject;
struct IDirectXFileObject;
struct IDirectXFileData;
struct IDirectXFileDataReference;
struct IDirectXFileBinary;
typedef IDirectXFileEnumObject* LPDIRECTXFILEENUMOBJECT;
typedef IDirectXFileSaveObject* LPDIRECTXFILESAVEOBJECT;
typedef IDirectXFileObject* LPDIRECTXFILEOBJECT;
typedef IDirectXFileData* LPDIRECTXFILEDATA;
typedef IDirectXFileDataReference* LPDIRECTXFILEDATAREFERENCE;
typedef IDirectXFileBinary* LPDIRECTXFILEBINARY;

struct IDirectXFile : public IUnknown {
  // pvSource is a file name (DXFILELOAD_FROMFILE), a DXFILELOADRESOURCE or a
  // DXFILELOADMEMORY. DXFILEERR_FILENOTFOUND or DXFILEERR_RESOURCENOTFOUND
  // when there is nothing to read; the file's own fault otherwise
  // (DXFILEERR_BADFILETYPE, DXFILEERR_BADFILEVERSION,
  // DXFILEERR_BADFILEFLOATSIZE, DXFILEERR_BADFILECOMPRESSIONTYPE,
  // DXFILEERR_BADFILE, DXFILEERR_PARSEERROR, DXFILEERR_NOTEMPLATE,
  // DXFILEERR_BADARRAYSIZE, DXFILEERR_BADVALUE).
  virtual HRESULT CreateEnumObject(LPVOID pvSource, DXFILELOADOPTIONS dwLoadOptions,
                                   LPDIRECTXFILEENUMOBJECT* ppEnumObj) = 0;
  // Saving is not there: DXFILEERR_NOTDONEYET.
  virtual HRESULT CreateSaveObject(LPCSTR szFileName, DXFILEFORMAT dwFileFormat,
                                   LPDIRECTXFILESAVEOBJECT* ppSaveObj) = 0;
  // Adds the templates declared in a .x stream of any encoding to those
  // every later enumerator of this file object knows. A template whose name
  // is known already keeps its first declaration.
  virtual HRESULT RegisterTemplates(LPVOID pvData, DWORD cbSize) = 0;
};
typedef IDirectXFile* LPDIRECTXFILE;

struct IDirectXFileEnumObject : public IUnknown {
  // The top-level data objects in file order; DXFILEERR_NOMOREOBJECTS after
  // the last.
  virtual HRESULT GetNextDataObject(LPDIRECTXFILEDATA* ppDataObj) = 0;
  // A data object anywhere in the file, by its GUID or its name.
  virtual HRESULT GetDataObjectById(REFGUID rguid, LPDIRECTXFILEDATA* ppDataObj) = 0;
  virtual HRESULT GetDataObjectByName(LPCSTR szName, LPDIRECTXFILEDATA* ppDataObj) = 0;
};

struct IDirectXFileSaveObject : public IUnknown {};

struct IDirectXFileObject : public IUnknown {
  // Without a buffer *pdwBufLen becomes the name's length with its
  // terminator (0 for an object without a name). With one, the name is
  // copied when *pdwBufLen leaves room for it, else DXFILEERR_BADVALUE and
  // nothing is written.
  virtual HRESULT GetName(LPSTR pstrNameBuf, LPDWORD pdwBufLen) = 0;
  // The object's own GUID, or GUID_NULL when the file gives none.
  virtual HRESULT GetId(GUID* pGuid) = 0;
};

struct IDirectXFileData : public IDirectXFileObject {
  // The whole data (szMember NULL) or one member's, by name:
  // DXFILEERR_BADDATAREFERENCE for a member the template lacks. The data
  // lives as long as the object.
  virtual HRESULT GetData(LPCSTR szMember, DWORD* pcbSize, void** ppvData) = 0;
  // The template's GUID; the pointer lives as long as the object.
  virtual HRESULT GetType(const GUID** ppguid) = 0;
  // The children in file order: data objects, references and binary
  // objects; DXFILEERR_NOMOREOBJECTS after the last.
  virtual HRESULT GetNextObject(LPDIRECTXFILEOBJECT* ppChildObj) = 0;
  // Building files is not there: DXFILEERR_NOTDONEYET.
  virtual HRESULT AddDataObject(LPDIRECTXFILEDATA pDataObj) = 0;
  virtual HRESULT AddDataReference(LPCSTR szRef, const GUID* pguidRef) = 0;
  virtual HRESULT AddBinaryObject(LPCSTR szName, const GUID* pguid, LPCSTR szMimeType, LPVOID pvData,
                                  DWORD cbSize) = 0;
};

struct IDirectXFileDataReference : public IDirectXFileObject {
  // The data object referred to; DXFILEERR_NOTFOUND when the file has none
  // of that name (or GUID).
  virtual HRESULT Resolve(LPDIRECTXFILEDATA* ppDataObj) = 0;
};

struct IDirectXFileBinary : public IDirectXFileObject {
  virtual HRESULT GetSize(DWORD* pcbSize) = 0;
  virtual HRESULT GetMimeType(LPCSTR* pszMimeType) = 0;
  // Copies the next bytes; DXFILEERR_NOMOREDATA once all were read.
  virtual HRESULT Read(LPVOID pvData, DWORD cbSize, LPDWORD pcbRead) = 0;
};

HRESULT DirectXFileCreate(LPDIRECTXFILE* lplpDirectXFile);

// ---- interface ids ------------------------------------------------------------
inline constexpr IID IID_IDirectXFile = {0x3d82ab40, 0x62da, 0x11cf, {0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33}};
inline constexpr IID IID_IDirectXFileEnumObject = {
    0x3d82ab41, 0x62da, 0x11cf, {0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33}};
inline constexpr IID IID_IDirectXFileSaveObject = {
    0x3d82ab42, 0x62da, 0x11cf, {0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33}};
inline constexpr IID IID_IDirectXFileObject = {
    0x3d82ab43, 0x62da, 0x11cf, {0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33}};
inline constexpr IID IID_IDirectXFileData = {
    0x3d82ab44, 0x62da, 0x11cf, {0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33}};
inline constexpr IID IID_IDirectXFileDataReference = {
    0x3d82ab45, 0x62da, 0x11cf, {0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33}};
inline constexpr IID IID_IDirectXFileBinary = {
    0x3d82ab46, 0x62da, 0x11cf, {0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33}};

// ---- the standard templates ---------------------------------------------------------
// The templates of the .x format (Header to RightHanded), and those that
// exported files commonly use (skinning, vertex duplication, FVF and
// declared vertex data, animation ticks, effect instances), as one .x stream
// for RegisterTemplates.
extern const char D3DRM_XTEMPLATES[];
extern const DWORD D3DRM_XTEMPLATE_BYTES;

// Template ids of the standard templates.
#define DXFILE_TID(name, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7) \
  inline constexpr GUID name = {d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}}
DXFILE_TID(TID_D3DRMHeader, 0x3d82ab43, 0x62da, 0x11cf, 0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33);
DXFILE_TID(TID_D3DRMMesh, 0x3d82ab44, 0x62da, 0x11cf, 0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33);
DXFILE_TID(TID_D3DRMFrame, 0x3d82ab46, 0x62da, 0x11cf, 0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33);
DXFILE_TID(TID_D3DRMMaterial, 0x3d82ab4d, 0x62da, 0x11cf, 0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33);
DXFILE_TID(TID_D3DRMAnimation, 0x3d82ab4f, 0x62da, 0x11cf, 0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33);
DXFILE_TID(TID_D3DRMAnimationSet, 0x3d82ab50, 0x62da, 0x11cf, 0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33);
DXFILE_TID(TID_D3DRMVector, 0x3d82ab5e, 0x62da, 0x11cf, 0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33);
DXFILE_TID(TID_D3DRMMeshFace, 0x3d82ab5f, 0x62da, 0x11cf, 0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33);
DXFILE_TID(TID_D3DRMMeshTextureCoords, 0xf6f23f40, 0x7686, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DXFILE_TID(TID_D3DRMFrameTransformMatrix, 0xf6f23f41, 0x7686, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DXFILE_TID(TID_D3DRMMeshMaterialList, 0xf6f23f42, 0x7686, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DXFILE_TID(TID_D3DRMMeshNormals, 0xf6f23f43, 0x7686, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DXFILE_TID(TID_D3DRMCoords2d, 0xf6f23f44, 0x7686, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DXFILE_TID(TID_D3DRMMatrix4x4, 0xf6f23f45, 0x7686, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DXFILE_TID(TID_D3DRMColorRGBA, 0x35ff44e0, 0x6c7c, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DXFILE_TID(TID_D3DRMColorRGB, 0xd3e16e81, 0x7835, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DXFILE_TID(TID_D3DRMIndexedColor, 0x1630b820, 0x7842, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DXFILE_TID(TID_D3DRMMeshVertexColors, 0x1630b821, 0x7842, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DXFILE_TID(TID_D3DRMMaterialWrap, 0x4885ae60, 0x78e8, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DXFILE_TID(TID_D3DRMBoolean, 0x4885ae61, 0x78e8, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DXFILE_TID(TID_D3DRMMeshFaceWraps, 0x4885ae62, 0x78e8, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DXFILE_TID(TID_D3DRMBoolean2d, 0x4885ae63, 0x78e8, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DXFILE_TID(TID_D3DRMTimedFloatKeys, 0xf406b180, 0x7b3b, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DXFILE_TID(TID_D3DRMAnimationOptions, 0xe2bf56c0, 0x840f, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DXFILE_TID(TID_D3DRMInlineData, 0x3a23eea0, 0x94b1, 0x11d0, 0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33);
DXFILE_TID(TID_D3DRMUrl, 0x3a23eea1, 0x94b1, 0x11d0, 0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33);
DXFILE_TID(TID_D3DRMProgressiveMesh, 0x8a63c360, 0x997d, 0x11d0, 0x94, 0x1c, 0x00, 0x80, 0xc8, 0x0c, 0xfa, 0x7b);
DXFILE_TID(TID_D3DRMExternalVisual, 0x98116aa0, 0xbdba, 0x11d1, 0x82, 0xc0, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x71);
DXFILE_TID(TID_D3DRMStringProperty, 0x7f0f21e0, 0xbfe1, 0x11d1, 0x82, 0xc0, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x71);
DXFILE_TID(TID_D3DRMPropertyBag, 0x7f0f21e1, 0xbfe1, 0x11d1, 0x82, 0xc0, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x71);
DXFILE_TID(TID_D3DRMRightHanded, 0x7f5d5ea0, 0xd53a, 0x11d1, 0x82, 0xc0, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x71);
DXFILE_TID(TID_D3DRMTextureFilename, 0xa42790e1, 0x7810, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DXFILE_TID(TID_D3DRMFloatKeys, 0x10dd46a9, 0x775b, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DXFILE_TID(TID_D3DRMAnimationKey, 0x10dd46a8, 0x775b, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DXFILE_TID(TID_D3DRMGuid, 0xa42790e0, 0x7810, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
#undef DXFILE_TID
