// qel: gui
#include "register/EnquiryGridModel.h"

#include <QFont>

EnquiryGridModel::EnquiryGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void EnquiryGridModel::setGrid(EnquiryGrid grid)
{
    // A reset makes views drop every index, because the row and column counts can both change with
    // a new filling.
    beginResetModel();
    m_grid = std::move(grid);
    endResetModel();
}

void EnquiryGridModel::sortByField(int field, EnquiryGrid::SortOrder order)
{
    // A layout change, unlike a reset, lets the current cell and the selection survive the sort
    // once their indexes are remapped below.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<int> from = m_grid.sort(field, order);

    // The current cell and any selection move with their rows.
    std::vector<int> to(from.size());
    // This inverts the permutation. from = {2, 0, 1} gives to = {1, 2, 0}, so an index on old row
    // 0 moves to row 1.
    for (std::size_t i = 0; i < from.size(); ++i)
        to[std::size_t(from[i])] = int(i);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &i : before)
        after.append(index(to[std::size_t(i.row())], i.column()));
    changePersistentIndexList(before, after);

    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int EnquiryGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid.rowCount();
}

int EnquiryGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid.fieldCount();
}

QVariant EnquiryGridModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return m_grid.cell(index.row(), index.column());
}

QVariant EnquiryGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers show an empty text, so the row header reads as the empty fixed column.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (section < 0 || section >= m_grid.fieldCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_grid.fieldName(section);
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

Qt::ItemFlags EnquiryGridModel::flags(const QModelIndex &index) const
{
    // There is no ItemIsEditable flag, so views cannot edit a cell.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
