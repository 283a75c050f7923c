#pragma once
// A long list of text lines held in little memory: the code units of every line one after the
// other in one buffer, and where each line ends. A million short lines take about what their text
// takes plus four bytes each, instead of a string object and a heap block per line. A line is
// read as a view into the buffer or as a QString made on demand. Copies share the buffers until
// one of them changes.
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

class CompactLines {
public:
    CompactLines() = default;
    explicit CompactLines(const QStringList &lines);

    qsizetype size() const { return m_wide ? m_wideEnds.size() : m_ends.size(); }
    bool isEmpty() const { return size() == 0; }
    // Code units of all lines together.
    qsizetype textSize() const { return m_text.size(); }

    // Line `index` (0 <= index < size()): valid until the list changes.
    QStringView view(qsizetype index) const
    {
        const qsizetype start = startOf(index);
        return QStringView(m_text.constData() + start, endOf(index) - start);
    }
    QString line(qsizetype index) const { return view(index).toString(); }
    // Where line `index` (0 <= index <= size()) starts among the code units of all lines together.
    qsizetype startOf(qsizetype index) const { return index == 0 ? 0 : endOf(index - 1); }
    // Whether line `index` holds `text`; no string is made.
    bool holds(qsizetype index, QStringView text) const { return view(index) == text; }

    void append(QStringView line);
    void append(const QStringList &lines);
    void append(const CompactLines &lines);
    // Appends a line of `length` code units, and returns where they are to be written.
    char16_t *appendUninitialized(qsizetype length);
    // Puts `text` in place of line `index`; the text after it moves when the length differs.
    void replace(qsizetype index, QStringView text);
    // Keeps the first `count` lines.
    void truncate(qsizetype count);
    // Lines [from, from + count), count -1 meaning to the end.
    CompactLines mid(qsizetype from, qsizetype count = -1) const;
    void clear();
    // Overwrites the text and the line ends with zeros, the room beyond them included, and then
    // clears: for lines that must not stay in memory once let go. Every copy that shares the
    // buffers sees them wiped.
    void wipe();

    // Room for `lines` lines with `units` code units altogether.
    void reserve(qsizetype lines, qsizetype units);
    // Gives back the room not in use.
    void squeeze();

    QStringList toStringList() const;

    friend bool operator==(const CompactLines &a, const CompactLines &b);
    friend bool operator!=(const CompactLines &a, const CompactLines &b) { return !(a == b); }

    // Line ends are kept in 32 bits while the text is no longer than this; tests lower it.
    static void setNarrowLimitForTests(qsizetype units);

private:
    qsizetype endOf(qsizetype index) const { return m_wide ? m_wideEnds.at(index) : qsizetype(m_ends.at(index)); }
    // Makes room in the line ends for a text of `units` code units.
    void fitEnds(qsizetype units);
    void appendEnd(qsizetype end);

    QString m_text;              // every line, without line ends
    QList<quint32> m_ends;       // per line: where its text ends in m_text
    QList<qsizetype> m_wideEnds; // the same, in place of m_ends once the text outgrows 32 bits
    bool m_wide = false;
};
