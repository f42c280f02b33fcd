// qel: gui
#pragma once

#include "platform/Form.h"
#include "register/EnquiryGrid.h"

#include <QPointer>

class EnquiryGridModel;
class QTableView;

namespace platform {
class CommandButton;
}

// The enquiry window: a read-only, sortable grid of the pending records or of all records.
class frmQELView : public platform::Form
{
    Q_OBJECT
public:
    explicit frmQELView(QWidget *parent = nullptr);
    ~frmQELView() override;

    // The one enquiry window: loads it when it is not open, else brings it forward unchanged.
    static frmQELView *showWindow();

    // Sorts the record rows by intSortCol in the order intSortOrder.
    void DoColumnSort();

    // The last header sort; it outlives the window so a reopened grid goes on from it.
    static EnquiryGrid::SortState sortState();
    static void resetSortState(); // a fresh run, for tests

protected:
    void Form_Load() override;
    void Form_Resize() override;

private:
    void Command1_Click();
    void cmdClose_Click();
    void MSHFlexGrid1_Click();

    void fillGrid(const QString &sql);
    void formatGrid();

    platform::CommandButton *cmdClose = nullptr;
    platform::CommandButton *Command1 = nullptr;
    QTableView *MSHFlexGrid1 = nullptr;
    EnquiryGridModel *m_model = nullptr;

    // What the grid knows at a click: the row under the mouse and its current column, both
    // counted with the fixed header row and fixed column 0.
    int m_mouseRow = -1;
    int m_col = 1;

    static qint16 intSortCol;
    static qint16 intSortOrder;
    static QPointer<frmQELView> s_window;
};
