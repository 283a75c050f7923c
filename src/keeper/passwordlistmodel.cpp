#include "keeper/passwordlistmodel.h"

#include <sodium.h>

#include <utility>
#include <vector>

int PasswordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant PasswordListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    if (role == Qt::EditRole)
        return m_lines.line(index.row());
    if (role == Qt::DisplayRole) {
        // Laying out a line of millions of characters would stop the window for minutes; no list
        // box shows more than the start of it anyway.
        const QStringView line = m_lines.view(index.row());
        QString shown;
        if (line.size() <= DisplayedCharacters) {
            shown = line.toString();
        } else {
            shown.reserve(DisplayedCharacters + 1);
            shown.append(line.left(DisplayedCharacters));
            shown.append(QChar(0x2026));
        }
        given(shown);
        return shown;
    }
    return {};
}

void PasswordListModel::given(const QString &text) const
{
    m_given[m_nextGiven] = text;
    m_nextGiven = (m_nextGiven + 1) % m_given.size();
}

void PasswordListModel::wipe()
{
    beginResetModel();
    // Written through the shared data, so that whoever still holds a copy holds zeros.
    for (QString &text : m_given) {
        if (text.capacity() > 0)
            sodium_memzero(const_cast<QChar *>(text.constData()), static_cast<size_t>(text.capacity()) * sizeof(QChar));
        text = QString();
    }
    m_lines.wipe();
    endResetModel();
}

void PasswordListModel::setLines(CompactLines lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

template <typename Lines> void PasswordListModel::insertAtEnd(const Lines &lines)
{
    if (lines.isEmpty())
        return;
    const int first = lineCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(lines.size()) - 1);
    m_lines.append(lines);
    endInsertRows();
}

void PasswordListModel::appendLines(const QStringList &lines) { insertAtEnd(lines); }

void PasswordListModel::setLine(int row, const QString &text)
{
    if (row < 0 || row >= lineCount())
        return;
    m_lines.replace(row, text);
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void PasswordListModel::showLines(CompactLines lines)
{
    const qsizetype common = m_lines.size();
    if (lines.size() < common) {
        setLines(std::move(lines));
        return;
    }
    // Runs of changed lines are announced together. The new list takes the place of the old one
    // whole: changing many lines one by one would move the buffer behind them each time.
    std::vector<std::pair<qsizetype, qsizetype>> changedRuns; // first and last row
    for (qsizetype row = 0; row < common; ++row) {
        if (m_lines.view(row) == lines.view(row))
            continue;
        if (!changedRuns.empty() && changedRuns.back().second == row - 1)
            changedRuns.back().second = row;
        else
            changedRuns.emplace_back(row, row);
    }
    const CompactLines added = lines.mid(common);
    if (!changedRuns.empty()) {
        lines.truncate(common);
        m_lines = std::move(lines);
        for (const auto &[first, last] : changedRuns)
            emit dataChanged(index(static_cast<int>(first)), index(static_cast<int>(last)), {Qt::DisplayRole});
    }
    insertAtEnd(added);
}
