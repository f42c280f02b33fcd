// qel: gui
#include "register/frmQELView.h"

#include "data/Connection.h"
#include "data/QELModules.h"
#include "data/QelError.h"
#include "data/Recordset.h"
#include "platform/CommandButton.h"
#include "platform/Hourglass.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "register/EnquiryGridModel.h"

#include <QHeaderView>
#include <QTableView>

// These statics outlive any one window, so a reopened enquiry grid starts from the last header
// sort; resetSortState puts both back to zero.
qint16 frmQELView::intSortCol = 0;
qint16 frmQELView::intSortOrder = 0;
QPointer<frmQELView> frmQELView::s_window;

namespace {
// The grid has one fixed row, the header row.
constexpr int kFixedRows = 1;
} // namespace

frmQELView::frmQELView(QWidget *parent)
    : platform::Form(parent)
{
    setWindowTitle(QStringLiteral(" QEL - Entry enquiry"));
    setClientSizeTwips(10500, 4440);
    setHelpContextID(3000);

    cmdClose = new platform::CommandButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    placeTwips(cmdClose, 9300, 3960, 1080, 300);

    Command1 = new platform::CommandButton(QStringLiteral("See &all"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    placeTwips(Command1, 120, 3960, 1335, 300);

    m_model = new EnquiryGridModel(this);
    MSHFlexGrid1 = new QTableView(this);
    MSHFlexGrid1->setObjectName(QStringLiteral("MSHFlexGrid1"));
    placeTwips(MSHFlexGrid1, 120, 120, 10335, 3735);
    MSHFlexGrid1->setModel(m_model);
    MSHFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSHFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    MSHFlexGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    MSHFlexGrid1->setCornerButtonEnabled(false);
    MSHFlexGrid1->setWordWrap(false);
    MSHFlexGrid1->setTabKeyNavigation(false); // Tab goes on to "&Close", not through the cells
    // The row header stands for the empty fixed column 0; fixed heights keep 100,000 rows cheap.
    QHeaderView *rowHeader = MSHFlexGrid1->verticalHeader();
    rowHeader->setSectionResizeMode(QHeaderView::Fixed);
    rowHeader->setSectionsClickable(false);
    // The same width is set again in formatGrid after each fill.
    rowHeader->setFixedWidth(platform::twips(1275));
    QHeaderView *header = MSHFlexGrid1->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);

    setTabOrder(cmdClose, Command1);
    setTabOrder(Command1, MSHFlexGrid1);
    setCancelButton(cmdClose);
    cmdClose->setFocus();

    connect(cmdClose, &QPushButton::clicked, this, &frmQELView::cmdClose_Click);
    connect(Command1, &QPushButton::clicked, this, &frmQELView::Command1_Click);
    // A header click makes the clicked column current, as a click on a cell does.
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        // Row 0 is the fixed header row, the only row MSHFlexGrid1_Click acts on; a header section
        // is one column to the left of its grid column, so clicking section 2 gives m_col 3.
        m_mouseRow = 0;
        m_col = section + 1;
        MSHFlexGrid1_Click();
    });
    connect(MSHFlexGrid1, &QTableView::clicked, this, [this](const QModelIndex &index) {
        // A body cell at model row 0 becomes row 1, so cell clicks only set the current column and
        // never sort.
        m_mouseRow = index.row() + kFixedRows;
        m_col = index.column() + 1;
        MSHFlexGrid1_Click();
    });
}

frmQELView::~frmQELView() = default;

frmQELView *frmQELView::showWindow()
{
    return platform::showForm(s_window);
}

EnquiryGrid::SortState frmQELView::sortState()
{
    return {intSortCol, intSortOrder};
}

void frmQELView::resetSortState()
{
    intSortCol = 0;
    intSortOrder = 0;
}

void frmQELView::Form_Load()
{
    fillGrid(EnquiryGrid::pendingQuery());
}

void frmQELView::Command1_Click()
{
    fillGrid(EnquiryGrid::allQuery());
}

void frmQELView::cmdClose_Click()
{
    close();
}

void frmQELView::MSHFlexGrid1_Click()
{
    // The row starts at -1, so a click is ignored until a handler has set it.
    if (m_mouseRow < 0 || m_mouseRow >= kFixedRows)
        return;
    // nextSortState works out the new column and order from the stored state and the clicked
    // column; the statics are updated before sorting because DoColumnSort reads them.
    const EnquiryGrid::SortState next = EnquiryGrid::nextSortState(sortState(), qint16(m_col));
    intSortCol = next.column;
    intSortOrder = next.order;
    DoColumnSort();
}

void frmQELView::DoColumnSort()
{
    // Repaints are held off so the view redraws once, after the whole sort.
    MSHFlexGrid1->setUpdatesEnabled(false);
    // intSortCol counts grid columns from 1, while the model's fields count from 0, hence the
    // minus one.
    m_model->sortByField(intSortCol - 1, EnquiryGrid::SortOrder(intSortOrder));
    MSHFlexGrid1->setUpdatesEnabled(true);
}

// Fills the grid from a fresh connection that lives only for this filling. On a failure the
// grid keeps what it showed.
void frmQELView::fillGrid(const QString &sql)
{
    // The title is read once here and used for both failure messages.
    const QString title = windowTitle();
    EnquiryGrid grid;
    Connection cnQEL;
    // The busy pointer shows over each wait and is given back before any message.
    try {
        platform::Hourglass wait;
        cnQEL.open(GetConnectionString(QStringLiteral("QEL")));
    } catch (const QelError &e) {
        platform::MessageBox::show(this, QStringLiteral("The register QEL.mdb could not be opened."), title,
                                   platform::MsgButtons::OK, platform::MsgIcon::Information, 1,
                                   e.description());
        return;
    }
    try {
        platform::Hourglass wait;
        Recordset rsQEL;
        rsQEL.open(sql, cnQEL);
        // The rows go into the local grid, not the model, so a read that throws part-way leaves
        // the shown grid untouched.
        grid.fill(rsQEL);
        rsQEL.close();
    } catch (const QelError &e) {
        // On a read failure the connection is closed here, because the return below skips the
        // close after the try block.
        cnQEL.close();
        platform::MessageBox::show(this, QStringLiteral("The records could not be read from the register."),
                                   title, platform::MsgButtons::OK, platform::MsgIcon::Information, 1,
                                   e.description());
        return;
    }
    cnQEL.close();

    platform::Hourglass wait;
    MSHFlexGrid1->setUpdatesEnabled(false);
    // The model takes the grid only after both steps succeed; formatGrid follows because the new
    // grid may have a different number of columns.
    m_model->setGrid(std::move(grid));
    formatGrid();
    MSHFlexGrid1->setUpdatesEnabled(true);
}

void frmQELView::formatGrid()
{
    MSHFlexGrid1->verticalHeader()->setFixedWidth(platform::twips(1275));
    QHeaderView *header = MSHFlexGrid1->horizontalHeader();
    // Column 0 gets 1050 twips and every other column the header's default width, which also
    // undoes any widths the user dragged before this fill.
    for (int c = 0; c < m_model->columnCount(); ++c)
        header->resizeSection(c, c == 0 ? platform::twips(1050) : header->defaultSectionSize());
}

void frmQELView::Form_Resize()
{
    if (!cmdClose)
        return; // a resize before the controls exist
    // A grid that would get a negative size keeps its place: the window is too small for it.
    const int margin = platform::twips(60);
    const int margins = platform::twips(120);
    // The Close button keeps a 60-twip gap from the right and bottom edges, and See all stays
    // level with it.
    cmdClose->move(width() - (cmdClose->width() + margin), height() - (cmdClose->height() + margin));
    Command1->move(Command1->x(), cmdClose->y());
    // The grid sits 60 twips in from the left and top, so taking 120 from the width leaves 60 on
    // the right, and taking 120 from the button's top leaves a 60-twip gap above the button.
    const int gridWidth = width() - margins;
    const int gridHeight = cmdClose->y() - margins;
    if (gridWidth >= 0 && gridHeight >= 0)
        MSHFlexGrid1->setGeometry(margin, margin, gridWidth, gridHeight);
}
