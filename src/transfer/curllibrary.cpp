#include "transfer/curllibrary.h"

#include <dlfcn.h>

namespace {

struct LoadedCurl {
    CurlLibrary functions;
    bool loaded = false;
    QString error; // why not loaded
};

QString loadErrorText(const char *reason)
{
    return QStringLiteral("FTP-feil: biblioteket %1 kan ikke lastes (%2)")
        .arg(QString::fromUtf8(CurlLibraryName),
             reason ? QString::fromLocal8Bit(reason) : QStringLiteral("ukjent årsak"));
}

template <typename Function> bool resolve(void *handle, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

LoadedCurl load()
{
    LoadedCurl loaded;
    // Local: neither libcurl's symbols nor those of the libraries behind it join the program's.
    void *handle = dlopen(CurlLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        loaded.error = loadErrorText(dlerror());
        return loaded;
    }
    CurlLibrary &f = loaded.functions;
    if (!resolve(handle, "curl_global_init", f.global_init) || !resolve(handle, "curl_easy_init", f.easy_init) ||
        !resolve(handle, "curl_easy_cleanup", f.easy_cleanup) || !resolve(handle, "curl_easy_reset", f.easy_reset) ||
        !resolve(handle, "curl_easy_perform", f.easy_perform) || !resolve(handle, "curl_easy_setopt", f.easy_setopt) ||
        !resolve(handle, "curl_easy_getinfo", f.easy_getinfo) ||
        !resolve(handle, "curl_easy_strerror", f.easy_strerror) || !resolve(handle, "curl_url", f.url) ||
        !resolve(handle, "curl_url_set", f.url_set) || !resolve(handle, "curl_url_cleanup", f.url_cleanup)) {
        loaded.error = loadErrorText(dlerror());
        dlclose(handle);
        return loaded;
    }
    // Once for the whole run, before the first handle. The library stays loaded to the end of
    // the run, as it would have been linked.
    const CURLcode result = f.global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK) {
        loaded.error = QStringLiteral("FTP-feil %1: biblioteket %2 kan ikke startes (%3)")
                           .arg(int(result))
                           .arg(QString::fromUtf8(CurlLibraryName), QString::fromUtf8(f.easy_strerror(result)));
        return loaded;
    }
    loaded.loaded = true;
    return loaded;
}

} // namespace

const CurlLibrary *LoadCurlLibrary(QString *error)
{
    // Loaded and initialised by the first caller; a caller on another thread meanwhile waits.
    static const LoadedCurl curl = load();
    if (!curl.loaded) {
        if (error)
            *error = curl.error;
        return nullptr;
    }
    return &curl.functions;
}
