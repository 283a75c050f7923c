// Every block of memory this process frees is overwritten with zeros first, so that what it held
// (a password shown, a line of the list decoded, a copy that a library made of either) does not
// stay behind in freed memory, to be found in the process's memory afterwards. Linked into the
// programs themselves: a program's own free() and realloc() are the ones every library of the
// process calls. Under AddressSanitizer, which brings its own allocator, that allocator is asked to
// fill what is freed instead.
#include <cstddef>
#include <cstring>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)

extern "C" const char *__asan_default_options() { return "max_free_fill_size=2147483647:free_fill_byte=0"; }

#else

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_realloc(void *block, size_t size);
void __libc_free(void *block);

void free(void *block)
{
    if (block)
        explicit_bzero(block, malloc_usable_size(block));
    __libc_free(block);
}

void *realloc(void *block, size_t size)
{
    if (!block)
        return __libc_malloc(size);
    if (size == 0) {
        free(block);
        return nullptr;
    }
    const size_t held = malloc_usable_size(block);
    if (size <= held) {
        // Shrunk where it stands: the part given back is wiped first.
        explicit_bzero(static_cast<char *>(block) + size, held - size);
        return __libc_realloc(block, size);
    }
    // Grown into a new block, so that the old one is wiped before it goes.
    void *const grown = __libc_malloc(size);
    if (!grown)
        return nullptr;
    std::memcpy(grown, block, held);
    free(block);
    return grown;
}
}

#endif
