#pragma once
// A shared library the program loads itself when a feature first needs it, instead of linking it
// in: its symbols, and those of the libraries behind it, stay its own. Once loaded, it stays
// loaded to the end of the run, as a linked library would.
#include <QString>

class LoadedLibrary {
public:
    // Loads the library `name`, resolving all its symbols now.
    explicit LoadedLibrary(const char *name);

    bool isLoaded() const { return m_handle != nullptr; }

    // Looks `name` up into `function`, typed as its declaration; false when the library lacks it.
    template <typename Function> bool resolve(const char *name, Function &function)
    {
        function = reinterpret_cast<Function>(symbol(name));
        return function != nullptr;
    }

    // Why the load or the last look-up failed, as the system says it.
    QString failure() const { return m_failure; }

    // Gives the library up again, after a function it must have was missing.
    void unload();

private:
    void *symbol(const char *name);

    void *m_handle = nullptr;
    QString m_failure;
};
