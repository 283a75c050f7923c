#pragma once
// The speech engine (espeak-ng) and the sound output library behind it (pcaudiolib), loaded when
// the phonetic window is first asked to read aloud instead of at every start of the program:
// linked in, they map the sound server's and the sound card's libraries and run their
// initialisers on every start, though most runs never read anything aloud.
//
// Only the types and constants come from the libraries' headers; every call goes through the
// function pointers below.
#include <QString>
#include <espeak-ng/espeak_ng.h>
#include <pcaudiolib/audio.h>

// The names the libraries are loaded by.
inline constexpr const char *EspeakLibraryName = "libespeak-ng.so.1";
inline constexpr const char *PcAudioLibraryName = "libpcaudio.so.0";

// The Debian package that brings the engine's voice data.
inline constexpr const char *EspeakDataPackage = "espeak-ng-data";
// The Debian package that brings the library with the file name `libraryName` ("libname.so.N").
QString DebianPackageOfLibrary(const char *libraryName);

// The functions of espeak-ng the speech calls, each with the type of its declaration.
struct EspeakLibrary {
    decltype(&::espeak_ng_InitializePath) InitializePath = nullptr;
    decltype(&::espeak_ng_Initialize) Initialize = nullptr;
    decltype(&::espeak_ng_InitializeOutput) InitializeOutput = nullptr;
    decltype(&::espeak_ng_ClearErrorContext) ClearErrorContext = nullptr;
    decltype(&::espeak_ng_GetStatusCodeMessage) GetStatusCodeMessage = nullptr;
    decltype(&::espeak_ng_GetSampleRate) GetSampleRate = nullptr;
    decltype(&::espeak_ng_SetParameter) SetParameter = nullptr;
    decltype(&::espeak_ng_SetVoiceByName) SetVoiceByName = nullptr;
    decltype(&::espeak_ng_Synthesize) Synthesize = nullptr;
    decltype(&::espeak_ng_Cancel) Cancel = nullptr;
    decltype(&::espeak_SetSynthCallback) SetSynthCallback = nullptr;

    // The engine's own text for `status`.
    QString statusText(espeak_ng_STATUS status) const;
};

// The functions of pcaudiolib the sound output calls.
struct PcAudioLibrary {
    decltype(&::create_audio_device_object) create_audio_device_object = nullptr;
    decltype(&::audio_object_open) audio_object_open = nullptr;
    decltype(&::audio_object_close) audio_object_close = nullptr;
    decltype(&::audio_object_destroy) audio_object_destroy = nullptr;
    decltype(&::audio_object_write) audio_object_write = nullptr;
    decltype(&::audio_object_drain) audio_object_drain = nullptr;
    decltype(&::audio_object_flush) audio_object_flush = nullptr;
    decltype(&::audio_object_strerror) audio_object_strerror = nullptr;
};

// espeak-ng's functions, from the library named `libraryName`. The first call for a name loads
// the library and starts the engine on the installed voice data, with its sound kept in memory
// (the synthesis callback gets every sample); every later call for that name, from any thread,
// returns the same functions without loading anything again. Null when the library, one of its
// functions or the start of the engine failed; `error` then gets the reason as the user is to
// read it. The outcome of the first call for a name holds for the rest of the run.
const EspeakLibrary *LoadEspeakLibrary(const char *libraryName, QString *error);

// pcaudiolib's functions, loaded by the first call in the same way.
const PcAudioLibrary *LoadPcAudioLibrary(QString *error);
