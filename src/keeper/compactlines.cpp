/*
 * Keeps many text lines as one run of code units plus a list of running end positions, so a line's
 * start is the end of the line before it. Additions extend the text first and then record its new
 * length, while an edit in the middle shifts the later text and every later end by the same
 * difference. The ends sit in 32-bit numbers until the text outgrows them, and then move to a
 * wider list. That check has to come before an end is stored, or the end would be cut off.
 */
#include "keeper/compactlines.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// The largest end that 32 bits can hold: a text of exactly 4294967295 units stays narrow, one unit
// more goes wide.
qsizetype g_narrowLimit = std::numeric_limits<quint32>::max();

} // namespace

void CompactLines::setNarrowLimitForTests(qsizetype units) { g_narrowLimit = units; }

CompactLines::CompactLines(const QStringList &lines)
{
    qsizetype units = 0;
    for (const QString &line : lines)
        units += line.size();
    reserve(lines.size(), units);
    append(lines);
}

// One way only: once wide, a list stays wide through later edits and truncation, and only clearing
// it makes it narrow again.
void CompactLines::fitEnds(qsizetype units)
{
    if (m_wide || units <= g_narrowLimit)
        return;
    m_wideEnds.reserve(m_ends.size());
    for (const quint32 end : std::as_const(m_ends))
        m_wideEnds.append(end);
    m_ends = QList<quint32>();
    m_wide = true;
}

void CompactLines::appendEnd(qsizetype end)
{
    fitEnds(end);
    if (m_wide)
        m_wideEnds.append(end);
    else
        m_ends.append(static_cast<quint32>(end));
}

void CompactLines::append(QStringView line)
{
    m_text.append(line);
    appendEnd(m_text.size());
}

void CompactLines::append(const QStringList &lines)
{
    for (const QString &line : lines)
        append(QStringView(line));
}

void CompactLines::append(const CompactLines &lines)
{
    // Appending a list to itself: its parts are read before they grow.
    const CompactLines source = lines;
    const qsizetype offset = m_text.size();
    m_text.append(source.m_text);
    for (qsizetype i = 0; i < source.size(); ++i)
        appendEnd(offset + source.endOf(i));
}

// The line already counts as part of the list on return, so the caller has to fill all `length`
// units. The pointer holds only until the list next changes, since growth may move the buffer.
char16_t *CompactLines::appendUninitialized(qsizetype length)
{
    const qsizetype start = m_text.size();
    m_text.resize(start + length);
    appendEnd(start + length);
    return reinterpret_cast<char16_t *>(m_text.data()) + start;
}

void CompactLines::replace(qsizetype index, QStringView text)
{
    const qsizetype start = startOf(index);
    const qsizetype end = endOf(index);
    // A text that lies in the buffer itself would move while it is copied.
    const std::less_equal<const QChar *> notAfter;
    const QChar *const buffer = m_text.constData();
    if (!text.isEmpty() && notAfter(buffer, text.data()) && !notAfter(buffer + m_text.size(), text.data())) {
        const QString copy = text.toString();
        replace(index, copy);
        return;
    }
    const qsizetype oldSize = m_text.size();
    const qsizetype delta = text.size() - (end - start);
    fitEnds(oldSize + delta);
    if (delta > 0)
        m_text.resize(oldSize + delta);
    QChar *const data = m_text.data();
    if (delta != 0 && end < oldSize)
        std::memmove(data + end + delta, data + end, static_cast<size_t>(oldSize - end) * sizeof(QChar));
    if (!text.isEmpty())
        std::memcpy(data + start, text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    if (delta < 0)
        m_text.resize(oldSize + delta);
    if (delta == 0)
        return;
    // The ends after the line move by the difference; each stays within its width.
    if (m_wide) {
        qsizetype *const ends = m_wideEnds.data();
        for (qsizetype i = index; i < m_wideEnds.size(); ++i)
            ends[i] += delta;
    } else {
        quint32 *const ends = m_ends.data();
        for (qsizetype i = index; i < m_ends.size(); ++i)
            ends[i] = static_cast<quint32>(ends[i] + delta);
    }
}

void CompactLines::truncate(qsizetype count)
{
    if (count < 0)
        count = 0;
    if (count >= size())
        return;
    // The cut position is read from the ends, so the text is shortened before they are.
    m_text.truncate(startOf(count));
    if (m_wide)
        m_wideEnds.resize(count);
    else
        m_ends.resize(count);
}

CompactLines CompactLines::mid(qsizetype from, qsizetype count) const
{
    from = qBound(qsizetype(0), from, size());
    if (count < 0 || count > size() - from)
        count = size() - from;
    CompactLines part;
    if (count == 0)
        return part;
    const qsizetype start = startOf(from);
    part.m_text = m_text.mid(start, endOf(from + count - 1) - start);
    part.fitEnds(part.m_text.size());
    if (part.m_wide)
        part.m_wideEnds.reserve(count);
    else
        part.m_ends.reserve(count);
    for (qsizetype i = from; i < from + count; ++i)
        part.appendEnd(endOf(i) - start);
    return part;
}

void CompactLines::clear() { *this = CompactLines(); }

namespace {

// The whole block behind `list`, written through its shared data: a detaching write would copy it.
template <typename List> void wipeBlock(const List &list)
{
    // sodium_memzero is used because a compiler may drop an ordinary memset on memory about to be
    // freed.
    if (list.capacity() > 0)
        sodium_memzero(const_cast<typename List::value_type *>(list.constData()),
                       static_cast<size_t>(list.capacity()) * sizeof(typename List::value_type));
}

} // namespace

void CompactLines::wipe()
{
    wipeBlock(m_text);
    wipeBlock(m_ends);
    wipeBlock(m_wideEnds);
    clear();
}

void CompactLines::reserve(qsizetype lines, qsizetype units)
{
    // Choosing the width first puts the reserved room in the list that will be used.
    fitEnds(units);
    m_text.reserve(units);
    if (m_wide)
        m_wideEnds.reserve(lines);
    else
        m_ends.reserve(lines);
}

void CompactLines::squeeze()
{
    m_text.squeeze();
    m_ends.squeeze();
    m_wideEnds.squeeze();
}

QStringList CompactLines::toStringList() const
{
    QStringList lines;
    lines.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        lines.append(line(i));
    return lines;
}

bool operator==(const CompactLines &a, const CompactLines &b)
{
    if (a.size() != b.size() || QStringView(a.m_text) != QStringView(b.m_text))
        return false;
    // Element by element: QList's own comparison hands an empty list's null data to memcmp.
    if (a.m_wide == b.m_wide && !a.m_wide)
        return std::equal(a.m_ends.cbegin(), a.m_ends.cend(), b.m_ends.cbegin());
    // Equal text is not enough: "ab", "c" and "a", "bc" both hold "abc". Lists of different width
    // can still be equal, for instance after a wide one was truncated.
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.endOf(i) != b.endOf(i))
            return false;
    return true;
}
