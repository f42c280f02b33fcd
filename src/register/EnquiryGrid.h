#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

class Recordset;

// The enquiry grid's own copy of one filling: the field names and every row as cell texts.
// It never goes back to the database, so a sort works on the texts the user sees.
class EnquiryGrid
{
public:
    enum SortOrder : qint16 { NotSorted = 0, Ascending = 1, Descending = 2 };

    // Grid columns count the fixed empty column 0, so field f shows in grid column f + 1.
    struct SortState
    {
        qint16 column = 0;
        qint16 order = NotSorted;
        bool operator==(const SortState &) const = default;
    };

    // A header click on the grid's current column: the same column as last time turns the
    // order round (the first sort of a column is always ascending).
    static SortState nextSortState(SortState last, qint16 currentColumn);

    static QString pendingQuery();
    static QString allQuery();

    EnquiryGrid() = default;
    EnquiryGrid(QStringList fieldNames, const QList<QStringList> &rows);

    // Takes the field names and all rows of an open recordset, replacing what the grid held.
    // Dates read "dd/mm/yyyy", Booleans "True"/"False", Null an empty cell.
    void fill(Recordset &recordset);

    int fieldCount() const { return int(m_fieldNames.size()); }
    int rowCount() const { return m_rowCount; }
    const QString &fieldName(int field) const { return m_fieldNames.at(field); }
    const QString &cell(int row, int field) const
    {
        return m_cells.at(qsizetype(row) * fieldCount() + field);
    }
    QStringList row(int row) const;

    // Sorts the rows by one field in the generic order; equal cells keep their order. Returns,
    // for each new position, the row's position before the sort. A field outside the grid or
    // NotSorted leaves the rows as they are.
    std::vector<int> sort(int field, SortOrder order);

    // The generic order: empty cells first, then cells that read as numbers by value, then
    // the other texts without regard to letter case. Negative, zero or positive.
    static int compareCells(const QString &a, const QString &b);

private:
    QStringList m_fieldNames;
    QList<QString> m_cells; // row after row
    int m_rowCount = 0;
};
