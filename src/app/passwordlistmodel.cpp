/*
 * Offers a list of strings to Qt views and announces its changes through the model signals.
 * setLines resets the whole model, while showLines, appendLines and setLine announce only the rows
 * concerned.
 */
#include "app/passwordlistmodel.h"

int PasswordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant PasswordListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    if (role == Qt::EditRole)
        return m_lines.at(index.row());
    if (role == Qt::DisplayRole) {
        // Laying out a line of millions of characters would stop the window for minutes; no list
        // box shows more than the start of it anyway.
        const QString &line = m_lines.at(index.row());
        return line.size() > DisplayedCharacters ? line.left(DisplayedCharacters) + QChar(0x2026) : line;
    }
    return {};
}

void PasswordListModel::setLines(QStringList lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

void PasswordListModel::appendLines(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    const int first = lineCount();
    // The last row is inclusive: three lines added to five are rows 5 to 7.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(lines.size()) - 1);
    m_lines.append(lines);
    endInsertRows();
}

void PasswordListModel::setLine(int row, const QString &text)
{
    if (row < 0 || row >= lineCount())
        return;
    m_lines[row] = text;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void PasswordListModel::showLines(QStringList lines)
{
    // Fewer lines would mean removing rows, so the model is reset instead, and views lose their
    // selection.
    if (lines.size() < m_lines.size()) {
        setLines(std::move(lines));
        return;
    }
    // Runs of changed lines are announced together.
    const qsizetype common = m_lines.size();
    qsizetype runStart = -1;
    // Goes one step past the last common row, where `differs` is false, to close a run that
    // reaches the end: with four rows of which 2 and 3 changed, step 4 announces 2 to 3.
    for (qsizetype row = 0; row <= common; ++row) {
        const bool differs = row < common && m_lines.at(row) != lines.at(row);
        if (differs) {
            m_lines[row] = lines.at(row);
            if (runStart < 0)
                runStart = row;
        } else if (runStart >= 0) {
            emit dataChanged(index(static_cast<int>(runStart)), index(static_cast<int>(row - 1)), {Qt::DisplayRole});
            runStart = -1;
        }
    }
    // Empty when both lists are equally long, and appendLines then announces nothing.
    appendLines(lines.mid(common));
}
