#pragma once
// Little-endian fields of the program's binary files (the encrypted list, a person's key file),
// written and read with every length checked.
#include <QByteArray>
#include <QString>
#include <cstdint>

// The first bytes of every such file; a byte after them tells which kind it is.
inline const QByteArray KodeskrinFileMagic = QByteArrayLiteral("KODESKRN");

// The bytes as libsodium takes them.
inline const unsigned char *unsignedData(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

class ByteWriter {
public:
    void bytes(const QByteArray &data) { m_out += data; }
    void u8(std::uint8_t value) { m_out += static_cast<char>(value); }
    void u16(std::uint16_t value) { little(value, 2); }
    void u32(std::uint32_t value) { little(value, 4); }
    void u64(std::uint64_t value) { little(value, 8); }
    // UTF-8 with its length as a u16 in front.
    void text(const QString &value)
    {
        const QByteArray utf8 = value.toUtf8().left(0xFFFF);
        u16(static_cast<std::uint16_t>(utf8.size()));
        m_out += utf8;
    }
    const QByteArray &result() const { return m_out; }

private:
    void little(std::uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            m_out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    QByteArray m_out;
};

// Reads fields in order; any field that runs past the end makes ok() false and reads as zero or
// empty, so that a reader checks once at the end.
class ByteReader {
public:
    explicit ByteReader(const QByteArray &data) : m_data(data) {}

    QByteArray bytes(qsizetype size)
    {
        if (!m_ok || size < 0 || size > m_data.size() - m_at) {
            m_ok = false;
            return QByteArray();
        }
        const QByteArray out = m_data.mid(m_at, size);
        m_at += size;
        return out;
    }
    std::uint8_t u8() { return static_cast<std::uint8_t>(little(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(little(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(little(4)); }
    std::uint64_t u64() { return little(8); }
    // UTF-8 with a u16 length in front; text that is not valid UTF-8 makes ok() false.
    QString text()
    {
        const QByteArray utf8 = bytes(u16());
        const QString value = QString::fromUtf8(utf8);
        if (value.toUtf8() != utf8)
            m_ok = false;
        return value;
    }

    bool ok() const { return m_ok; }
    qsizetype position() const { return m_at; }
    qsizetype remaining() const { return m_data.size() - m_at; }

private:
    std::uint64_t little(int size)
    {
        const QByteArray field = bytes(size);
        std::uint64_t value = 0;
        for (int i = 0; i < field.size(); ++i)
            value |= std::uint64_t(static_cast<unsigned char>(field[i])) << (8 * i);
        return value;
    }

    const QByteArray &m_data;
    qsizetype m_at = 0;
    bool m_ok = true;
};
