/*
 * Owns the guarded memory that secrets live in, from allocation to wiping. The sized constructor
 * starts libsodium and hands out zeroed memory, and fromText, taking, random and copy all build on
 * it. A buffer has one owner at a time: a move empties its source, and the destructor and move
 * assignment both give memory back through release().
 */
#include "keeper/encryption/secretbytes.h"

#include "env/errors.h"

#include <cstring>
#include <sodium.h>
#include <utility>

void WipeBytes(QByteArray &bytes)
{
    // constData() does not detach, where data() would first copy a shared buffer and wipe only the
    // copy. Capacity is 0 for bytes the array does not own, such as a literal, so read-only memory
    // is not written to.
    if (bytes.capacity() > 0)
        sodium_memzero(const_cast<char *>(bytes.constData()), static_cast<size_t>(bytes.capacity()));
    bytes = QByteArray();
}

void EnsureSodium()
{
    // Safe to call again and from several threads: it returns 1 once started.
    if (sodium_init() < 0)
        throw KodeskrinError(QStringLiteral("Krypteringsbiblioteket libsodium kunne ikke startes."));
}

SecretBytes::SecretBytes(std::size_t size) : m_size(size)
{
    EnsureSodium();
    // An empty secret has a null pointer and no allocation, which is why the functions below test
    // the size before they touch the bytes.
    if (size == 0)
        return;
    m_data = static_cast<unsigned char *>(sodium_malloc(size));
    if (!m_data) {
        m_size = 0;
        throw KodeskrinError(QStringLiteral("Det var ikke plass til en nøkkel i beskyttet minne."));
    }
    sodium_memzero(m_data, size);
}

SecretBytes::~SecretBytes() { release(); }

SecretBytes::SecretBytes(SecretBytes &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

SecretBytes &SecretBytes::operator=(SecretBytes &&other) noexcept
{
    // Without this test, moving an object to itself would free the very bytes it is to keep.
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void SecretBytes::release()
{
    // sodium_free wipes the bytes before it gives the pages back.
    if (m_data)
        sodium_free(m_data);
    // Cleared so that a second release() does nothing and the object can be filled again by
    // assignment.
    m_data = nullptr;
    m_size = 0;
}

SecretBytes SecretBytes::fromText(const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    SecretBytes secret(static_cast<std::size_t>(utf8.size()));
    if (!utf8.isEmpty())
        std::copy(utf8.cbegin(), utf8.cend(), reinterpret_cast<char *>(secret.data()));
    sodium_memzero(utf8.data(), static_cast<std::size_t>(utf8.size()));
    return secret;
}

SecretBytes SecretBytes::taking(QByteArray &bytes)
{
    SecretBytes secret(static_cast<std::size_t>(bytes.size()));
    if (!bytes.isEmpty()) {
        std::copy(bytes.cbegin(), bytes.cend(), reinterpret_cast<char *>(secret.data()));
        sodium_memzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
    }
    bytes.clear();
    return secret;
}

SecretBytes SecretBytes::random(std::size_t size)
{
    SecretBytes secret(size);
    if (size)
        randombytes_buf(secret.data(), size);
    return secret;
}

SecretBytes SecretBytes::copy() const
{
    SecretBytes twin(m_size);
    if (m_size)
        std::memcpy(twin.data(), m_data, m_size);
    return twin;
}

bool SecretBytes::operator==(const SecretBytes &other) const
{
    // Lengths are compared openly, but sodium_memcmp takes the same time wherever the bytes
    // differ. Two empty secrets are equal.
    return m_size == other.m_size && (m_size == 0 || sodium_memcmp(m_data, other.m_data, m_size) == 0);
}
