// qel: gui
#pragma once

#include "register/EnquiryGrid.h"

#include <QAbstractTableModel>

// The enquiry grid as the view sees it: the header row holds the field names in bold, the
// view's row header stands for the empty fixed column, and every cell is read-only.
class EnquiryGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit EnquiryGridModel(QObject *parent = nullptr);

    // Drops whatever the grid showed and shows this filling.
    void setGrid(EnquiryGrid grid);
    const EnquiryGrid &grid() const { return m_grid; }

    void sortByField(int field, EnquiryGrid::SortOrder order);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    EnquiryGrid m_grid;
};
