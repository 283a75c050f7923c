#pragma once
// The password list in memory: one plain-text line per password, line n being password number n.
// Lines are only appended, changed in place or blanked; none is ever removed or moved. The lines
// are kept compactly, one buffer for all of them; the view asks only for the rows it shows, and
// each row's string is made when it is asked for.
#include "keeper/compactlines.h"

#include <QAbstractListModel>
#include <QStringList>
#include <array>

class PasswordListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // A longer line is shown cut, with "…"; the line itself stays whole.
    static constexpr int DisplayedCharacters = 1000;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const CompactLines &compactLines() const { return m_lines; }
    // Every line as a string of its own: a copy made for the asking, meant for short lists.
    QStringList lines() const { return m_lines.toStringList(); }
    int lineCount() const { return static_cast<int>(m_lines.size()); }
    QString line(int row) const { return row >= 0 && row < m_lines.size() ? m_lines.line(row) : QString(); }

    void setLines(CompactLines lines);
    void setLines(const QStringList &lines) { setLines(CompactLines(lines)); }
    // Shows `lines` in place of the present ones as changes: lines that differ are changed and new
    // ones appended, so the selection and the scroll position stay. A shorter list replaces all.
    void showLines(CompactLines lines);
    void appendLines(const QStringList &lines);
    void setLine(int row, const QString &text);
    // Empties the list and overwrites what it held with zeros: its lines, and the texts it gave
    // the view lately, which Qt may still hold a copy of (the last row it laid out).
    void wipe();

private:
    // Appends `lines` (a QStringList or CompactLines) as new rows.
    template <typename Lines> void insertAtEnd(const Lines &lines);

    // Remembers `text` as given to the view, to be wiped with the list.
    void given(const QString &text) const;

    CompactLines m_lines;
    mutable std::array<QString, 64> m_given;
    mutable size_t m_nextGiven = 0;
};
