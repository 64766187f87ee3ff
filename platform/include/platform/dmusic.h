// DirectMusic as the system's code sees it: the loader, the performance, its
// audio paths, segments and segment states, scripts, styles and chord maps,
// with their published names and values.
#pragma once

#include "platform/com.h"

// Forward declarations are enough here because these three types appear below only as pointers;
// code that calls through them needs their full definitions.
struct IDirectSound;
struct IDirectMusic;
struct IStream;

// Music time counts ticks, so its real length follows the tempo; reference time counts
// 100-nanosecond units. At 120 beats per minute a quarter note is 768 ticks, or 5,000,000
// reference units.
typedef LONG MUSIC_TIME;
typedef LONGLONG REFERENCE_TIME;

// Music time runs in these ticks per quarter note.
#define DMUS_PPQ 768

// ---- result codes -----------------------------------------------------------------
#define DMUS_E_LOADER_NOCLASSID ((HRESULT)0x88781180)
// The top bit makes FAILED() true; 0x88781181 splits into severity 1, facility 0x878 (the one
// DirectSound uses) and code 0x1181. The cast is needed because the literal does not fit a signed
// 32-bit value.
#define DMUS_E_LOADER_BADPATH ((HRESULT)0x88781181)
#define DMUS_E_LOADER_FAILEDOPEN ((HRESULT)0x88781182)
#define DMUS_E_LOADER_FORMATNOTSUPPORTED ((HRESULT)0x88781183)
#define DMUS_E_LOADER_FAILEDCREATE ((HRESULT)0x88781184)
#define DMUS_E_LOADER_OBJECTNOTFOUND ((HRESULT)0x88781185)
#define DMUS_E_LOADER_NOFILENAME ((HRESULT)0x88781186)
#define DMUS_E_INVALIDFILE ((HRESULT)0x88781165)
#define DMUS_E_NOT_INIT ((HRESULT)0x88781129)
#define DMUS_E_ALREADY_INITED ((HRESULT)0x88781087)
#define DMUS_E_TRACK_NOT_FOUND ((HRESULT)0x88781175)
#define DMUS_E_TYPE_UNSUPPORTED ((HRESULT)0x88781178)
#define DMUS_E_NOT_FOUND ((HRESULT)0x88781194)
#define DMUS_E_SYNTHNOTCONFIGURED ((HRESULT)0x88781106)
#define DMUS_E_AUDIOPATH_INACTIVE ((HRESULT)0x88781211)
#define DMUS_E_AUDIOPATHS_NOT_VALID ((HRESULT)0x88781213)
#define DMUS_E_AUDIOPATHS_IN_USE ((HRESULT)0x88781214)

// ---- InitAudio ----------------------------------------------------------------------
#define DMUS_APATH_SHARED_STEREOPLUSREVERB 1
// Path types are plain numbers, not flags: combining 6 with 1 would give 7, which is
// DMUS_APATH_DYNAMIC_MONO.
#define DMUS_APATH_DYNAMIC_3D 6
#define DMUS_APATH_DYNAMIC_MONO 7
#define DMUS_APATH_DYNAMIC_STEREO 8

#define DMUS_AUDIOF_3D 0x1
#define DMUS_AUDIOF_ENVIRON 0x2
#define DMUS_AUDIOF_EAX 0x4
#define DMUS_AUDIOF_DMOS 0x8
#define DMUS_AUDIOF_STREAMING 0x10
#define DMUS_AUDIOF_BUFFERS 0x20
// The union of the six bits above (1+2+4+8+16+32 = 63), so a new feature bit has to be added here
// too.
#define DMUS_AUDIOF_ALL 0x3F

// Bits for dwValidData in DMUS_AUDIOPARAMS, each vouching for one field. Asking for a voice count
// and a sample rate takes 0x2 | 0x4 = 0x6.
#define DMUS_AUDIOPARAMS_FEATURES 0x00000001
#define DMUS_AUDIOPARAMS_VOICES 0x00000002
#define DMUS_AUDIOPARAMS_SAMPLERATE 0x00000004
#define DMUS_AUDIOPARAMS_DEFAULTSYNTH 0x00000008

struct DMUS_AUDIOPARAMS {
  DWORD dwSize;
  BOOL fInitNow;
  DWORD dwValidData;
  DWORD dwFeatures;
  DWORD dwVoices;
  DWORD dwSampleRate;
  CLSID clsidDefaultSynth;
};

// ---- playing ------------------------------------------------------------------------
#define DMUS_SEGF_REFTIME (1 << 6)
#define DMUS_SEGF_SECONDARY (1 << 7)
#define DMUS_SEGF_QUEUE (1 << 8)
#define DMUS_SEGF_CONTROL (1 << 9)
#define DMUS_SEGF_AFTERPREPARETIME (1 << 10)
#define DMUS_SEGF_GRID (1 << 11)
#define DMUS_SEGF_BEAT (1 << 12)
#define DMUS_SEGF_MEASURE (1 << 13)
#define DMUS_SEGF_DEFAULT (1 << 14)
#define DMUS_SEGF_NOINVALIDATE (1 << 15)

#define DMUS_SEG_REPEAT_INFINITE 0xFFFFFFFF
// Both names have the same value, so a callee cannot tell them apart; the first suits SetParam's
// dwIndex, the second GetParam's. Ordinary track indexes stay below this bit.
#define DMUS_SEG_ALLTRACKS 0x80000000
#define DMUS_SEG_ANYTRACK 0x80000000

// ---- object descriptors ---------------------------------------------------------------
#define DMUS_MAX_NAME 64
// Array sizes in characters, terminator included, so a name or category holds at most 63
// characters.
#define DMUS_MAX_CATEGORY 64
#define DMUS_MAX_FILENAME MAX_PATH

// Bits for dwValidData in DMUS_OBJECTDESC; a filled field counts only when its bit is set. A
// lookup by class and file name needs 0x2 | 0x10 = 0x12.
#define DMUS_OBJ_OBJECT (1 << 0)
#define DMUS_OBJ_CLASS (1 << 1)
#define DMUS_OBJ_NAME (1 << 2)
#define DMUS_OBJ_CATEGORY (1 << 3)
#define DMUS_OBJ_FILENAME (1 << 4)
// Has no field of its own: it qualifies wszFileName as a complete path, so it goes together with
// DMUS_OBJ_FILENAME and bypasses the search directory.
#define DMUS_OBJ_FULLPATH (1 << 5)
#define DMUS_OBJ_URL (1 << 6)
#define DMUS_OBJ_VERSION (1 << 7)
#define DMUS_OBJ_DATE (1 << 8)
#define DMUS_OBJ_LOADED (1 << 9)
// Covers two fields at once, pbMemData and llMemLength, so both must be filled.
#define DMUS_OBJ_MEMORY (1 << 10)
#define DMUS_OBJ_STREAM (1 << 11)

struct DMUS_VERSION {
  DWORD dwVersionMS;
  DWORD dwVersionLS;
};

// One 64-bit time in two halves: widen the high half before shifting it by 32, and compare high
// halves before low ones.
struct DMUS_FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct DMUS_OBJECTDESC {
  DWORD dwSize;
  DWORD dwValidData;
  GUID guidObject;
  GUID guidClass;
  DMUS_FILETIME ftDate;
  DMUS_VERSION vVersion;
  WCHAR wszName[DMUS_MAX_NAME];
  WCHAR wszCategory[DMUS_MAX_CATEGORY];
  WCHAR wszFileName[DMUS_MAX_FILENAME];
  LONGLONG llMemLength;
  LPBYTE pbMemData;
  // A plain pointer: copying or destroying the descriptor neither adds nor releases a reference,
  // so the code that fills it must keep the stream alive while it is in use.
  IStream* pStream;
};
typedef DMUS_OBJECTDESC* LPDMUS_OBJECTDESC;

struct DMUS_SCRIPT_ERRORINFO {
  DWORD dwSize;
  HRESULT hr;
  ULONG ulLineNumber;
  LONG ichCharPosition;
  WCHAR wszSourceFile[DMUS_MAX_FILENAME];
  WCHAR wszSourceComponent[DMUS_MAX_FILENAME];
  WCHAR wszDescription[DMUS_MAX_FILENAME];
  WCHAR wszSourceLineText[DMUS_MAX_FILENAME];
};

// ---- interfaces ---------------------------------------------------------------------------
struct IDirectMusicSegment;
struct IDirectMusicSegmentState;
struct IDirectMusicAudioPath;
struct IDirectMusicPerformance8;

struct IDirectMusicLoader : public IUnknown {
  // The descriptor selects the object and riid the interface returned through ppv. By COM
  // convention the caller owns that reference and must release it.
  virtual HRESULT GetObject(LPDMUS_OBJECTDESC pDesc, REFIID riid, LPVOID* ppv) = 0;
  virtual HRESULT SetSearchDirectory(REFGUID rguidClass, const WCHAR* pwzPath, BOOL fClear) = 0;
  virtual HRESULT ClearCache(REFGUID rguidClass) = 0;
  virtual HRESULT EnableCache(REFGUID rguidClass, BOOL fEnable) = 0;
};

struct IDirectMusicLoader8 : public IDirectMusicLoader {
  virtual void CollectGarbage() = 0;
  // Drops the loader's own cached reference; references held by the caller still need their own
  // Release.
  virtual HRESULT ReleaseObjectByUnknown(IUnknown* pObject) = 0;
  virtual HRESULT LoadObjectFromFile(REFGUID rguidClassID, REFIID iidInterfaceID, const WCHAR* pwzFilePath,
                                     void** ppObject) = 0;
};

struct IDirectMusicSegment : public IUnknown {
  // Lengths are in ticks: two measures of 4/4 are 8 * 768 = 6144.
  virtual HRESULT GetLength(MUSIC_TIME* pmtLength) = 0;
  virtual HRESULT SetLength(MUSIC_TIME mtLength) = 0;
  virtual HRESULT GetRepeats(DWORD* pdwRepeats) = 0;
  virtual HRESULT SetRepeats(DWORD dwRepeats) = 0;
  // The type behind pParam depends on rguidType, and void* hides a mismatch from the compiler, so
  // the two must be chosen together.
  virtual HRESULT GetParam(REFGUID rguidType, DWORD dwGroupBits, DWORD dwIndex, MUSIC_TIME mtTime,
                           MUSIC_TIME* pmtNext, void* pParam) = 0;
  virtual HRESULT SetParam(REFGUID rguidType, DWORD dwGroupBits, DWORD dwIndex, MUSIC_TIME mtTime,
                           void* pParam) = 0;
};

struct IDirectMusicSegment8 : public IDirectMusicSegment {
  virtual HRESULT GetAudioPathConfig(IUnknown** ppAudioPathConfig) = 0;
  // Pair with Unload on the same object, or the instrument data stays loaded.
  virtual HRESULT Download(IUnknown* pAudioPath) = 0;
  virtual HRESULT Unload(IUnknown* pAudioPath) = 0;
};

// Stands for one playing instance, so a segment started twice has two states that can be stopped
// separately.
struct IDirectMusicSegmentState : public IUnknown {
  virtual HRESULT GetSegment(IDirectMusicSegment** ppSegment) = 0;
  virtual HRESULT GetStartTime(MUSIC_TIME* pmtStart) = 0;
};
typedef IDirectMusicSegmentState IDirectMusicSegmentState8;

struct IDirectMusicAudioPath : public IUnknown {
  virtual HRESULT Activate(BOOL fActivate) = 0;
  // Volume is in hundredths of a decibel and duration in milliseconds: SetVolume(-600, 500) fades
  // to -6 dB over half a second.
  virtual HRESULT SetVolume(LONG lVolume, DWORD dwDuration) = 0;
};
typedef IDirectMusicAudioPath IDirectMusicAudioPath8;

struct IDirectMusicPerformance : public IUnknown {
  virtual HRESULT Stop(IDirectMusicSegment* pSegment, IDirectMusicSegmentState* pSegmentState,
                       MUSIC_TIME mtTime, DWORD dwFlags) = 0;
  // Answers S_OK when playing and S_FALSE when not. Both pass SUCCEEDED(), so compare with S_OK.
  virtual HRESULT IsPlaying(IDirectMusicSegment* pSegment, IDirectMusicSegmentState* pSegState) = 0;
  virtual HRESULT GetTime(REFERENCE_TIME* prtNow, MUSIC_TIME* pmtNow) = 0;
  // Belongs before the final Release of a performance that was set up with InitAudio.
  virtual HRESULT CloseDown() = 0;
};

struct IDirectMusicPerformance8 : public IDirectMusicPerformance {
  virtual HRESULT InitAudio(IDirectMusic** ppDirectMusic, IDirectSound** ppDirectSound, HWND hWnd,
                            DWORD dwDefaultPathType, DWORD dwPChannelCount, DWORD dwFlags,
                            DMUS_AUDIOPARAMS* pParams) = 0;
  // The start time is 64 bits wide because DMUS_SEGF_REFTIME switches it from music time to
  // reference time. A null pAudioPath selects the default path.
  virtual HRESULT PlaySegmentEx(IUnknown* pSource, WCHAR* pwzSegmentName, IUnknown* pTransition,
                                DWORD dwFlags, LONGLONG i64StartTime,
                                IDirectMusicSegmentState** ppSegmentState, IUnknown* pFrom,
                                IUnknown* pAudioPath) = 0;
  virtual HRESULT StopEx(IUnknown* pObjectToStop, LONGLONG i64StopTime, DWORD dwFlags) = 0;
  virtual HRESULT CreateAudioPath(IUnknown* pSourceConfig, BOOL fActivate,
                                  IDirectMusicAudioPath** ppNewPath) = 0;
  virtual HRESULT CreateStandardAudioPath(DWORD dwType, DWORD dwPChannelCount, BOOL fActivate,
                                          IDirectMusicAudioPath** ppNewPath) = 0;
  virtual HRESULT SetDefaultAudioPath(IDirectMusicAudioPath* pAudioPath) = 0;
  virtual HRESULT GetDefaultAudioPath(IDirectMusicAudioPath** ppAudioPath) = 0;
};

struct IDirectMusicScript : public IUnknown {
  // Ties the script to a performance, so it comes before CallRoutine and variable access.
  virtual HRESULT Init(IDirectMusicPerformance8* pPerformance, DMUS_SCRIPT_ERRORINFO* pErrorInfo) = 0;
  virtual HRESULT CallRoutine(WCHAR* pwszRoutineName, DMUS_SCRIPT_ERRORINFO* pErrorInfo) = 0;
  virtual HRESULT SetVariableNumber(WCHAR* pwszVariableName, LONG lValue,
                                    DMUS_SCRIPT_ERRORINFO* pErrorInfo) = 0;
  virtual HRESULT GetVariableNumber(WCHAR* pwszVariableName, LONG* plValue,
                                    DMUS_SCRIPT_ERRORINFO* pErrorInfo) = 0;
};
typedef IDirectMusicScript IDirectMusicScript8;

struct IDirectMusicStyle : public IUnknown {
  virtual HRESULT GetMotif(WCHAR* pwszName, IDirectMusicSegment** ppSegment) = 0;
  virtual HRESULT GetTempo(double* pTempo) = 0;
};
// A distinct type with its own identifier, unlike the typedef aliases: an IDirectMusicStyle
// pointer does not convert to it implicitly.
struct IDirectMusicStyle8 : public IDirectMusicStyle {};

struct IDirectMusicChordMap : public IUnknown {
  virtual HRESULT GetScale(DWORD* pdwScale) = 0;
};
typedef IDirectMusicChordMap IDirectMusicChordMap8;

// ---- class, interface and parameter identifiers -------------------------------------------------
extern const GUID CLSID_DirectMusicLoader;
// Declarations only: each identifier needs exactly one definition in the program, or its uses fail
// to link.
extern const GUID CLSID_DirectMusicPerformance;
extern const GUID CLSID_DirectMusicSegment;
extern const GUID CLSID_DirectMusicSegmentState;
extern const GUID CLSID_DirectMusicStyle;
extern const GUID CLSID_DirectMusicChordMap;
extern const GUID CLSID_DirectMusicScript;
extern const GUID CLSID_DirectMusicAudioPathConfig;

extern const GUID IID_IDirectMusicLoader;
extern const GUID IID_IDirectMusicLoader8;
extern const GUID IID_IDirectMusicPerformance;
extern const GUID IID_IDirectMusicPerformance8;
extern const GUID IID_IDirectMusicSegment;
extern const GUID IID_IDirectMusicSegment8;
extern const GUID IID_IDirectMusicSegmentState;
// The interface type is an alias, yet this identifier is separate, so a QueryInterface for segment
// states has to accept both.
extern const GUID IID_IDirectMusicSegmentState8;
extern const GUID IID_IDirectMusicAudioPath;
extern const GUID IID_IDirectMusicScript;
extern const GUID IID_IDirectMusicStyle;
extern const GUID IID_IDirectMusicStyle8;
extern const GUID IID_IDirectMusicChordMap;
// These interfaces kept their first identifiers when they grew.
#define IID_IDirectMusicAudioPath8 IID_IDirectMusicAudioPath
#define IID_IDirectMusicScript8 IID_IDirectMusicScript
#define IID_IDirectMusicChordMap8 IID_IDirectMusicChordMap

// A wildcard for the loader's per-class calls, such as SetSearchDirectory and EnableCache.
extern const GUID GUID_DirectMusicAllTypes;
extern const GUID GUID_StandardMIDIFile;
// A parameter type for GetParam, not an interface identifier; IID_IDirectMusicStyle is the one for
// QueryInterface.
extern const GUID GUID_IDirectMusicStyle;
