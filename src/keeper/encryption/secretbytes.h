#pragma once
// The bytes of a secret (a key, a passphrase) in libsodium's guarded memory: kept out of swap,
// fenced by guard pages, and wiped when they go. Moved; copied only on purpose, with copy().
#include <QByteArray>
#include <QString>
#include <cstddef>

// Starts libsodium once for the process. Throws KodeskrinError when it cannot start.
void EnsureSodium();

// Overwrites `bytes` with zeros, the room its buffer holds beyond them too, and empties it: for a
// list's bytes that must not stay behind in freed memory. Written through the shared buffer, so
// that every copy sharing it is wiped as well.
void WipeBytes(QByteArray &bytes);

class SecretBytes {
public:
    SecretBytes() = default;
    // `size` zero bytes. Throws KodeskrinError when guarded memory cannot be had.
    explicit SecretBytes(std::size_t size);
    ~SecretBytes();
    SecretBytes(SecretBytes &&other) noexcept;
    SecretBytes &operator=(SecretBytes &&other) noexcept;
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;

    // The UTF-8 of `text` (a passphrase as typed). The string itself is the caller's to clear.
    static SecretBytes fromText(const QString &text);
    // The bytes of `bytes`, which are wiped where they were.
    static SecretBytes taking(QByteArray &bytes);
    // `size` random bytes from libsodium.
    static SecretBytes random(std::size_t size);
    // A second guarded copy, where one secret must outlive its holder.
    SecretBytes copy() const;

    unsigned char *data() { return m_data; }
    const unsigned char *data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    bool operator==(const SecretBytes &other) const;

private:
    void release();

    unsigned char *m_data = nullptr;
    std::size_t m_size = 0;
};
