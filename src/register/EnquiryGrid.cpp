/*
 * Keeps a table of cell texts, taken from an open Recordset or from given rows, stored flat row
 * after row. Sorting is by one field in a generic order: blank cells, then numbers by value, then
 * case-folded text. sort() works out a key for each cell once, stable-sorts a list of row
 * positions, and rebuilds the cell list in that order. It returns the permutation so that a model
 * can move its persistent indexes. The file also holds the header-click sort cycle and the two
 * query texts the grid is filled from.
 */
#include "register/EnquiryGrid.h"

#include "data/Recordset.h"

#include <algorithm>
#include <numeric>

namespace {

// Digits with an optional sign and decimal point, blanks around allowed. No exponent: a
// reference such as "1E3456789" must stay text.
bool readNumber(QStringView text, double &value)
{
    // Blanks around the number are dropped, so " -12.5 " is read as a number.
    const QStringView s = text.trimmed();
    qsizetype i = 0;
    // A sign is allowed only as the first character.
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    bool digits = false;
    bool point = false;
    // Any character other than a digit or a single point makes the cell text. So "1,234", "1E3"
    // and "1.2.3" all stay text.
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c == u'.' && !point)
            point = true;
        else
            return false;
    }
    // A lone "+", "-" or "." has no digit and stays text.
    if (!digits)
        return false;
    bool ok = false;
    // The conversion has the last word: when it reports failure, the cell sorts as text.
    value = s.toDouble(&ok);
    return ok;
}

// What the generic order compares a cell by, worked out once per cell for a sort.
struct SortKey
{
    int rank = 0; // 0 empty, 1 number, 2 text
    double number = 0;
    QString folded;
};

// A blank cell keeps rank 0 and no other data, so all blank cells compare equal.
SortKey keyOf(const QString &cell)
{
    SortKey key;
    if (QStringView(cell).trimmed().isEmpty())
        return key;
    if (readNumber(cell, key.number)) {
        key.rank = 1;
        return key;
    }
    key.rank = 2;
    // The text is folded once here rather than in every comparison. QString::compare on the folded
    // texts then orders them by code unit, so "a" and "A" compare equal.
    key.folded = cell.toCaseFolded();
    return key;
}

// Rank decides first, so "" < "12" < "abc". Within numbers, "9" < "10" by value, where plain text
// would put "10" first.
int compareKeys(const SortKey &a, const SortKey &b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.rank == 1)
        return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    return a.folded.compare(b.folded);
}

} // namespace

EnquiryGrid::SortState EnquiryGrid::nextSortState(SortState last, qint16 currentColumn)
{
    SortState next;
    next.column = currentColumn;
    // The same column steps the order 1 to 2, and 3 wraps back to Ascending. A column coming from
    // NotSorted (0) goes to Ascending. A different column always starts at Ascending.
    if (currentColumn == last.column) {
        next.order = qint16(last.order + 1);
        if (next.order == 3)
            next.order = Ascending;
    } else {
        next.order = Ascending;
    }
    return next;
}

QString EnquiryGrid::pendingQuery()
{
    return QStringLiteral("select ID, Entity,CRN,DOB,Amount,DOD,MemberNo,PeriodEndSent,RecordOutput,Ref,"
                          "SentRef,Type from Qelmoras WHERE RecordOutput = 0 Order by Entity, CRN");
}

QString EnquiryGrid::allQuery()
{
    return QStringLiteral("select ID, Entity,CRN,DOB,Amount,DOD,MemberNo,PeriodEndSent,RecordOutput,Ref,"
                          "SentRef,Type from Qelmoras Order by SentRef, Entity");
}

// Short rows are padded with empty cells and extra cells are dropped. This keeps m_cells at
// exactly rowCount * fieldCount entries, which cell() indexes into directly.
EnquiryGrid::EnquiryGrid(QStringList fieldNames, const QList<QStringList> &rows)
    : m_fieldNames(std::move(fieldNames))
    , m_rowCount(int(rows.size()))
{
    m_cells.reserve(qsizetype(m_rowCount) * fieldCount());
    for (const QStringList &r : rows)
        for (int f = 0; f < fieldCount(); ++f)
            m_cells.append(f < r.size() ? r.at(f) : QString());
}

void EnquiryGrid::fill(Recordset &recordset)
{
    QStringList names;
    const int fields = recordset.fieldCount();
    for (int f = 0; f < fields; ++f)
        names.append(recordset.fieldName(f));

    QList<QString> cells;
    // recordCount() is clamped to 0 because it only sizes the reservation. The real row count
    // comes from walking to eof.
    cells.reserve(qsizetype(std::max(recordset.recordCount(), 0)) * fields);
    int rows = 0;
    // The walk starts from wherever the recordset stands and leaves it at eof.
    while (!recordset.eof()) {
        for (int f = 0; f < fields; ++f)
            cells.append(recordset.field(f).toText());
        ++rows;
        recordset.moveNext();
    }

    // The grid's contents are replaced only after the whole walk has finished.
    m_fieldNames = std::move(names);
    m_cells = std::move(cells);
    m_rowCount = rows;
}

QStringList EnquiryGrid::row(int row) const
{
    QStringList r;
    r.reserve(fieldCount());
    for (int f = 0; f < fieldCount(); ++f)
        r.append(cell(row, f));
    return r;
}

std::vector<int> EnquiryGrid::sort(int field, SortOrder order)
{
    std::vector<int> from(static_cast<std::size_t>(m_rowCount));
    std::iota(from.begin(), from.end(), 0);
    // For a field outside the grid or NotSorted, the identity order is returned and the cells are
    // left untouched.
    if (field < 0 || field >= fieldCount() || (order != Ascending && order != Descending))
        return from;

    std::vector<SortKey> keys;
    keys.reserve(from.size());
    // Each cell is parsed once, so a sort of n rows parses n cells rather than one pair per
    // comparison.
    for (int r = 0; r < m_rowCount; ++r)
        keys.push_back(keyOf(cell(r, field)));

    // Descending is the ascending order turned round for unequal cells only, so that equal
    // cells keep their order either way.
    const int sign = order == Ascending ? 1 : -1;
    // Multiplying by the sign keeps 0 for equal keys. The comparison is then false both ways, and
    // stable_sort keeps their order in either direction.
    std::stable_sort(from.begin(), from.end(), [&](int a, int b) {
        return sign * compareKeys(keys[std::size_t(a)], keys[std::size_t(b)]) < 0;
    });

    const int fields = fieldCount();
    QList<QString> sorted;
    sorted.reserve(m_cells.size());
    // Cells are moved, not copied, out of the old list. With from = {2, 0, 1}, old row 2's cells
    // come first.
    for (int r : from)
        for (int f = 0; f < fields; ++f)
            sorted.append(std::move(m_cells[qsizetype(r) * fields + f]));
    m_cells = std::move(sorted);
    // from[i] is the row's position before the sort for the row now at position i.
    return from;
}

int EnquiryGrid::compareCells(const QString &a, const QString &b)
{
    return compareKeys(keyOf(a), keyOf(b));
}
