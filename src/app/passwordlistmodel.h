#pragma once
// The password list in memory: one plain-text line per password, line n being password number n.
// Lines are only appended, changed in place or blanked; none is ever removed or moved.
#include <QAbstractListModel>
#include <QStringList>

class PasswordListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // A longer line is shown cut, with "…"; the line itself stays whole.
    static constexpr int DisplayedCharacters = 1000;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const QStringList &lines() const { return m_lines; }
    int lineCount() const { return static_cast<int>(m_lines.size()); }
    QString line(int row) const { return m_lines.value(row); }

    void setLines(QStringList lines);
    // Shows `lines` in place of the present ones as changes: lines that differ are changed and new
    // ones appended, so the selection and the scroll position stay. A shorter list replaces all.
    void showLines(QStringList lines);
    void appendLines(const QStringList &lines);
    void setLine(int row, const QString &text);

private:
    QStringList m_lines;
};
