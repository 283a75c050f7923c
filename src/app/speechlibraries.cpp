#include "app/speechlibraries.h"

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>

namespace {

QString loadErrorText(const char *libraryName, const char *reason)
{
    return QStringLiteral("Opplesning er ikke mulig: biblioteket %1 kan ikke lastes (%2).")
        .arg(QString::fromUtf8(libraryName), reason ? QString::fromLocal8Bit(reason) : QStringLiteral("ukjent årsak"));
}

template <typename Function> bool resolve(void *handle, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

struct LoadedEspeak {
    EspeakLibrary functions;
    bool loaded = false;
    QString error; // why not loaded
};

LoadedEspeak loadEspeak(const char *libraryName)
{
    LoadedEspeak loaded;
    // Local: neither the engine's symbols nor those of the libraries behind it join the program's.
    void *handle = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        loaded.error = loadErrorText(libraryName, dlerror());
        return loaded;
    }
    EspeakLibrary &f = loaded.functions;
    if (!resolve(handle, "espeak_ng_InitializePath", f.InitializePath) ||
        !resolve(handle, "espeak_ng_Initialize", f.Initialize) ||
        !resolve(handle, "espeak_ng_InitializeOutput", f.InitializeOutput) ||
        !resolve(handle, "espeak_ng_ClearErrorContext", f.ClearErrorContext) ||
        !resolve(handle, "espeak_ng_GetStatusCodeMessage", f.GetStatusCodeMessage) ||
        !resolve(handle, "espeak_ng_GetSampleRate", f.GetSampleRate) ||
        !resolve(handle, "espeak_ng_SetParameter", f.SetParameter) ||
        !resolve(handle, "espeak_ng_SetVoiceByName", f.SetVoiceByName) ||
        !resolve(handle, "espeak_ng_Synthesize", f.Synthesize) || !resolve(handle, "espeak_ng_Cancel", f.Cancel) ||
        !resolve(handle, "espeak_SetSynthCallback", f.SetSynthCallback)) {
        loaded.error = loadErrorText(libraryName, dlerror());
        dlclose(handle);
        return loaded;
    }
    // Once for the whole run: the voice data where the system keeps it, and the sound handed to
    // the synthesis callback instead of to a sound device. The library stays loaded to the end of
    // the run, as it would have been linked.
    f.InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = f.Initialize(&context);
    f.ClearErrorContext(&context);
    if (status == ENS_OK)
        status = f.InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
    if (status != ENS_OK) {
        loaded.error = QStringLiteral("Opplesning er ikke mulig: talesyntesen i %1 kan ikke startes (%2).")
                           .arg(QString::fromUtf8(libraryName), f.statusText(status));
        return loaded;
    }
    loaded.loaded = true;
    return loaded;
}

struct LoadedPcAudio {
    PcAudioLibrary functions;
    bool loaded = false;
    QString error;
};

LoadedPcAudio loadPcAudio()
{
    LoadedPcAudio loaded;
    void *handle = dlopen(PcAudioLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        loaded.error = loadErrorText(PcAudioLibraryName, dlerror());
        return loaded;
    }
    PcAudioLibrary &f = loaded.functions;
    if (!resolve(handle, "create_audio_device_object", f.create_audio_device_object) ||
        !resolve(handle, "audio_object_open", f.audio_object_open) ||
        !resolve(handle, "audio_object_close", f.audio_object_close) ||
        !resolve(handle, "audio_object_destroy", f.audio_object_destroy) ||
        !resolve(handle, "audio_object_write", f.audio_object_write) ||
        !resolve(handle, "audio_object_drain", f.audio_object_drain) ||
        !resolve(handle, "audio_object_flush", f.audio_object_flush) ||
        !resolve(handle, "audio_object_strerror", f.audio_object_strerror)) {
        loaded.error = loadErrorText(PcAudioLibraryName, dlerror());
        dlclose(handle);
        return loaded;
    }
    loaded.loaded = true;
    return loaded;
}

} // namespace

QString EspeakLibrary::statusText(espeak_ng_STATUS status) const
{
    char text[512] = {};
    GetStatusCodeMessage(status, text, sizeof text);
    return QString::fromUtf8(text);
}

const EspeakLibrary *LoadEspeakLibrary(const char *libraryName, QString *error)
{
    // Loaded and started by the first caller for a name; a caller on another thread meanwhile
    // waits. The entries are never removed, so the functions stay valid to the end of the run.
    static std::mutex guard;
    static std::map<std::string, LoadedEspeak> libraries;
    const std::lock_guard lock(guard);
    auto found = libraries.find(libraryName);
    if (found == libraries.end())
        found = libraries.emplace(libraryName, loadEspeak(libraryName)).first;
    if (!found->second.loaded) {
        if (error)
            *error = found->second.error;
        return nullptr;
    }
    return &found->second.functions;
}

const PcAudioLibrary *LoadPcAudioLibrary(QString *error)
{
    static const LoadedPcAudio pcaudio = loadPcAudio();
    if (!pcaudio.loaded) {
        if (error)
            *error = pcaudio.error;
        return nullptr;
    }
    return &pcaudio.functions;
}
