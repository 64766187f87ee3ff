/*
 * Sets up COM, a DirectMusic loader and a performance, then turns file names, program resources
 * and motif names into music objects built on those two. The creating calls first check that both
 * pointers are set, so Initialize comes before them. A name goes through WideMusicName into a
 * local buffer and the loader returns an interface; segments and scripts are then wrapped in
 * objects that take over that reference, while chord maps, styles and motif segments reach the
 * caller as bare interfaces.
 */
#include "audio/music_manager.h"

#include <new>

#include "audio/music_names.h"
#include "platform/dsound.h"
#include "platform/dxtrace.h"
#include "shell/debug_output.h"

namespace {

const char kSource[] = "musicutil";

// The loader hands out an object of the class asked for through the
// interface asked for.
template <class T>
HRESULT LoadFromFile(IDirectMusicLoader8* loader, REFGUID clsid, REFIID iid, const WCHAR* name, T** out) {
  // The cast hides the type from the compiler, so iid must name the very interface that T is; a
  // mismatched pair would compile and hand back a pointer with the wrong method table.
  return loader->LoadObjectFromFile(clsid, iid, name, reinterpret_cast<void**>(out));
}

}  // namespace

MusicManager::MusicManager() : m_bComInitialized(FALSE), m_pLoader(nullptr), m_pPerformance(nullptr) {
  // COM must be running before Initialize calls CoCreateInstance. The outcome is kept because each
  // successful CoInitialize, S_FALSE for an already initialized thread included, needs one
  // CoUninitialize, and a failed one needs none.
  m_bComInitialized = SUCCEEDED(CoInitialize(nullptr));
}

MusicManager::~MusicManager() {
  // The interfaces go first: after CoUninitialize the libraries behind them may be unloaded, and a
  // Release would then call into code that is gone.
  Release();
  if (m_bComInitialized) CoUninitialize();
}

// Each pointer is tested and then cleared, so this works on a half-built manager, where only the
// loader exists, and may run repeatedly: at the start of Initialize and again in the destructor.
void MusicManager::Release() {
  if (m_pLoader) {
    m_pLoader->Release();
    m_pLoader = nullptr;
  }
  if (m_pPerformance) {
    // Everything stops at once before the performance closes.
    m_pPerformance->Stop(nullptr, nullptr, 0, 0);
    // CloseDown undoes InitAudio and has to come while the performance is still held, before its
    // last reference goes.
    m_pPerformance->CloseDown();
    m_pPerformance->Release();
    m_pPerformance = nullptr;
  }
}

HRESULT MusicManager::Initialize(HWND hWnd, DWORD dwPChannels, DWORD dwDefaultPathType) {
  // A second call (after a failed first one, say) starts afresh rather than
  // dropping the objects it made before.
  Release();
  HRESULT hr = CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                                reinterpret_cast<void**>(&m_pLoader));
  if (FAILED(hr)) return DXTraceA(kSource, __LINE__, hr, "CoCreateInstance", TRUE);
  hr = CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC, IID_IDirectMusicPerformance8,
                        reinterpret_cast<void**>(&m_pPerformance));
  if (FAILED(hr)) return DXTraceA(kSource, __LINE__, hr, "CoCreateInstance", TRUE);
  // With null for both interface pointers the performance makes its own DirectMusic and
  // DirectSound objects. When this call fails the loader and performance stay set; the next
  // Initialize or the destructor releases them.
  hr = m_pPerformance->InitAudio(nullptr, nullptr, hWnd, dwDefaultPathType, dwPChannels, DMUS_AUDIOF_ALL, nullptr);
  // A missing sound driver is handed back unchanged and only noted in the debug output, so the
  // caller can tell it from the traced failures.
  if (hr == DSERR_NODRIVER) {
    DebugPrintf("Warning: No sound card found\n");
    return hr;
  }
  if (FAILED(hr)) return DXTraceA(kSource, __LINE__, hr, "InitAudio", TRUE);
  return S_OK;
}

// Needs only the loader. The directory applies to all object types, and the final FALSE keeps what
// the loader already knows about objects.
HRESULT MusicManager::SetSearchDirectory(const char* strMediaPath) {
  if (!m_pLoader) return E_UNEXPECTED;
  WCHAR wide[MAX_PATH];
  if (HRESULT hr = WideMusicName(strMediaPath, wide); FAILED(hr)) return hr;
  return m_pLoader->SetSearchDirectory(GUID_DirectMusicAllTypes, wide, FALSE);
}

IDirectMusicAudioPath8* MusicManager::GetDefaultAudioPath() {
  IDirectMusicAudioPath8* path = nullptr;
  if (!m_pPerformance) return nullptr;
  // The path arrives with a reference that the caller must release. It starts as null, so a failed
  // call does not return a stray pointer.
  m_pPerformance->GetDefaultAudioPath(&path);
  return path;
}

void MusicManager::CollectGarbage() {
  if (m_pLoader) m_pLoader->CollectGarbage();
}

// The loaded segment becomes the caller's MusicSegment; a failure of the MIDI
// parameter or the download returns with the caller owning it.
HRESULT MusicManager::WrapSegment(MusicSegment** ppSegment, IDirectMusicSegment8* pSegment, BOOL bDownloadNow,
                                  BOOL bIsMidiFile) {
  *ppSegment = new (std::nothrow) MusicSegment(m_pPerformance, m_pLoader, pSegment);
  if (!*ppSegment) {
    // Without a wrapper nobody would own the segment, so both references are dropped here: the
    // loader's first, while ours still keeps the pointer valid, then our own.
    m_pLoader->ReleaseObjectByUnknown(pSegment);
    pSegment->Release();
    return E_OUTOFMEMORY;
  }
  HRESULT hr;
  if (bIsMidiFile) {
    // This has to precede the download, because it decides how the instruments of a MIDI file are
    // chosen. 0xFFFFFFFF addresses all track groups.
    hr = pSegment->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, nullptr);
    if (FAILED(hr)) return DXTraceA(kSource, __LINE__, hr, "SetParam", TRUE);
  }
  if (bDownloadNow) {
    // A null path lets the segment pick its target: its own audio path if it has one, else the
    // performance. When bDownloadNow is FALSE the caller must call Download before Play, which
    // otherwise answers E_FAIL.
    hr = (*ppSegment)->Download(nullptr);
    if (FAILED(hr)) return DXTraceA(kSource, __LINE__, hr, "Download", TRUE);
  }
  return S_OK;
}

HRESULT MusicManager::CreateSegmentFromFile(MusicSegment** ppSegment, const char* strFileName, BOOL bDownloadNow,
                                            BOOL bIsMidiFile) {
  if (!m_pLoader || !m_pPerformance) return E_UNEXPECTED;
  if (!ppSegment) return E_INVALIDARG;
  WCHAR wide[MAX_PATH];
  if (HRESULT hr = WideMusicName(strFileName, wide); FAILED(hr)) return hr;
  IDirectMusicSegment8* pSegment = nullptr;
  HRESULT hr = LoadFromFile(m_pLoader, CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, wide, &pSegment);
  // A file that cannot be opened is returned untraced, so callers can probe for a file and test
  // for this code.
  if (hr == DMUS_E_LOADER_FAILEDOPEN) return hr;
  if (FAILED(hr)) return DXTraceA(kSource, __LINE__, hr, "LoadObjectFromFile", TRUE);
  return WrapSegment(ppSegment, pSegment, bDownloadNow, bIsMidiFile);
}

HRESULT MusicManager::CreateSegmentFromResource(MusicSegment** ppSegment, const char* strResource,
                                                const char* strResourceType, BOOL bDownloadNow, BOOL bIsMidiFile) {
  if (!m_pLoader || !m_pPerformance) return E_UNEXPECTED;
  if (!ppSegment || !strResource || !strResourceType) return E_INVALIDARG;
  // A null module means the program's own executable. The resource name stays 8-bit text and does
  // not pass through WideMusicName, so its length limit does not apply here.
  HRSRC hres = FindResourceA(nullptr, strResource, strResourceType);
  if (!hres) return E_FAIL;
  HGLOBAL hData = LoadResource(nullptr, hres);
  if (!hData) return E_FAIL;
  DWORD size = SizeofResource(nullptr, hres);

  // The module's resources stay for the whole run, so the data is not copied.
  DMUS_OBJECTDESC desc = {};
  desc.dwSize = sizeof desc;
  // The flags tell the loader which fields of the descriptor to read: the class and the memory
  // block. The fields left at zero are ignored.
  desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_MEMORY;
  desc.guidClass = CLSID_DirectMusicSegment;
  desc.llMemLength = static_cast<LONGLONG>(size);
  desc.pbMemData = static_cast<LPBYTE>(hData);
  IDirectMusicSegment8* pSegment = nullptr;
  HRESULT hr = m_pLoader->GetObject(&desc, IID_IDirectMusicSegment8, reinterpret_cast<void**>(&pSegment));
  if (hr == DMUS_E_LOADER_FAILEDOPEN) return hr;
  if (FAILED(hr)) return DXTraceA(kSource, __LINE__, hr, "LoadObjectFromFile", TRUE);
  return WrapSegment(ppSegment, pSegment, bDownloadNow, bIsMidiFile);
}

HRESULT MusicManager::CreateScriptFromFile(MusicScript** ppScript, const char* strFileName) {
  if (!m_pLoader || !m_pPerformance) return E_UNEXPECTED;
  if (!ppScript) return E_INVALIDARG;
  WCHAR wide[MAX_PATH];
  if (HRESULT hr = WideMusicName(strFileName, wide); FAILED(hr)) return hr;
  IDirectMusicScript* pScript = nullptr;
  HRESULT hr = LoadFromFile(m_pLoader, CLSID_DirectMusicScript, IID_IDirectMusicScript, wide, &pScript);
  if (FAILED(hr)) return DXTraceA(kSource, __LINE__, hr, "LoadObjectFromFile", FALSE);
  // The script must be bound to the performance before any routine can be called, so the wrapper
  // is made only after this succeeds.
  hr = pScript->Init(m_pPerformance, nullptr);
  if (FAILED(hr)) {
    // The script that did not start is let go, not left with the loader.
    m_pLoader->ReleaseObjectByUnknown(pScript);
    pScript->Release();
    return DXTraceA(kSource, __LINE__, hr, "Init", TRUE);
  }
  *ppScript = new (std::nothrow) MusicScript(m_pPerformance, m_pLoader, pScript);
  if (!*ppScript) {
    m_pLoader->ReleaseObjectByUnknown(pScript);
    pScript->Release();
    return E_OUTOFMEMORY;
  }
  // This is the code from Init, so a success code other than S_OK reaches the caller.
  return hr;
}

// A chord map or style goes straight into the caller's pointer, untraced.
template <class T>
HRESULT MusicManager::LoadNamed(REFGUID clsid, REFIID iid, const char* strFileName, T** out) {
  if (!m_pLoader || !m_pPerformance) return E_UNEXPECTED;
  if (!out) return E_INVALIDARG;
  WCHAR wide[MAX_PATH];
  if (HRESULT hr = WideMusicName(strFileName, wide); FAILED(hr)) return hr;
  return LoadFromFile(m_pLoader, clsid, iid, wide, out);
}

// LoadNamed makes all the checks; T follows from the type of ppChordMap, which must agree with the
// interface id given here.
HRESULT MusicManager::CreateChordMapFromFile(IDirectMusicChordMap** ppChordMap, const char* strFileName) {
  return LoadNamed(CLSID_DirectMusicChordMap, IID_IDirectMusicChordMap, strFileName, ppChordMap);
}

HRESULT MusicManager::CreateStyleFromFile(IDirectMusicStyle8** ppStyle, const char* strFileName) {
  return LoadNamed(CLSID_DirectMusicStyle, IID_IDirectMusicStyle8, strFileName, ppStyle);
}

HRESULT MusicManager::CreateSegmentFromMotif(IDirectMusicSegment8** ppSegment, const char* strStyleFileName,
                                             const char* strMotifName) {
  if (!m_pLoader || !m_pPerformance) return E_UNEXPECTED;
  if (!ppSegment) return E_INVALIDARG;
  WCHAR wideStyle[MAX_PATH], wideMotif[MAX_PATH];
  // Both names are checked before anything is loaded, so a bad motif name does not cost a style
  // load. CreateStyleFromFile widens the style name again for itself.
  if (HRESULT hr = WideMusicName(strStyleFileName, wideStyle); FAILED(hr)) return hr;
  if (HRESULT hr = WideMusicName(strMotifName, wideMotif); FAILED(hr)) return hr;
  IDirectMusicStyle8* pStyle = nullptr;
  HRESULT hr = CreateStyleFromFile(&pStyle, strStyleFileName);
  if (FAILED(hr)) return DXTraceA(kSource, __LINE__, hr, "CreateStyleFromFile", TRUE);
  if (!pStyle) return S_OK;

  IDirectMusicSegment* pMotif = nullptr;
  hr = pStyle->GetMotif(wideMotif, &pMotif);
  // The style is released before the result is looked at, so that the failing returns below do not
  // leak it. The motif holds a reference of its own.
  pStyle->Release();
  if (FAILED(hr)) return DXTraceA(kSource, __LINE__, hr, "GetMotif", TRUE);
  // A success code with no motif is turned into E_POINTER, since the QueryInterface below needs an
  // object.
  if (!pMotif) return DXTraceA(kSource, __LINE__, E_POINTER, "GetMotif", TRUE);
  // The caller gets its own reference through the asked interface (or the
  // failure); the motif's own reference goes.
  hr = pMotif->QueryInterface(IID_IDirectMusicSegment8, reinterpret_cast<void**>(ppSegment));
  pMotif->Release();
  return hr;
}
