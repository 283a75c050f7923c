/*
 * Opens a library with dlopen and finds its symbols; a null handle means not loaded, and look-ups
 * then return null.
 */
#include "env/loadedlibrary.h"

#include <dlfcn.h>

namespace {

QString lastFailure()
{
    // dlerror() forgets the message once it returns it, so it is called once and kept.
    const char *reason = dlerror();
    return reason ? QString::fromLocal8Bit(reason) : QStringLiteral("ukjent årsak");
}

} // namespace

LoadedLibrary::LoadedLibrary(const char *name) : m_handle(dlopen(name, RTLD_NOW | RTLD_LOCAL))
{
    if (!m_handle)
        m_failure = lastFailure();
}

void *LoadedLibrary::symbol(const char *name)
{
    if (!m_handle)
        return nullptr;
    void *found = dlsym(m_handle, name);
    if (!found)
        m_failure = lastFailure();
    return found;
}

void LoadedLibrary::unload()
{
    if (m_handle)
        dlclose(m_handle);
    m_handle = nullptr;
}
